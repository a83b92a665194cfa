// Object labels: the label block of every object, the label states and the
// sketch's per-category counters that hand out automatic names.
//
// Names are made lazily, at the level the asker needs: a provisional or
// numbered name first (states 0, 1), a name derived from the parents' names
// when a text needs one (2, 4), a letter of the category's alphabet when the
// label is shown (6), the user's text (7). A request for level L re-makes the
// name only while the state is below L, so typed names survive. State 8 is set
// while a derivation or a rename runs on the object, which stops recursion.
//
// Texts of up to 4 characters live inside the block, longer ones (at most 255)
// in a heap copy the block owns. A trailing "[...]" is a subscript, drawn
// smaller and lower. The label's rectangle is kept relative to the object's
// bounds; a negative width means it has not been measured.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/model/label_block.h"

struct GraphicsPort;
struct SketchObject;

inline constexpr int32_t kLabelCategoryProvisional = 18;
inline constexpr int32_t kLabelCategoryFunction = 11;  // the function alphabet
inline constexpr int32_t kLabelTextMax = 255;
inline constexpr double kLabelAnchorUnset = 9101966.0335;

enum : int32_t {
    kLabelUnnamed = -1,  // a new block before its first name
    kLabelProvisional = 0,
    kLabelNumbered = 1,
    kLabelDerived = 2,
    kLabelRequested = 3,
    kLabelDerivedImage = 4,
    kLabelAutomatic = 6,
    kLabelTyped = 7,
    kLabelTransient = 8,
};

// ---- Counters and names

// The category's next automatic name, written into a 256-byte buffer; the
// counter moves on.
void LabelNextAuto(int32_t category, char* text);
// The counter category of the object: its class, with functions, parameters
// and other calculations told apart.
int32_t LabelCategory(const SketchObject* object);
// The block's text and its length (length may be null).
const char* LabelText(const LabelBlock& block, int32_t* length);
// A polygon interior of the polygon construction with at most 6 vertices: its
// name is made of its vertices' names.
bool LabelIsVertexNamed(const SketchObject* object);
// Index of the "[" that opens a trailing subscript, 0 when there is none.
uint16_t LabelSubscriptPosition(const char* text, int32_t length);

// Gives a new object its first name (level 1 for shown geometric, text, value
// and button objects, else 0) and the default placement.
void LabelAssignDefault(SketchObject* object, const char* typedText);
// The naming state machine: makes the name for the asked level unless the
// state is already there. imageParent: asked by an image for its pre-image.
// 0, or 100 when a long text cannot be copied.
StatusCode LabelMake(SketchObject* object, int32_t level, const char* typedText, bool propagate, bool imageParent);
// Makes the name when the state is below the level; answers the text and its
// length (length may be null).
const char* GetObjectLabel(SketchObject* object, int32_t level, int32_t* length);
// The kind name (singular), a space and the label at the level, cut to the
// capacity (one byte less and NUL-terminated with terminate); the untruncated
// length, plus 1 with terminate. buffer may be null.
int32_t LabelGetTypedName(SketchObject* object, int32_t level, char* buffer, int32_t capacity, bool terminate);
// Stores the text as the user's (state 7), invalidating the shown label first
// when asked; the names that derive from it follow. 0, or 100.
StatusCode LabelSetUserText(SketchObject* object, const char* text, bool invalidateFirst);
// Stores the text (at most 255 characters) unless it is the current one. 0, or
// 100 when a long text cannot be copied (the label is then empty).
StatusCode LabelStore(SketchObject* object, const char* text, bool propagate);
// The label state, 0..8; 7 and above: the text was typed by the user.
int32_t LabelGetState(const SketchObject* object);
void LabelSetState(SketchObject* object, int32_t state);
// The range of parents whose names a derived name joins; answers last. With
// source: 1 when the range holds more parents, else the question goes up a
// single parent whose name is derived, and ends with 0 written and that
// parent's label state answered.
int32_t LabelNameRange(SketchObject* object, int32_t* first, int32_t* last, int32_t* source);
// Keeps the names and texts that depend on the object's name up to date.
void LabelPropagateRename(SketchObject* object);
// Makes a name derived from the parents (state 2 or 4) again from their names
// now, keeping every other field of the block; a name the object cannot derive
// at its state is left as it is, and no label counter moves.
void LabelRederive(SketchObject* object);

// Replaces the block's text (length at most 255) and its subscript position;
// false, and an empty label, when a long text cannot be copied.
bool LabelBlockSetText(LabelBlock* block, const char* text, int32_t length);
// Frees the object's label text and hides the label; a drag of it ends.
void LabelClear(SketchObject* object);

// ---- Visibility, placement, drawing (label_place.cpp)

// LabelIsShown is inline beside the object record (core/model/object.h).
bool LabelShownByVertices(const SketchObject* object);
void LabelSetVisible(SketchObject* object, bool show, const IntPoint* point, bool invalidate);
void LabelShowParents(SketchObject* object);
// Measures a shown, defined, visible object's label, or marks it unmeasured; answers 0.
int32_t LabelMeasure(SketchObject* object);
void LabelUpdatePosition(SketchObject* object);
// Puts the label's top-left corner at the point, as near as its anchor allows.
void LabelPlaceAt(SketchObject* object, IntPoint topLeft);
// False when the label is not shown.
bool LabelGetRect(const SketchObject* object, IntRect* rect);
void LabelInvalidate(SketchObject* object);
// Edges included.
bool LabelHitTest(IntPoint point, const SketchObject* object);
// One label drag at a time.
void LabelDragBegin(SketchObject* object, IntPoint point);
void LabelDragMove(IntPoint point);
void LabelDragEnd(IntPoint point);
void LabelDraw(GraphicsPort* port, SketchObject* object);

// ---- Record 2005 (label_record.cpp)
//
// Body: u16 state, u16 shown, u16 assumed, i16 offset x, i16 offset y, u16 0,
// u16 0, f64 anchor, u16 text length, the text, NUL, padded to even.
inline constexpr uint32_t kLabelRecordFixed = 24;
inline constexpr uint32_t kLabelRecordMax = kLabelRecordFixed + kLabelTextMax + 1;

// The record body of the object's label; *size gets its length.
void LabelRecordWrite(SketchObject* object, uint8_t* body, uint32_t* size);
// A block from a record body: 35 when the body cannot hold its fields or its
// text (or the text is longer than 255), 9 for a state above 8, 100 when the
// text cannot be copied. Nothing is held on failure.
StatusCode LabelRecordRead(std::span<const uint8_t> body, LabelBlock* block);
