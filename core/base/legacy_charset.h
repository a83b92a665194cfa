// The character table of the older platform's documents: Mac OS Roman bytes
// 0x80 to 0xFF (in the form where 0xDB is the currency sign) as Windows-1252
// bytes. An entry of 0 keeps the byte: the characters Windows-1252 lacks, and
// the macron 0xF8. The ring above 0xFB becomes the degree sign; 0xB9, pi, is
// spelled out by the converter and never looked up.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint8_t, 128> gLegacyCharset;
