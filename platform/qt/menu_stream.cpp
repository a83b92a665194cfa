// Reading the menu stream into a tree, and writing the built-in stream from
// its constexpr description.
#include "platform/qt/menu_stream.h"

#include <cstring>
#include <iterator>

#include "core/base/string_lists.h"
#include "core/base/strings.h"
#include "core/interaction/commands.h"
#include "core/model/document_host.h"

namespace {

// Item words and attributes of a record.
constexpr uint16_t kItemSeparator = 0;
constexpr uint16_t kItemNested = 1;
constexpr uint16_t kItemCommand = 0x8000;
constexpr uint16_t kItemNewer = 0x2000;  // a kind this reader does not know: skipped
constexpr uint16_t kAttrTitleLast = 20;  // 1..20: the title is list 2 entry (word - 1)
constexpr uint16_t kAttrWithData = 256;  // and up: a byte count and that many bytes follow
constexpr uint16_t kAttrColor = 260;

// A cursor over bytes it does not own. Each method compares with Left before it moves, so at stays
// within the span and the subtraction in Left cannot wrap.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;

    size_t Left() const { return bytes.size() - at; }

    // Takes two bytes, low byte first: 0x16 then 0x80 reads as 0x8016. With fewer than two bytes
    // left it fails and does not move.
    bool Word(uint16_t* word)
    {
        if (Left() < 2)
            return false;
        *word = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        return true;
    }

    bool Skip(size_t n)
    {
        if (Left() < n)
            return false;
        at += n;
        return true;
    }

    // A NUL-terminated title and its padding byte when its length is even.
    bool Title(std::string* title)
    {
        const uint8_t* begin = bytes.data() + at;
        const void* nul = std::memchr(begin, 0, Left());
        if (!nul)
            return false;
        const auto length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - begin);
        if (length > kMenuStreamMaxTitle)
            return false;
        title->assign(reinterpret_cast<const char*>(begin), length);
        // Text, NUL and padding together take an even number of bytes: length 0 skips 2, length 1
        // also 2, length 2 skips 4. A missing padding byte makes the skip fail.
        return Skip(length % 2 == 0 ? length + 2 : length + 1);
    }
};

// Runs to the zero word. A title attribute replaces the title read from the record, and the last
// one wins; words 21 to 255 are passed over and carry no data.
bool ReadAttributes(Reader* r, MenuStreamMenu* menu)
{
    for (;;) {
        uint16_t word = 0;
        if (!r->Word(&word))
            return false;
        if (word == 0)
            return true;
        if (word <= kAttrTitleLast) {
            menu->title = ListString(kListMenuTitles, static_cast<uint16_t>(word - 1));
        } else if (word >= kAttrWithData) {
            uint16_t count = 0;
            if (!r->Word(&count) || !r->Skip(count))
                return false;
            menu->color = menu->color || word == kAttrColor;
        }
    }
}

bool ReadRecord(Reader* r, MenuStreamTree* tree, int32_t depth);

// False means a damaged stream; an item that is merely unavailable is dropped with incomplete set,
// and reading goes on. The command bit is tested before the newer bit, so 0xA001 is command number
// 0x2001.
bool ReadItem(Reader* r, MenuStreamTree* tree, size_t menu, uint16_t word, int32_t depth)
{
    MenuStreamEntry entry{};
    if (word == kItemSeparator) {
        entry = {.kind = kMenuEntrySeparator, .value = 0};
    } else if (word == kItemNested) {
        // The nested record appends itself at the current size, so its index is known before it is
        // read: with three menus in the tree the popup's value is 3.
        entry = {.kind = kMenuEntryPopup, .value = static_cast<int32_t>(tree->menus.size())};
        if (!ReadRecord(r, tree, depth + 1))
            return false;
    } else if (word & kItemCommand) {
        int32_t code = 0;
        if (!CmdCodeForMenuItem(word & ~kItemCommand, &code)) {
            tree->incomplete = true;
            return true;
        }
        entry = {.kind = kMenuEntryCommand, .value = code};
        ++tree->commandCount;
    } else if (word & kItemNewer) {
        tree->incomplete = true;
        return true;
    } else {
        return false;
    }
    // The parent is reached by index because nested records grow the vector and can move its
    // elements.
    tree->menus[menu].entries.push_back(entry);
    return true;
}

// Appends one menu and fills it, recursing for nested records, so menus lie in the order their
// records open. The root has depth 0, and depth 8 still passes. The item count, not the byte
// length, decides where reading stops.
bool ReadRecord(Reader* r, MenuStreamTree* tree, int32_t depth)
{
    if (depth > kMenuStreamMaxDepth)
        return false;
    uint16_t length = 0, count = 0;
    if (!r->Word(&length) || length > r->Left() || !r->Word(&count) || !r->Skip(4))
        return false;
    const size_t index = tree->menus.size();
    tree->menus.push_back({});
    if (!r->Title(&tree->menus[index].title) || !ReadAttributes(r, &tree->menus[index]))
        return false;
    // Each item takes at least one word, so a count above half the bytes left cannot be met.
    if (count > r->Left() / 2)
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t word = 0;
        if (!r->Word(&word) || !ReadItem(r, tree, index, word, depth))
            return false;
    }
    return true;
}

// ---- The built-in stream. Its description: a submenu opens with Sub (list 2
// entry) or Color (the same, with the Color attribute), runs to End; Sep is a
// separator; any other value is a menu command number.
constexpr int16_t kEnd = -1;
constexpr int16_t kSep = -2;
// Turns list entries into tokens below kEnd and kSep: Sub(0) is -100, Sub(8) is -108. Entries have
// to stay under 100, since WriteRecord takes -200 and lower for Color.
constexpr int16_t Sub(int16_t entry)
{
    return static_cast<int16_t>(-100 - entry);
}
constexpr int16_t Color(int16_t entry)
{
    return static_cast<int16_t>(-200 - entry);
}

