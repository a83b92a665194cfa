/*
 * Converts text one unit at a time in both directions through kHigh, which CodePageChar indexes by
 * byte and ByteOf searches backwards.
 */
#include "platform/qt/code_page.h"

#include <array>

namespace {

// Bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// ASCII and 0xA0 to 0xFF pass unchanged. The rest is looked up by position: 0x2019 is entry 18 and
// becomes byte 0x92.
char ByteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

char16_t CodePageChar(uint8_t byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80u] : static_cast<char16_t>(byte);
}

QString CodePageToQString(std::string_view text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (char c : text)
        out.append(QChar(CodePageChar(static_cast<uint8_t>(c))));
    return out;
}

std::string CodePageFromQString(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    // Goes by UTF-16 units, so a character stored as a surrogate pair becomes two question marks.
    for (QChar c : text)
        out.push_back(ByteOf(c.unicode()));
    return out;
}
