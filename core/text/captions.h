// Captions: free text objects made for editing in place, and the undo step of
// an edited caption text. The item holds the caption and the text that is not
// in it; undoing and redoing both swap the two, so the item always owns
// exactly one tree.
#pragma once

#include <cstdint>

#include "core/base/status.h"
#include "core/model/undo.h"

struct SketchObject;
struct LayoutNode;
struct UndoItem;

inline constexpr int32_t kUndoVerbEditCaption = 15;

// Opens the in-place editor on the caption, or on a new empty caption at
// (x, y) in the default caption style when object is null. 100 when memory
// runs out (or the editor's failure), with no new caption.
StatusCode CaptionEditOrCreate(SketchObject* object, int32_t x, int32_t y);
// Records the edited text as one undo step "Edit Caption" and swaps it in.
// 100 when the step cannot be made: the tree is then put in without a step,
// so the text is kept.
StatusCode CaptionRecordTextUndo(SketchObject* object, LayoutNode* tree);
// Swaps the caption's tree with the item's, refits the caption and
// recomputes what depends on it.
StatusCode CaptionSwapText(const UndoItem& item);
void CaptionFreeTextUndo(const UndoItem& item);
void CaptionInstallUndoItems();
