// Value formatting. Digits are exact (std::to_chars), so a tie in decimal is
// rounded as the binary value lies: -0.005 at two decimals is "-0.01". The
// exponent form is used only above one million and for infinities.
#include "core/text/value_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/model/sketch.h"
#include "core/text/layout_row.h"
#include "core/text/layout_symbol.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"

namespace {

// How a style treats special values: zero shown as nothing, 1 and -1 shown as a bare sign or
// nothing, a plus before positive values. With style 3, 1 gives "+" and 2 gives "+2".
struct StyleFlags {
    bool zeroIsEmpty;
    bool unitIsSign;
    bool explicitPlus;
};

constexpr std::array<StyleFlags, 4> kStyles = {{
    {false, false, false},
    {true, false, true},
    {false, true, false},
    {false, true, true},
}};

// A negative value above t[p] rounds to zero at p decimals and shows as 0.
constexpr std::array<double, 7> kRoundsToZero = {-0.5,     -0.05,     -0.005,    -0.0005,
                                                 -0.00005, -0.000005, -0.0000005};

// ValueTextMakeExponent parses this; its P and E placeholders go to ExponentPlaceholder, which
// files the nodes in the slots.
constexpr char kExponentTemplate[] = "<%'P<?2<+<H<!d7><T2x10>><%6xE<T0x>>><!A5>>'>";
constexpr int32_t kShowExponent = 1;
constexpr int32_t kShowInfinity = 2;

// Fixed or scientific digits of |value| with a '.' point; the exponent of the
// scientific form in *exponent.
size_t Digits(char* out, size_t capacity, double value, bool scientific, int32_t precision, int32_t* exponent)
{
    auto form = scientific ? std::chars_format::scientific : std::chars_format::fixed;
    auto [end, ec] = std::to_chars(out, out + capacity, std::fabs(value), form, precision);
    if (ec != std::errc())
        return 0;
    size_t length = static_cast<size_t>(end - out);
    if (!scientific)
        return length;
    // Splits "1.5e+06": the exponent 6 goes to *exponent and the length of "1.5" is returned.
    // from_chars takes a minus but no plus, hence the skip.
    char* e = std::find(out, end, 'e');
    const char* digits = e + 1 < end && e[1] == '+' ? e + 2 : e + 1;
    std::from_chars(digits, end, *exponent);
    return static_cast<size_t>(e - out);
}

void StripZeros(char* text, size_t* length)
{
    // Without a point the zeros count, so "100" stays; "2.500" becomes "2.5" and "3.000" becomes
    // "3".
    if (!std::memchr(text, '.', *length))
        return;
    while (*length > 0 && text[*length - 1] == '0')
        --*length;
    if (*length > 0 && text[*length - 1] == '.')
        --*length;
}

// "e+006": a sign and at least three digits.
size_t Exponent(char* out, int32_t exponent)
{
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    char digits[12];
    auto end = std::to_chars(digits, digits + sizeof digits, std::abs(exponent)).ptr;
    size_t n = static_cast<size_t>(end - digits), at = 2;
    // Pads to five characters in all: for 6 two zeros are added, for 308 none.
    for (; n + at < 5; ++at)
        out[at] = '0';
    std::memcpy(out + at, digits, n);
    return at + n;
}

}  // namespace