constexpr int16_t kBuiltInMenus[] = {
    Sub(0), 22, 16, kSep, 17, 18, 89, kSep, 94, kSep, 95, 96, 97, kSep, 15, kEnd,
    Sub(1), 23, 24, kSep, 98, 99, 100, 101, kSep,
        Sub(8), 49, 50, 51, 90, kSep, 52, 53, kEnd,
        kSep, 46, 47, 48, kSep, 25, 107, kSep, 75, kSep, 74, kEnd,
    Sub(2), Sub(13), 81, 82, 83, kEnd, Color(19), kSep, 91, 106, kEnd,
        87, kSep, 20, 21, kSep, 67, kSep, 27, 65, kSep, 26, 28, 29, 66, kSep, 108, 92, 76, kEnd,
    Sub(3), 0, 1, 2, kSep, 3, 64, 63, 4, 5, 6, kSep, 7, 8, 102, 103, kSep, 9, kSep, 19, kEnd,
    Sub(4), 68, 69, 70, 71, 73, 72, kSep, 10, 11, 12, 13, kSep, 105, kEnd,
    Sub(5), 32, 33, 34, 35, 36, 37, 38, 39, 41, 42, kSep, 43, kSep, 44, 77, 78, 109, 110, 45, kEnd,
    Sub(6), 54, 55, Sub(9), 60, 61, 62, kEnd, kSep, 56, 57, kSep, 58, kSep, 111, kSep, 93, 59, kSep, 104, kSep,
        112, 113, 114, kEnd,
};
// Counts the submenus the description opens, without the root. The reader checks only the sum with
// the slots, 11 + 145 = 156, against the trailer.
constexpr uint16_t kBuiltInRecords = 11;
constexpr uint16_t kBuiltInSlots = 145;

void PutWord(std::vector<uint8_t>* out, uint16_t word)
{
    out->push_back(static_cast<uint8_t>(word));
    out->push_back(static_cast<uint8_t>(word >> 8));
}

void PatchWord(std::vector<uint8_t>* out, size_t at, size_t word)
{
    (*out)[at] = static_cast<uint8_t>(word);
    (*out)[at + 1] = static_cast<uint8_t>(word >> 8);
}

// Writes the record whose items start at *at (after its Sub or Color), up to
// its End or the end of the description; the root's title is "?".
void WriteRecord(std::vector<uint8_t>* out, size_t* at, int16_t opener)
{
    // Length and count are not known yet, so zeros hold their places until the end. The nested
    // calls share at, and each leaves it just past its own End.
    const size_t lengthAt = out->size();
    PutWord(out, 0);
    const size_t countAt = out->size();
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, 0);
    if (opener == 0) {
        out->push_back('?');
        out->push_back(0);
    } else {
        PutWord(out, 0);  // an empty title, its NUL and its padding
        const bool color = opener <= -200;
        // The attribute is the list entry plus one, as 0 ends the attributes: Sub(8) writes 9, and
        // ReadAttributes takes the 1 off again. Color(19) writes 20, the highest title word.
        PutWord(out, static_cast<uint16_t>((color ? -200 - opener : -100 - opener) + 1));
        if (color) {
            PutWord(out, kAttrColor);
            PutWord(out, 0);
        }
    }
    PutWord(out, 0);
    size_t count = 0;
    while (*at < std::size(kBuiltInMenus) && kBuiltInMenus[*at] != kEnd) {
        const int16_t token = kBuiltInMenus[(*at)++];
        // A submenu counts as one item however much it holds, because the nested call consumes its
        // tokens.
        ++count;
        if (token == kSep) {
            PutWord(out, kItemSeparator);
        } else if (token < 0) {
            PutWord(out, kItemNested);
            WriteRecord(out, at, token);
        } else {
            PutWord(out, static_cast<uint16_t>(kItemCommand | token));
        }
    }
    if (opener != 0)
        ++*at;  // its End
    PatchWord(out, lengthAt, out->size() - lengthAt - 2);
    PatchWord(out, countAt, count);
}

std::vector<uint8_t> WriteBuiltIn()
{
    std::vector<uint8_t> out;
    PutWord(&out, 0);
    PutWord(&out, kBuiltInRecords);
    PutWord(&out, kBuiltInSlots);
    size_t at = 0;
    WriteRecord(&out, &at, 0);
    PutWord(&out, static_cast<uint16_t>(kBuiltInRecords + kBuiltInSlots));
    return out;
}

}  // namespace

bool MenuStreamRead(std::span<const uint8_t> stream, MenuStreamTree* tree)
{
    *tree = {};
    Reader r{.bytes = stream};
    uint16_t zero = 0, records = 0, slotCount = 0, trailer = 0;
    if (!r.Word(&zero) || !r.Word(&records) || !r.Word(&slotCount))
        return false;
    tree->reserve = slotCount;
    if (!ReadRecord(&r, tree, 0) || !r.Word(&trailer))
        return false;
    // The sum is cut to 16 bits on both sides, so one past 65535 wraps and still matches.
    return trailer == static_cast<uint16_t>(records + slotCount);
}

std::span<const uint8_t> MenuBuiltInStream()
{
    // Written once, at the first call, and kept until exit, so the returned span stays valid.
    static const std::vector<uint8_t> stream = WriteBuiltIn();
    return stream;
}
