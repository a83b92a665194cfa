// Feeds caption texts from damaged documents to merged text. The first byte
// chooses the run: bits 0-1 how many captions stand beside the text (0..3),
// bit 2 whether the text is a stored merged text on them (its reference
// choices and their user values as the file gives them) or a template
// caption merged with them. The rest is the text's markup, or its plain text
// when it does not parse. The run refreshes, empties names, splits and undoes
// and redoes everything; every listed merged text must keep a value-slot
// list that matches its references and a tree that writes and reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/model/classes.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/data/startup.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/markup.h"
#include "core/text/merged_text.h"
#include "core/text/text_objects.h"
#include "fake_platform.h"
#include "text_object_maker.h"
#include "core/model/kind_table.h"

namespace {


void Require(bool holds)
{
    if (!holds)
        std::abort();
}

LayoutNode* TreeOf(const uint8_t* data, size_t size)
{
    LayoutNode* root = nullptr;
    if (LayParseTemplateN(&root, reinterpret_cast<const char*>(data), size, nullptr) <= kLayParseWarning && root)
        return root;
    return LayNodeFromText(reinterpret_cast<const char*>(data), size, true);
}

void CheckMerged(SketchObject* object)
{
    if (!ObjIsListed(object) || object->kind != kKindMergedText)
        return;
    uint16_t words = 0;
    ListCount(TextData(object)->valueSlots, &words);
    Require(static_cast<int32_t>(words) == CaptionCountValueRefs(object));
    const LayoutNode* root = TextData(object)->root;
    std::string written(LayNodeToTemplate(root, nullptr, nullptr), '\0');
    Require(LayNodeToTemplate(root, written.data(), nullptr) == written.size());
    LayoutNode* back = nullptr;
    Require(LayParseTemplateN(&back, written.data(), written.size(), nullptr) <= kLayParseWarning);
    LayNodeFree(back);
}

void CheckAll(Sketch* sketch)
{
    for (SketchObject* o = sketch->firstObject; o; o = o->next)
        CheckMerged(o);
}

void Exercise(Sketch* sketch, SketchObject* merged)
{
    CheckAll(sketch);
    CaptionRefreshValueRefs(merged, true);
    CaptionClearNameRefs(merged);
    RecomputeObject(merged, nullptr, true);
    CheckAll(sketch);
    SketchObject* shown = nullptr;
    CaptionShownValue(merged, &shown);
    CaptionSplit(merged);
    CheckAll(sketch);
    while (UndoReplay(true) == kStatusOk)
        CheckAll(sketch);
    while (UndoReplay(false) == kStatusOk)
        CheckAll(sketch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = CoreStartup(nullptr, nullptr);
    if (!started || size < 1)
        return 0;
    FakePlatformReset();
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    const int32_t others = data[0] & 3;
    const bool stored = data[0] & 4;
    ListHandle parents = 0;
    for (int32_t i = 0; i < others; ++i) {
        SketchObject* caption = MakeTextObject(0, kKindCaption, 0, LayNodeFromText("v", 1, false));
        if (caption)
            ListAppend(&parents, caption->handle);
    }
    LayoutNode* root = TreeOf(data + 1, size - 1);
    SketchObject* merged = nullptr;
    if (stored && parents) {
        merged = MakeTextObject(kConstructionMergedText, kKindMergedText, parents, root);
        if (merged)
            RecomputeObject(merged, nullptr, true);
    } else {
        SketchObject* text = MakeTextObject(0, kKindCaption, 0, root);
        SelClear();
        if (text)
            SelAdd(text);
        ListFree(&parents);
        for (SketchObject* o = sketch->firstObject; o; o = o->next)
            if (o != text)
                SelAdd(o);
        SketchObject* newest = sketch->lastObject;
        if (CaptionMergeCommand(0) == kStatusOk && sketch->lastObject != newest)
            merged = sketch->lastObject;
    }
    if (merged)
        Exercise(sketch, merged);
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
    return 0;
}