size_t ValueFormatNumber(char* buffer, size_t capacity, double value, char conversion, int32_t precision,
                         bool alternate)
{
    if (capacity == 0)
        return 0;
    char text[400];
    size_t n = 0;
    // signbit rather than a comparison, so -0.0 keeps its minus; a NaN gets none.
    if (std::signbit(value) && !std::isnan(value))
        text[n++] = '-';
    if (!std::isfinite(value)) {
        const char* word = std::isnan(value) ? "nan" : "inf";
        std::memcpy(text + n, word, 3);
        n += 3;
    } else {
        int32_t p = precision < 0 ? 6 : std::min(precision, 300);
        int32_t exponent = 0;
        bool scientific = conversion == 'e';
        // The first pass only finds the exponent, after rounding, which picks the form: with p =
        // 6, 999999.5 rounds to 1.00000e+06 and goes scientific. 1234.5 has exponent 3, so the
        // fixed form gets 6 - 1 - 3 = 2 decimals, "1234.50", and loses the zero below.
        if (conversion == 'g') {
            p = std::max(p, 1);
            Digits(text + n, sizeof text - n, value, true, p - 1, &exponent);
            scientific = exponent < -4 || exponent >= p;
            p = scientific ? p - 1 : p - 1 - exponent;
        }
        // Eight bytes stay free for an added point and an exponent such as "e+308".
        size_t length = Digits(text + n, sizeof text - n - 8, value, scientific, p, &exponent);
        if (alternate && !std::memchr(text + n, '.', length))
            text[n + length++] = '.';
        if (conversion == 'g' && !alternate)
            StripZeros(text + n, &length);
        n += length;
        if (scientific)
            n += Exponent(text + n, exponent);
    }
    // Swapped in last, since the steps above look for '.'.
    char point = gDecimalSeparator ? gDecimalSeparator : '.';
    std::replace(text, text + n, '.', point);
    // Longer text is cut to the buffer, and the length returned is that of the cut text.
    n = std::min(n, capacity - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return n;
}

static LayoutNode* Slot(ValueSlots slots, size_t n)
{
    // A slot past the end counts as empty, so a short list simply has no exponent nodes.
    return n < slots.size() ? slots[n] : nullptr;
}

// Rewrites the run only when its text changes, so an unchanged value costs no layout.
static void SetText(LayoutNode* node, const char* text)
{
    int32_t length = 0;
    const char* old = LayTextGet(node, &length);
    size_t size = std::strlen(text);
    if (static_cast<size_t>(length) == size && (size == 0 || std::memcmp(old, text, size) == 0))
        return;
    LayTextSetString(node, text);
}

static void ShowExponent(ValueSlots slots, size_t n, int32_t index)
{
    if (LayoutNode* choice = Slot(slots, n + 1))
        LayChoiceSelect(choice, index);
}

// Fixed form: the style's zero and unit rules, else the formatted number.
static void FormatFixed(ValueSlots slots, size_t n, double v, int32_t precision, const StyleFlags& flags)
{
    char text[400] = "";
    if (v == 0 && flags.zeroIsEmpty) {
        text[0] = '\0';
    } else if (std::fabs(v) == 1 && flags.unitIsSign) {
        std::strcpy(text, v < 0 ? "-" : flags.explicitPlus ? "+" : "");
    } else {
        // The plus waits in text[0] and the number is written after it; when none is wanted the
        // number starts at 0 and overwrites it. So 2.5 with a plus gives "+2.5".
        size_t at = flags.explicitPlus && v > 0 ? 1 : 0;
        text[0] = '+';
        if (precision < 0)
            ValueFormatNumber(text + at, sizeof text - at, v, 'g', -1, false);
        else
            ValueFormatNumber(text + at, sizeof text - at, v, 'f', precision, precision > 0);
    }
    SetText(slots[n], text);
    // Hides an exponent left from an earlier, larger value.
    ShowExponent(slots, n, 0);
}

// "e+006" gives "6", "e-007" gives "-7".
void ValueExponentDigits(const char* exponent, char* out)
{
    const char* at = exponent;
    size_t n = 0;
    if (*at == '-')
        out[n++] = '-';
    if (*at == '-' || *at == '+')
        ++at;
    // The test of at[1] keeps the last digit, so "+000" gives "0".
    while (*at == '0' && at[1])
        ++at;
    std::strcpy(out + n, at);
}

static void FormatExponent(ValueSlots slots, size_t n, double v, int32_t precision, const StyleFlags& flags)
{
    if (!Slot(slots, n + 1) && !ValueTextMakeExponent(slots, n))
        return;
    LayoutNode* choice = slots[n + 1];
    // The run holds at most the sign; the symbol is an alternative of the choice.
    if (std::isinf(v)) {
        SetText(slots[n], v < 0 ? "-" : flags.explicitPlus ? "+" : "");
        LayChoiceSelect(choice, kShowInfinity);
        LayChoiceRefresh(choice, kShowInfinity);
        return;
    }
    char text[400];
    size_t at = flags.explicitPlus && v > 0 ? 1 : 0;
    text[0] = '+';
    // Decimals become significant digits, one before the point and the rest after: precision 2
    // asks for 3, and 1234567 gives "1.23" and exponent 6. A 0 is raised to one digit by
    // ValueFormatNumber.
    int32_t digits = precision < 0 ? -1 : precision == 0 ? 0 : precision + 1;
    ValueFormatNumber(text + at, sizeof text - at, v, 'g', digits, precision > 0);
    char* e = std::strchr(text, 'e');
    // Enough digits keep 'g' in fixed form: at precision 8, 1234567 comes out as "1234567.00" and
    // needs no exponent.
    if (!e) {
        SetText(slots[n], text);
        LayChoiceSelect(choice, 0);
        return;
    }
    char exponent[16];
    ValueExponentDigits(e + 1, exponent);
    *e = '\0';
    SetText(slots[n], text);
    if (LayoutNode* digitsNode = Slot(slots, n + 2))
        SetText(digitsNode, exponent);
    LayChoiceSelect(choice, kShowExponent);
    LayChoiceRefresh(choice, kShowExponent);
}

void ValueTextFormat(ValueSlots slots, size_t n, double value, int32_t precision, int32_t style)
{
    if (!Slot(slots, n))
        return;
    if (std::isnan(value)) {
        char undefined[256];
        GetListString256(kListUnitWords, 1, undefined);
        return ValueTextSetPlain(slots, n, undefined);
    }
    const StyleFlags& flags = kStyles[static_cast<size_t>(std::clamp(style, 0, 3))];
    precision = std::clamp(precision, -1, 8);
    double a = std::fabs(value);
    // Turns -0 into 0, so no minus is shown.
    if (a == 0)
        value = 0;
    if (a > 1000000 || std::isinf(value))
        return FormatExponent(slots, n, value, precision, flags);
    // At precision 2, -0.003 lies above -0.005 and shows as "0.00", not "-0.00". The range test
    // also keeps the index inside the seven entries of kRoundsToZero.
    if (precision >= 0 && precision <= 6 && style == kValueStylePlain && value < 0 &&
        value > kRoundsToZero[static_cast<size_t>(precision)])
        value = 0;
    FormatFixed(slots, n, value, precision, flags);
}

int32_t ValueTextSlot(ValueSlots slots, size_t n, LayoutNode* parent, LayoutNode** node)
{
    LayoutNode* made = LayNodeNew(kLayText, parent, 0);
    // A slot past the end is not recorded; the node is still made under parent and comes back
    // through node.
    if (n < slots.size())
        slots[n] = made;
    if (node)
        *node = made;
    return made ? 1 : 0;
}

void ValueTextSetPlain(ValueSlots slots, size_t n, const char* text)
{
    if (!Slot(slots, n))
        return;
    SetText(slots[n], text);
    ShowExponent(slots, n, 0);
}

LayoutNode* ValueTextSlots(Sketch* sketch, double value, int32_t precision)
{
    SketchScope scope(sketch);
    std::array<LayoutNode*, 3> slots{};
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row || !ValueTextSlot(slots, 0, row, nullptr)) {
        LayNodeFree(row);
        return nullptr;
    }
    ValueTextFormat(slots, 0, value, precision, kValueStylePlain);
    // FormatExponent returns silently when its nodes cannot be made, leaving no number in the row,
    // so the missing choice is what shows the failure.
    bool exponentMissing = (std::fabs(value) > 1000000 || std::isinf(value)) && !slots[1];
    if (exponentMissing) {
        LayNodeFree(row);
        return nullptr;
    }
    return row;
}

