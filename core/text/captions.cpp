/*
 * Creates captions, opens them for editing and makes changes of their text undoable. An undo item
 * holds the layout tree that its caption is not using; replaying it exchanges the two trees, so
 * one item serves both undo and redo. Each tree thus has one owner, the caption or the item, and
 * releasing the item frees only the tree it holds.
 */
#include "core/text/captions.h"

#include <cstring>

#include "core/model/classes.h"
#include "core/model/preferences.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/layout.h"
#include "core/text/text_edit.h"
#include "core/text/text_objects.h"
#include "core/model/kind_table.h"

// The item's data: the caption's handle, then the other tree's address.
struct CaptionTextItem {
    uint32_t object;
    LayoutNode* tree;
};
// With 8-byte pointers this is 12, while the struct is padded to 16; the data is therefore copied
// field by field, and by memcpy because the address at offset 4 may be unaligned.
static constexpr uint32_t kItemBytes = 4 + sizeof(LayoutNode*);

static CaptionTextItem ReadItem(const UndoItem& item)
{
    CaptionTextItem out{};
    std::memcpy(&out.object, item.data, 4);
    std::memcpy(&out.tree, reinterpret_cast<const uint8_t*>(item.data) + 4, sizeof out.tree);
    return out;
}

static void WriteTree(const UndoItem& item, LayoutNode* tree)
{
    std::memcpy(reinterpret_cast<uint8_t*>(item.data) + 4, &tree, sizeof tree);
}

// The caption takes tree, is refitted and its dependents recomputed; answers its old tree.
static LayoutNode* SwapIn(SketchObject* object, LayoutNode* tree)
{
    TextClassData* data = TextData(object);
    LayoutNode* old = data->root;
    // Invalidated before the change and again after the refit, so that both the old and the new
    // box are redrawn.
    SkInvalidateObject(object);
    data->root = tree;
    LayMarkSubtreeDirty(tree);
    TextObjectFitBox(object);
    SkInvalidateObject(object);
    ObjRecomputeDependents(object);
    return old;
}

// With tree A in the caption and B in the item, a replay leaves B in the caption and A in the
// item. A caption that is gone or a null tree gives kStatusInternal and changes neither.
StatusCode CaptionSwapText(const UndoItem& item)
{
    CaptionTextItem data = ReadItem(item);
    SketchObject* object = ObjFromHandle(data.object);
    if (!object || !data.tree || item.length < kItemBytes)
        return kStatusInternal;
    WriteTree(item, SwapIn(object, data.tree));
    return kStatusOk;
}

void CaptionFreeTextUndo(const UndoItem& item)
{
    if (item.length < kItemBytes)
        return;
    LayNodeFree(ReadItem(item).tree);
    // The null makes a later CaptionSwapText refuse the item instead of showing a freed tree.
    WriteTree(item, nullptr);
}

// The caption takes tree whatever the status, so the caller must not free it after a failure.
// Without a record no item can own the old tree, which is freed here.
StatusCode CaptionRecordTextUndo(SketchObject* object, LayoutNode* tree)
{
    const UndoDescriptor descriptor = {.verb = kUndoVerbEditCaption, .name = kUndoNameNone, .hidden = 0,
                                       .text = nullptr};
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(descriptor, 1, kItemBytes, &cursor);
    LayoutNode* old = SwapIn(object, tree);
    if (!record) {
        LayNodeFree(old);
        return kStatusNoMemory;
    }
    UndoPushWord(&cursor, kUndoItemCaptionText, kItemBytes);
    CaptionTextItem data = {.object = object->handle, .tree = old};
    std::memcpy(cursor, &data.object, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(cursor) + 4, &data.tree, sizeof data.tree);
    return UndoCommit(record, false);
}

static constexpr int32_t kTextCategoryCaption = 1;

StatusCode CaptionEditOrCreate(SketchObject* object, int32_t x, int32_t y)
{
    const bool isNew = !object;
    if (isNew) {
        TextInitRecord init{};
        if (!TextInitRecordMake(&init, DefaultTextStyle(kTextCategoryCaption), x, y))
            return kStatusNoMemory;
        CreationRecord record{.row = 0, .traced = 0, .visibility = kVisShown, .objClass = kClassText,
                              .lineStyle = 0, .kind = kKindCaption, .color = 0};
        uint16_t status = 0;
        object = CreateObjectWithStyle(record, &init, 0, 0, nullptr, &status, false);
        if (!object)
            return kStatusNoMemory;
        object->defined = 1;
    }
    StatusCode status = TextEditBegin(object, isNew);
    // Only a caption created by this call is deleted again; an existing one stays.
    if (isNew && StatusIsFailure(status))
        DeleteObject(object, true, true);
    return status;
}

static StatusCode ReplayCaptionText(const UndoItem& item, const uint32_t*, bool)
{
    return CaptionSwapText(item);
}

static void ReleaseCaptionText(const UndoItem& item, bool)
{
    CaptionFreeTextUndo(item);
}

// Must run before an item of this kind is replayed or released.
void CaptionInstallUndoItems()
{
    UndoInstallItem(kUndoItemCaptionText, {.replay = ReplayCaptionText, .release = ReleaseCaptionText});
}
