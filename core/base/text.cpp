/*
 * Builds display text in caller-owned buffers: bounded appending, two ways of expanding caret
 * escapes, angles written as fractions of pi or as decimals, and conversion of legacy bytes.
 * TextExpandArgs rewrites a template in place from an argument array, while TextExpandCaret writes
 * to a separate output and asks a callback for each value. Angle formatting tries the pi fraction
 * first and falls back to a trimmed decimal. The ellipsis and pi symbol are shared globals that
 * stay empty until TextLoadStringGlobals has run.
 */
#include "core/base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/legacy_charset.h"

char gDecimalSeparator = '.';
std::string_view gDotsText;
std::string_view gEllipsisText;
std::string_view gPiSymbolText;

static constexpr double kPi = 3.1415926535898;
static constexpr size_t kMaxArgumentInsertions = 512;
static constexpr uint16_t kEntryDots = 29;
static constexpr uint16_t kEntryEllipsis = 30;
static constexpr uint16_t kEntryPiSymbol = 31;

// The three views point into one static buffer, packed one after another with their terminators. A
// text too long for what is left is cut, and once all 40 bytes are used the remaining views become
// empty.
void TextLoadStringGlobals()
{
    static char texts[40];
    const struct {
        uint16_t entry;
        std::string_view* text;
    } globals[] = {{kEntryDots, &gDotsText}, {kEntryEllipsis, &gEllipsisText},
                   {kEntryPiSymbol, &gPiSymbolText}};
    size_t used = 0;
    for (const auto& global : globals) {
        if (used >= sizeof texts) {
            *global.text = {};
            continue;
        }
        GetListString(kListInterfaceWords, global.entry, texts + used, sizeof texts - used);
        *global.text = texts + used;
        used += global.text->size() + 1;
    }
}

// Returns the number of characters added, which is less than asked when the text is cut. With n =
// 0 the whole text is taken. A buffer with no terminator within capacity is left untouched.
size_t TextAppend(char* buffer, size_t capacity, const char* text, size_t n)
{
    if (capacity == 0)
        return 0;
    size_t length = strnlen(buffer, capacity);
    if (length == capacity)
        return 0;
    size_t count = n == 0 ? std::strlen(text) : strnlen(text, n);
    count = std::min(count, capacity - 1 - length);
    std::memcpy(buffer + length, text, count);
    buffer[length + count] = 0;
    return count;
}

bool TextFindInListString(char c, uint32_t list, uint16_t entry, uint16_t* position)
{
    std::string_view text = ListString(list, entry).substr(0, 255);
    size_t at = c == 0 ? std::string_view::npos : text.find(c);
    if (at == std::string_view::npos)
        return false;
    *position = static_cast<uint16_t>(at);
    return true;
}

// Returns the index of the letter, not of the caret, so 0 can mean none: a caret at index 0 gives
// 1. The byte at index to may be read, so it must lie inside the buffer.
uint16_t TextFindCaretArg(const char* buffer, uint16_t from, uint16_t to)
{
    for (uint16_t i = from; i < to && buffer[i] != 0; ++i) {
        auto next = static_cast<unsigned char>(buffer[i + 1]);
        if (buffer[i] == '^' && next >= 'A' && next <= 0x7F)
            return static_cast<uint16_t>(i + 1);
    }
    return 0;
}

// The buffer during TextExpandArgs: the output grows from the start, the rest
// of the template sits at the end (from rest to the last byte), the gap between
// them is the room for arguments.
struct ArgExpansion {
    char* buffer;
    size_t out;
    size_t rest;
    size_t inserted;
};

static void InsertArgument(ArgExpansion* x, const char* argument, bool recursive)
{
    size_t length = std::strlen(argument);
    // An argument larger than the gap is dropped whole, never cut, and its escape disappears. The
    // count ends the expansion of an argument that contains its own escape.
    if (x->inserted == kMaxArgumentInsertions || length > x->rest - x->out)
        return;
    ++x->inserted;
    // A recursive argument goes in front of the unread template, so its own escapes are found by
    // the next search. Otherwise it goes straight to the output and is not scanned again.
    if (recursive) {
        x->rest -= length;
        std::memmove(x->buffer + x->rest, argument, length);
    } else {
        std::memcpy(x->buffer + x->out, argument, length);
        x->out += length;
    }
}

