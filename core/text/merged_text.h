// Merged text: captions whose parts quote other objects' values and follow
// them live, and text merged to a point, which shows one object's value and
// moves with the point.
//
// A reference is a choice node whose user value holds the parent index n
// (1-based) in its low 16 bits and the quoted part m in its high 16 bits; its
// one alternative is the part's current layout, rebuilt by the refresh. The
// object's value-slot list holds one entry of kValueRefWords words per
// reference, in tree order: the parent's handle, the part, the choice node's
// address (two words) and the parent's recompute count when the part was last
// built. The entries' choices belong to the object's tree.
//
// Templates: while merged text is made from a caption that begins with "=",
// "{n}" or "{n.m}" in its text quotes part m of the n-th other selected object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/list.h"
#include "core/base/status.h"
#include "core/model/undo.h"

struct SketchObject;
struct LayoutNode;
struct ValueInterface;

inline constexpr uint32_t kValueRefWords = 5;
inline constexpr int32_t kUndoVerbMergeText = 5;
inline constexpr int32_t kUndoVerbSplitText = 8;

// Names only: what classes without a value interface of their own offer.
extern const ValueInterface kDefaultValueInterface;

// The class's value interface, or the default one.
const ValueInterface* CaptionValueOps(const SketchObject* object);

// n ("%i") when m is 0, else n, a full stop and m, braced on request; no
// terminator is written when capacity is too small. Answers the length.
size_t CaptionFormatValueRef(char* buffer, size_t capacity, int32_t n, int32_t m, bool braces);
// A reference choice with no alternative.
LayoutNode* CaptionNewValueRef(const SketchObject* object, int32_t n, int32_t m);

// The words of the object's value-slot list: kValueRefWords per reference.
int32_t CaptionCountValueRefs(SketchObject* object);
// Fills the value-slot list in tree order and empties every reference.
void CaptionCollectValueRefs(SketchObject* object);
// Empties the references whose parts show names.
void CaptionClearNameRefs(SketchObject* object);
// Rebuilds the references that are empty or, with refreshChanged, whose part
// changes with a value that was recomputed since; relays the text out when
// one changed.
void CaptionRefreshValueRefs(SketchObject* object, bool refreshChanged);

// Compute functions of merged text and of text merged to a point.
int32_t CaptionMergedCompute(SketchObject* object, std::span<const uint32_t> parents);
int32_t CaptionAtPointCompute(SketchObject* object, std::span<const uint32_t> parents);

// The one measurement or function that a merged text (or one merged text
// nested in it) quotes; 0 when there is none or more than one.
int32_t CaptionShownValue(const SketchObject* object, SketchObject** result);

// Whether the merged text has text of its own besides its references.
bool CaptionHasOwnText(const SketchObject* object);

enum : int32_t {
    kCaptionWritePlain = 0,
    kCaptionWriteRefs = 1,
};
// Writes the tree into a new MemAlloc'd, terminated *buffer. Plain mode: its
// plain text. Reference mode, for the template list (template first): markup
// with each quoted "{n.m}" as a reference and the leading "=" dropped, the
// references numbered by their objects' places among the quoted ones; the
// unquoted objects are removed from *list. 2 when nothing is quoted, 100 no
// memory; *buffer null on failure.
StatusCode CaptionWriteRefMarkup(const LayoutNode* root, char** buffer, int32_t mode, ListHandle* list,
                                 size_t* length);

// Commands. Merge Text (toPoint 0) and Merge Text To Point (1) on the selection.
StatusCode CaptionMergeCommand(int32_t toPoint);
StatusCode CaptionMergeToPoint(SketchObject* value, SketchObject* point);
// Split Merged Text on the newest selected object, asking first when a custom
// template would be lost.
StatusCode CaptionSplitAsk();
// Asked when the user tries to edit merged text or text merged to a point.
StatusCode CaptionSplitCommand(SketchObject* object);
// One undo step "Split Text", done at once: the merged text goes (or is
// hidden when objects depend on it) and its parents are shown.
StatusCode CaptionSplit(SketchObject* object);

// Undo items 5 and 8: entries of {object handle, visibility}; each entry whose
// state differs from its object's swaps with it.
void CaptionSwapHidden(bool undo, bool split, uint32_t* entries, uint32_t bytes);
void CaptionInstallMergeUndoItems();
