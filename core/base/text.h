// Text utilities shared by the core: bounded appending, caret arguments ^A..^Z
// and caret codes expanded through a callback, typed numbers, radian values as
// fractions of pi, and text from documents of the older platform. Every routine
// that writes into a caller's buffer stays within its capacity: texts are cut,
// never overflowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/status.h"

// The decimal separator the user sees; the platform layer sets it at start-up.
extern char gDecimalSeparator;

// String list 3 entries 29, 30 and 31: the range dots, the ellipsis and pi in
// the symbol font (which may be empty). Empty until TextLoadStringGlobals.
extern std::string_view gDotsText;
extern std::string_view gEllipsisText;
extern std::string_view gPiSymbolText;

// Core start-up: loads the three texts into one 40-byte buffer, one after the other.
void TextLoadStringGlobals();

// Appends at most n characters of text (n = 0: all) without passing capacity - 1
// characters in all; returns the number appended, 0 when the buffer holds no
// terminator within capacity - 1 characters.
size_t TextAppend(char* buffer, size_t capacity, const char* text, size_t n);

// Whether the character occurs in the entry's first 255 characters, and where.
bool TextFindInListString(char c, uint32_t list, uint16_t entry, uint16_t* position);

// The 1-based position of the first caret in [from, to) followed by a character
// from 'A' to 0x7F; 0 when there is none. The search ends at a terminator.
uint16_t TextFindCaretArg(const char* buffer, uint16_t from, uint16_t to);

// Replaces ^A..^Z in place by the arguments ("A" the first); a letter past the
// argument count expands to nothing. An argument that does not fit is left out;
// the template's own text is never lost. In recursive mode inserted arguments are
// expanded in turn, at most 512 of them.
void TextExpandArgs(char* buffer, const char* const* arguments, size_t argumentCount,
                    uint16_t capacity, bool recursive);

// The expansion of caret code c: with n = 0 and no output its length, otherwise
// it writes the first n characters of it.
using CaretExpander = size_t (*)(char code, void* context, size_t n, char* output);

// Expands caret codes ("^" and any character) of a text of the given length.
// With limit 0 or no output it measures; otherwise it fills at most limit
// characters, marking a cut text with the ellipsis, and returns the number
// written (the caller terminates). Unless cutInsideEscapes, an escape that
// does not fit is replaced by the ellipsis whole.
size_t TextExpandCaret(const char* text, size_t length, bool cutInsideEscapes, size_t limit,
                       char* output, CaretExpander expand, void* context);

// An angle in radians as a fraction of pi ("2Pi/3") when it is one within 0.001
// of twelfths, else as a number with trailing zeros removed ("0.5").
void TextFormatRadians(char* buffer, size_t capacity, double value, bool useSymbolPi);

// Converts text from a document of the older platform (a MemAlloc block): a
// lone CR becomes CR LF, 0xB9 becomes "pi" and bytes from 0x80 go through the
// legacy character table. In place, or into a new block that replaces the old
// one when the text grows. 100 without memory, the text unchanged. Does nothing
// when the text is native or not to be converted.
StatusCode TextConvertLegacy(char** block, uint32_t* size, uint32_t* length, bool native,
                             bool convert);
