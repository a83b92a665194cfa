// Core texts are Windows-1252 bytes; Qt's are Unicode. Every text crosses
// between them here, through one table of the code page's upper half.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

// The character of one byte; the five bytes the code page leaves undefined
// keep their own value, as the Windows conversion does.
char16_t CodePageChar(uint8_t byte);
QString CodePageToQString(std::string_view text);
// Characters outside the code page become '?'.
std::string CodePageFromQString(const QString& text);