namespace {

struct ExponentParse {
    ValueSlots slots;
    size_t n;
};

// "P" the choice, "E" the exponent's text: each the template after the letter.
int32_t ExponentPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                            LayoutContext* context)
{
    auto* state = static_cast<ExponentParse*>(context->user);
    if (length < 2 || (text[0] != 'P' && text[0] != 'E'))
        return kLayParseSyntax;
    // The rest is parsed with the same context, so a placeholder nested in it comes back here.
    LayCursor cursor = {text + 1, text + length};
    int32_t status = LayParseTag(out, &cursor, parent, context);
    if (*out)
        state->slots[state->n + (text[0] == 'P' ? 1 : 2)] = *out;
    return status;
}

}  // namespace

int32_t ValueTextMakeExponent(ValueSlots slots, size_t n)
{
    LayoutNode* mantissa = Slot(slots, n);
    if (!mantissa || n + 2 >= slots.size())
        return 0;
    ExponentParse state = {slots, n};
    LayoutContext context = {.fontMap = nullptr, .placeholder = ExponentPlaceholder, .user = &state};
    LayoutNode* choice = nullptr;
    int32_t status = LayParseTemplate(&choice, kExponentTemplate, &context);
    LayoutNode* row = choice && status <= kLayParseWarning ? LayNodeNew(kLayRow, nullptr, 0) : nullptr;
    // The parse may already have filed nodes in the slots; they go with the choice, so the entries
    // are cleared to leave no dangling pointers.
    if (!row) {
        LayNodeFree(choice);
        slots[n + 1] = slots[n + 2] = nullptr;
        return 0;
    }
    // The row must first take the mantissa's place, then receive the choice, so that the exponent
    // stands after the mantissa.
    LayWrapNode(mantissa, row);
    LayAppendChild(row, choice);
    LayMarkNormalize(row);
    return 1;
}