void TextExpandArgs(char* buffer, const char* const* arguments, size_t argumentCount,
                    uint16_t capacity, bool recursive)
{
    if (capacity < 3)
        return;
    const uint16_t last = static_cast<uint16_t>(capacity - 1);
    size_t length = strnlen(buffer, last);
    buffer[length] = 0;
    uint16_t caret = TextFindCaretArg(buffer, 0, static_cast<uint16_t>(length));
    if (caret == 0)
        return;
    ArgExpansion x = {.buffer = buffer, .out = caret - 1u, .rest = 0, .inserted = 0};
    char letter = buffer[x.out + 1];
    size_t restLength = length - x.out - 2;
    // Example: "a^Ab" with capacity 10 and argument "xy" has last 9, out 1 and restLength 1, so
    // "b" moves to index 8. "xy" fills 1 and 2, "b" follows at 3, giving "axyb".
    x.rest = last - restLength;
    std::memmove(buffer + x.rest, buffer + x.out + 2, restLength);
    buffer[last] = 0;
    for (;;) {
        size_t index = static_cast<unsigned char>(letter) - size_t{'A'};
        // A letter beyond the array or a null argument inserts nothing, yet the escape is still
        // removed.
        if (index < argumentCount && arguments[index])
            InsertArgument(&x, arguments[index], recursive);
        uint16_t next = TextFindCaretArg(buffer, static_cast<uint16_t>(x.rest), last);
        size_t end = next ? next - 1u : last;
        std::memmove(buffer + x.out, buffer + x.rest, end - x.rest);
        x.out += end - x.rest;
        if (next == 0)
            break;
        letter = buffer[end + 1];
        // Skipping the two escape bytes widens the gap by two, so out stays below rest and the
        // output cannot overrun unread text.
        x.rest = end + 2;
    }
    buffer[x.out] = 0;
}

// Fills the output of TextExpandCaret; t counts the characters written.
struct CaretFill {
    char* output;
    size_t limit;
    size_t t;
    bool cut;
};

static void FillLiteral(CaretFill* fill, const char* run, size_t n)
{
    size_t room = fill->limit - fill->t;
    if (n > room) {
        n = room;
        fill->cut = true;
    }
    std::memcpy(fill->output + fill->t, run, n);
    fill->t += n;
}

static void FillEscape(CaretFill* fill, char code, size_t following, bool cutInside,
                       CaretExpander expand, void* context)
{
    // The callback runs twice: with no output it reports the value's length, then it writes n
    // characters. t advances by n whatever the second call returns.
    size_t n = expand(code, context, 0, nullptr);
    size_t room = fill->limit - fill->t;
    // Room is held back for the unread template, counted with its escapes unexpanded. With limit
    // 20, t 5 and 10 bytes following, a value of 6 exceeds the 5 left and an ellipsis takes its
    // place.
    if (!cutInside)
        room = room > following ? room - following : 0;
    if (n > room && cutInside) {
        n = fill->limit - fill->t;
        fill->cut = true;
    } else if (n > room) {
        if (fill->t + gEllipsisText.size() <= fill->limit) {
            gEllipsisText.copy(fill->output + fill->t, gEllipsisText.size());
            fill->t += gEllipsisText.size();
        }
        return;
    }
    if (n > 0)
        expand(code, context, n, fill->output + fill->t);
    fill->t += n;
}

static size_t LiteralRun(const char* text, size_t length, size_t from)
{
    size_t end = from;
    // A caret in the last position has no code after it and counts as literal text. A result of 0
    // means an escape starts here.
    while (end < length && !(text[end] == '^' && end + 1 < length))
        ++end;
    return end - from;
}

