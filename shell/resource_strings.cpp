// One sorted table of resource numbers and their texts.
#include "shell/resource_strings.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/qt/code_page.h"

namespace {

// Texts are code page bytes, not UTF-8: the degree sign is the single byte 0xB0. They become Qt
// text through CodePageToQString.
struct ResourceRow {
    int32_t id;
    const char* text;
};

// Rows stand in rising id order, and a new one must go in at its place. The tool menu prompts take
// four consecutive ids from kStrToolMenuPrompts, so no other text may use 1380 to 1382.
constexpr std::array kResourceStrings = {
    ResourceRow{kStrNotValidNumber, "This is not a valid number."},
    ResourceRow{kStrSizeRange, "The number must be between 1 and 1638."},
    ResourceRow{kStrTextPaletteTitle, "Text Palette"},
    ResourceRow{kStrScriptViewTitle, "Script View"},
    ResourceRow{kStrRangeMessage, "Please type a value between %d and %d."},
    ResourceRow{kStrCloseRectangular, ")"},
    ResourceRow{kStrCloseRadians, "rad )"},
    ResourceRow{kStrCloseDegrees, "\xB0 )"},
    ResourceRow{kStrToolMenuPrompts, "Makes a new custom tool from the selected objects"},
    ResourceRow{kStrToolMenuPrompts + 1, "Names, orders and copies this document's custom tools"},
    ResourceRow{kStrToolMenuPrompts + 2, "Shows or hides the script of the current custom tool"},
    ResourceRow{kStrToolMenuPrompts + 3, "Uses this custom tool"},
    ResourceRow{kStrEnterValidNumber, "You must enter a valid number."},
    ResourceRow{kStrMarkCenter, "You must mark a center before clicking OK."},
    ResourceRow{kStrCalcHowTo, "\nCreate an expression using the keypad\nor keyboard and pop-up menus,\nor insert existing values and "
                               "functions\nby clicking them in the sketch."},
    ResourceRow{kStrCalcTooComplex,
                "\nThat expression is too complex.\nPlease simplify it or break it\ninto multiple expressions."},
    ResourceRow{kStrValueNeeded, "Value Needed"},
    ResourceRow{kStrValidExpression, "Please enter a valid expression."},
    ResourceRow{kStrValidNumber, "Please type a valid number."},
};

// Compares neighbours with >=, so two rows with the same id fail the build just as a wrong order
// does.
constexpr bool SortedById()
{
    for (size_t i = 1; i < kResourceStrings.size(); ++i)
        if (kResourceStrings[i - 1].id >= kResourceStrings[i].id)
            return false;
    return true;
}
static_assert(SortedById(), "the lookup is a binary search");

}  // namespace

const char* ResourceString(int32_t id)
{
    // lower_bound stops at the first id not below the key, so a number without a row can land on a
    // later one: 216 finds 1204. The id test turns that, and the end position, into an empty
    // string; the result is never null.
    const auto* row = std::lower_bound(kResourceStrings.begin(), kResourceStrings.end(), id,
                                       [](const ResourceRow& r, int32_t key) { return r.id < key; });
    return row != kResourceStrings.end() && row->id == id ? row->text : "";
}

QString ResourceQString(int32_t id)
{
    return CodePageToQString(ResourceString(id));
}

QString ResourceRangeMessage(int32_t lower, int32_t upper)
{
    // The template holds exactly two "%d", in order.
    std::string text = ResourceString(kStrRangeMessage);
    // Each round replaces the first "%d" still left, so the lower limit must come first in the
    // list: 1 and 1638 give "Please type a value between 1 and 1638."
    for (const int32_t limit : {lower, upper}) {
        const size_t at = text.find("%d");
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(limit));
    }
    return CodePageToQString(text);
}
