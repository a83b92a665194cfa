// The HTML page with the applet construction. Saving a sketch as a web page
// writes a fixed page skeleton around an applet tag whose parameters give the
// sketch's size, angle measure and background colour, and one parameter that
// holds the whole construction as numbered lines, one per exportable object:
// "{n} Kind(arguments)[attributes];". Objects the applet cannot express, and
// everything built on them, are left out and selected afterwards.
//
// While the page is written each object's stamp holds its number: 0 not yet
// handled, 1 left out, n + 1 for line n. Parents precede their children in the
// object list, so every reference points back to a line already written.
// Numbers are written in the C locale's "%g" and "%d" forms, whatever the
// process locale.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status.h"
#include "core/base/stream.h"
#include "core/text/button_queries.h"

struct SketchObject;
struct CompiledExpr;

inline constexpr StatusCode kStatusHtmlComplete = 13;  // every object was written
inline constexpr StatusCode kStatusHtmlPartial = 14;   // some were left out and are now selected

// Writes the current sketch as a page; 13, 14, a stream failure or 100.
StatusCode HtmlExportSketch(StreamHandle stream, int32_t unused, const char* fileName);

// The applet kind table: an object takes the first row whose construction
// row equals its own, whose class is 18 (any) or its own, and whose match
// rule holds.
enum HtmlMatchRule : uint8_t {
    kHtmlMatchAlways = 0,
    kHtmlMatchParentCount = 1,
    kHtmlMatchButtonType = 2,
    kHtmlMatchVerticalAxis = 3,  // value 1 vertical, 0 horizontal
    kHtmlMatchKindIs = 4,
    kHtmlMatchKindIsNot = 5,
    kHtmlMatchNotSelectable = 6,
};

struct AppletKindEntry {
    int32_t index;
    int32_t row;
    int32_t objClass;
    HtmlMatchRule rule;
    int32_t value;
    std::string_view name;
    uint8_t arguments[5];
    uint8_t attributes;  // 1 hidden, 2 colour, 8 thick, 0x10 traced
};

inline constexpr int32_t kAppletKindCount = 60;
extern const AppletKindEntry kAppletKinds[kAppletKindCount];

// The row for the object, or null when the applet has no form for it.
const AppletKindEntry* HtmlFindAppletKind(const SketchObject* object);

// The part of an object's text the applet shows: a text's whole template; for
// Coordinates (row 53) what follows the last ":", for other values what
// follows the last "=", each without one following space. Text without the
// mark is kept whole.
std::string_view HtmlValueText(std::string_view text, int32_t objClass, int32_t row);
// Writes text between apostrophes: an apostrophe doubled, a double quote as
// four apostrophes.
StatusCode HtmlWriteQuoted(StreamHandle stream, std::string_view text);

// ---- What the page reads from other modules (core/files/html_sources.cpp) ----
// Value insets answer as for objects that have none until their module gives
// them; the action buttons' queries are in core/text/button_queries.h.

// The markup template of the object's text layout (through LayNodeToTemplate)
// into buffer; returns its length, 0 for none.
int32_t LayObjectTemplate(const SketchObject* object, char* buffer, int32_t capacity);
// The ascent of the object's text, by which its position is moved down.
int32_t TextObjectAscent(const SketchObject* object);
// The compiled expression of a calculation, or null.
const CompiledExpr* CalcGetExpression(const SketchObject* calculation);