// With limit 0 or no output it only measures, returning the full expanded length. When filling, it
// returns the characters written and adds no terminator, so the caller must use the count.
size_t TextExpandCaret(const char* text, size_t length, bool cutInsideEscapes, size_t limit,
                       char* output, CaretExpander expand, void* context)
{
    length = strnlen(text, length);
    bool measuring = limit == 0 || output == nullptr;
    CaretFill fill = {.output = output, .limit = limit, .t = 0, .cut = false};
    size_t i = 0;
    while (i < length) {
        size_t run = LiteralRun(text, length, i);
        if (run > 0) {
            if (measuring)
                fill.t += run;
            else
                FillLiteral(&fill, text + i, run);
            i += run;
        } else {
            char code = text[i + 1];
            i += 2;
            if (measuring)
                fill.t += expand(code, context, 0, nullptr);
            else
                FillEscape(&fill, code, length - i, cutInsideEscapes, expand, context);
        }
        if (!measuring && (fill.cut || fill.t >= limit))
            break;
    }
    // A cut always leaves the output filled to limit, so the ellipsis overwrites its last
    // characters.
    if (fill.cut && limit >= gEllipsisText.size())
        gEllipsisText.copy(output + limit - gEllipsisText.size(), gEllipsisText.size());
    return fill.t;
}

static void AppendNumber(char* buffer, size_t capacity, long number)
{
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits - 1, number).ptr;
    *end = 0;
    TextAppend(buffer, capacity, digits, 0);
}

// Writes value as a fraction of pi when it is a multiple of pi/12; false otherwise.
static bool FormatPiFraction(char* buffer, size_t capacity, double value, bool useSymbolPi)
{
    double twelfths = value * 12 / kPi;
    double r = std::floor(twelfths + 0.5);
    // Values that round to zero twelfths go to the decimal form, which also keeps the numerator
    // nonzero for the remainders below. Nothing has been written to the buffer yet.
    if (r == 0 || std::fabs(twelfths - r) >= 0.001 || std::fabs(r) > 1e15)
        return false;
    long numerator = static_cast<long>(std::fabs(r));
    long denominator = 12;
    while (numerator % 2 == 0 && denominator % 2 == 0) {
        numerator /= 2;
        denominator /= 2;
    }
    if (numerator % denominator == 0) {
        numerator /= denominator;
        denominator = 1;
    } else if (denominator % numerator == 0) {
        denominator /= numerator;
        numerator = 1;
    }
    // Removes common factors the steps above leave: 9/12 passes them unchanged and becomes 3/4
    // here, written as "3Pi/4".
    for (long i = 2; i < denominator; ++i) {
        while (numerator % i == 0 && denominator % i == 0) {
            numerator /= i;
            denominator /= i;
        }
    }
    buffer[0] = 0;
    if (r < 0)
        TextAppend(buffer, capacity, "-", 0);
    if (numerator > 1)
        AppendNumber(buffer, capacity, numerator);
    if (useSymbolPi && !gPiSymbolText.empty())
        TextAppend(buffer, capacity, gPiSymbolText.data(), gPiSymbolText.size());
    else
        TextAppend(buffer, capacity, "Pi", 0);
    if (denominator > 1) {
        TextAppend(buffer, capacity, "/", 0);
        AppendNumber(buffer, capacity, denominator);
    }
    return true;
}

// printf's "%#.*f" and "%#.*g" with a '.' point.
static void FormatAlternate(char* out, size_t size, double value, int precision, bool general)
{
    char* last = out + size - 1;
    auto format = [&](std::chars_format form, int digits) {
        char* end = std::to_chars(out, last, value, form, digits).ptr;
        *end = 0;
        return end;
    };
    // The scientific form is made first because its exponent already reflects rounding. With
    // precision 3, 99.96 gives "1.00e+02", so the fixed form gets 0 decimals: "100", then "100."
    // below.
    char* end = general ? format(std::chars_format::scientific, precision - 1)
                        : format(std::chars_format::fixed, precision);
    // Infinity and NaN have no exponent, so the search for 'e' below would yield null.
    if (!std::isfinite(value))
        return;
    if (general) {
        int exponent = std::atoi(std::strchr(out, 'e') + 1);
        if (exponent >= -4 && exponent < precision)
            end = format(std::chars_format::fixed, precision - 1 - exponent);
    }
    if (!std::strchr(out, '.')) {
        *end++ = '.';
        *end = 0;
    }
}

