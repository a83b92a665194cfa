// Markup: the text form of a layout tree. A template is one tag: '<', a tag
// letter, the class's parameters, its child tags and '>'; numbers are
// hexadecimal without sign. The system's formatted strings are templates with
// placeholders that a callback fills while parsing; trees are copied by
// writing them as markup and parsing it back.
//
// Markup comes from documents and the clipboard, so the parser trusts no byte:
// every counted form is checked against the bytes left, numbers saturate
// instead of wrapping, nesting deeper than kLayMaxDepth is a syntax error, and
// a failed parse frees everything it built, once, leaving null in the output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/layout.h"

// Parse statuses; 0 and 1 are success.
enum : int32_t {
    kLayParseOk = 0,
    kLayParseWarning = 1,  // a placeholder without a callback, an unknown stack letter
    kLayParseNoMemory = 2,
    kLayParseSyntax = 3,
};

inline constexpr int32_t kLayMaxDepth = 200;

struct LayCursor {
    const char* at;
    const char* end;
};

struct LayoutContext {
    int32_t (*fontMap)(int32_t number, LayoutContext* context);
    // Makes the node(s) of a placeholder (text not terminated) under parent,
    // stores the node it made in *out and returns a parse status.
    int32_t (*placeholder)(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                           LayoutContext* context);
    void* user;
};

enum : uint16_t {
    kLayWritePlain = 1,
    kLayWriteNoStyles = 2,
    kLayWriteStacksAsRows = 4,
    kLayWriteShownChoice = 8,
};

struct LayWriteOptions {
    int32_t (*fontMap)(int32_t number, const LayWriteOptions* options);
    // True when it wrote the node's whole subtree itself, *length bytes at
    // cursor (cursor null: only count).
    bool (*nodeWriter)(const LayoutNode* node, char* cursor, size_t* length, const LayWriteOptions* options);
    uint16_t flags;
};

// Parses the one tag at the start of text into a new parentless tree (null on
// a status above 1). Characters after its closing '>' are ignored.
int32_t LayParseTemplate(LayoutNode** root, const char* text, LayoutContext* context);
int32_t LayParseTemplateN(LayoutNode** root, const char* text, size_t length, LayoutContext* context);
// Parses one tag at the cursor under parent. On a status above 1 nothing of
// the tag is left linked and *node is null.
int32_t LayParseTag(LayoutNode** node, LayCursor* cursor, LayoutNode* parent, LayoutContext* context);
// Depth of the tag being parsed (1 for a template's outermost tag); a node
// that adds levels of its own below it must keep within kLayMaxDepth.
int32_t LayParseDepth();
// Parses tags as node's children while the next character is '<'.
int32_t LayParseChildrenOf(LayoutNode* node, LayCursor* cursor, LayoutContext* context);

// Writes node and its subtree into buffer (null: only counts); no terminating
// zero. Callers count, allocate length + 1, write and terminate.
size_t LayNodeToTemplate(const LayoutNode* node, char* buffer, const LayWriteOptions* options);
// Writes node through a temporary buffer and parses it back with no context.
int32_t LayNodeClone(const LayoutNode* node, LayoutNode** copy);
LayoutNode* LayCopyForValue(const LayoutNode* node, bool dropFontAndSize, bool stacksAsRows);
bool LayDropFontWriter(const LayoutNode* node, char* cursor, size_t* length, const LayWriteOptions* options);

// Fewest upper-case digits, nothing for 0; answers the digit count.
int32_t LayWriteHex(char* cursor, uint32_t value);
// Reads hexadecimal digits up to the first other character or the end;
// saturates at 0xFFFFFFFF.
uint32_t LayParseHex(LayCursor* cursor);

// A tree for plain text: one run, or with multiLine a left-aligned stack of lines.
LayoutNode* LayNodeFromText(const char* text, size_t length, bool multiLine);
// The first carriage return or line feed; a CR LF or LF CR pair is one break of two.
const char* LayFindLineBreak(const char* text, size_t length, int32_t* breakLength);

// Cursor helpers for the classes' parse methods.
inline bool LayCursorAtEnd(const LayCursor* cursor)
{
    return cursor->at >= cursor->end;
}
inline bool LayCursorIs(const LayCursor* cursor, char c)
{
    return cursor->at < cursor->end && *cursor->at == c;
}
// Writes bytes at cursor + offset when cursor is not null; answers count.
size_t LayPut(char* cursor, size_t offset, const char* bytes, size_t count);