// Removes trailing zeros of the fraction (an exponent stays), never the digit
// right after the separator nor below three characters; then a separator left last.
static void TrimFraction(char* text)
{
    char* separator = std::strchr(text, gDecimalSeparator);
    if (!separator)
        return;
    size_t length = std::strlen(text);
    char* exponent = std::strchr(text, 'e');
    size_t end = exponent ? static_cast<size_t>(exponent - text) : length;
    size_t fraction = static_cast<size_t>(separator - text) + 1;
    size_t keep = end;
    // "2.500" becomes "2.5" and "2.000" becomes "2.0". With an exponent only the digits before it
    // shrink: "1.20e+05" becomes "1.2e+05".
    while (keep > fraction + 1 && text[keep - 1] == '0' && length - (end - keep) > 3)
        --keep;
    if (keep == fraction && !exponent)
        --keep;
    std::memmove(text + keep, text + end, length - end + 1);
}

static void FormatDecimal(char* buffer, size_t capacity, double value)
{
    double magnitude = std::fabs(value);
    int precision = magnitude < 0.001 ? 5 : magnitude < 0.01 ? 4 : 3;
    // Estimates the fixed form's length: 123.4 gives 4 for digits and point plus 3 decimals, so
    // capacity 8 keeps it fixed and 7 switches to the general form. Adding 0.1 keeps log10 finite
    // for zero.
    bool general = !std::isfinite(value) ||
                   std::floor(std::log10(magnitude + 0.1) + 2) + precision >= static_cast<double>(capacity);
    char text[400];
    FormatAlternate(text, sizeof text, value, precision, general);
    if (gDecimalSeparator != '.')
        std::replace(text, text + std::strlen(text), '.', gDecimalSeparator);
    TrimFraction(text);
    buffer[0] = 0;
    TextAppend(buffer, capacity, text, 0);
}

void TextFormatRadians(char* buffer, size_t capacity, double value, bool useSymbolPi)
{
    if (capacity == 0)
        return;
    if (value != 0 && std::isfinite(value) && FormatPiFraction(buffer, capacity, value, useSymbolPi))
        return;
    FormatDecimal(buffer, capacity, value);
}

static bool IsLoneCr(const char* text, uint32_t length, uint32_t i)
{
    // A CR at the very end counts as lone; testing that first avoids reading past the text.
    return text[i] == '\r' && (i + 1 == length || text[i + 1] != '\n');
}

// Must count exactly the cases that ConvertLegacyBytes turns into two bytes, since the new block
// is sized from it.
static uint32_t CountLegacyGrowth(const char* text, uint32_t length)
{
    uint32_t extra = 0;
    for (uint32_t i = 0; i < length; ++i)
        if (IsLoneCr(text, length, i) || static_cast<unsigned char>(text[i]) == 0xB9)
            ++extra;
    return extra;
}

// Converts from into to; to may be from itself when nothing grows.
static void ConvertLegacyBytes(const char* from, uint32_t length, char* to)
{
    // Without growth out equals i throughout, so converting in place never overwrites a byte still
    // to be read.
    size_t out = 0;
    for (uint32_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(from[i]);
        if (IsLoneCr(from, length, i)) {
            to[out++] = '\r';
            to[out++] = '\n';
        } else if (byte == 0xB9) {
            to[out++] = 'p';
            to[out++] = 'i';
        } else if (byte >= 0x80 && gLegacyCharset[byte - 0x80] != 0) {
            to[out++] = static_cast<char>(gLegacyCharset[byte - 0x80]);
        } else {
            to[out++] = static_cast<char>(byte);
        }
    }
}

// Without growth the block is converted in place and size and length stay. Otherwise a new block
// replaces it: "a", CR, "b" goes from length 3 to length 4 and size 5. The old block is freed only
// after conversion, so when memory runs out the caller's block and counts are unchanged.
StatusCode TextConvertLegacy(char** block, uint32_t* size, uint32_t* length, bool native,
                             bool convert)
{
    if (native || !convert)
        return kStatusOk;
    uint32_t extra = CountLegacyGrowth(*block, *length);
    if (extra == 0) {
        ConvertLegacyBytes(*block, *length, *block);
        return kStatusOk;
    }
    uint32_t newLength = *length + extra;
    auto* converted = static_cast<char*>(MemAlloc(newLength + 1, 0));
    if (!converted)
        return kStatusNoMemory;
    ConvertLegacyBytes(*block, *length, converted);
    converted[newLength] = 0;
    MemFree(*block);
    *block = converted;
    *size = newLength + 1;
    *length = newLength;
    return kStatusOk;
}
