#include "core/text/layout_symbol.h"

#include "core/base/memory.h"
#include "core/base/status.h"
#include "core/text/markup.h"

static constexpr int32_t kChoiceGrowth = 5;

void LaySymbolSetCode(LayoutNode* node, int32_t code)
{
    LayPart<LaySymbolPart>(node)->code = code;
    LayMarkDirty(node);
}

int32_t LaySymbolParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent, LayoutContext*)
{
    auto code = static_cast<int32_t>(LayParseHex(cursor));
    *out = LayNodeNew(classId, parent, 0);
    if (!*out)
        return kLayParseNoMemory;
    LayPart<LaySymbolPart>(*out)->code = code;
    return kLayParseOk;
}

size_t LaySymbolWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions*)
{
    return static_cast<size_t>(LayWriteHex(cursor, static_cast<uint32_t>(LayPart<LaySymbolPart>(node)->code)));
}

int32_t LaySymbolCopyOwn(LayoutNode* destination, const LayoutNode* source)
{
    *LayPart<LaySymbolPart>(destination) = *LayPart<LaySymbolPart>(source);
    return 1;
}

int32_t LayChoiceInit(LayoutNode* node)
{
    auto* entries = static_cast<LayChoiceEntry*>(MemAlloc(kChoiceGrowth * sizeof(LayChoiceEntry), kMemZero));
    if (!entries)
        return 0;
    *LayPart<LayChoicePart>(node) = {.shown = 0, .capacity = kChoiceGrowth, .count = 0, .alternatives = entries};
    return 1;
}

void LayChoiceDestroy(LayoutNode* node)
{
    LayChoicePart* part = LayPart<LayChoicePart>(node);
    for (int32_t i = part->count; i-- > 0;)
        LayNodeFree(part->alternatives[i].alternative);
    MemFree(part->alternatives);
    *part = {};
}

int32_t LayChoiceAppend(LayoutNode* node, LayoutNode* alternative)
{
    LayChoicePart* part = LayPart<LayChoicePart>(node);
    if (part->count == part->capacity) {
        if (part->capacity > INT32_MAX / 2 ||
            !MemReallocArray(&part->alternatives, static_cast<size_t>(part->capacity + kChoiceGrowth), true))
            return 0;
        part->capacity += kChoiceGrowth;
    }
    part->alternatives[part->count++] = {.alternative = alternative, .needsLayout = 1};
    return part->count;
}

void LayChoiceSelect(LayoutNode* node, int32_t index)
{
    LayChoicePart* part = LayPart<LayChoicePart>(node);
    if (index < 0 || index > part->count || index == part->shown)
        return;
    part->shown = index;
    LayMarkDirty(node);
}

LayoutNode* LayChoiceGetShown(const LayoutNode* node, int32_t* index)
{
    const LayChoicePart* part = LayPart<LayChoicePart>(node);
    if (index)
        *index = part->shown;
    return part->shown > 0 ? part->alternatives[part->shown - 1].alternative : nullptr;
}

int32_t LayChoiceCount(const LayoutNode* node)
{
    return LayPart<LayChoicePart>(node)->count;
}

int32_t LayChoiceParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                       LayoutContext* context)
{
    *out = nullptr;
    uint32_t shown = LayParseHex(cursor);
    uint32_t user = 0;
    if (LayCursorIs(cursor, 'x')) {
        ++cursor->at;
        user = LayParseHex(cursor);
    }
    LayoutNode* node = LayNodeNew(classId, parent, user);
    if (!node)
        return kLayParseNoMemory;
    int32_t status = kLayParseOk;
    while (LayCursorIs(cursor, '<')) {
        LayoutNode* alternative = nullptr;
        int32_t result = LayParseTag(&alternative, cursor, nullptr, context);
        // A placeholder that made nothing still holds its alternative's place.
        if (result <= kLayParseWarning && !alternative && !(alternative = LayNodeNew(kLayEmpty, nullptr, 0)))
            result = kLayParseNoMemory;
        if (result <= kLayParseWarning && !LayChoiceAppend(node, alternative)) {
            LayNodeFree(alternative);
            result = kLayParseNoMemory;
        }
        if (StatusKeepWorse(&status, result) || status > kLayParseWarning) {
            LayNodeFree(node);
            return status;
        }
    }
    if (shown > static_cast<uint32_t>(LayChoiceCount(node))) {
        LayNodeFree(node);
        return kLayParseSyntax;
    }
    LayChoiceSelect(node, static_cast<int32_t>(shown));
    *out = node;
    return status;
}

size_t LayChoiceWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    const LayChoicePart* part = LayPart<LayChoicePart>(node);
    size_t n = static_cast<size_t>(LayWriteHex(cursor, static_cast<uint32_t>(part->shown)));
    if (node->user != 0) {
        n += LayPut(cursor, n, "x", 1);
        n += static_cast<size_t>(LayWriteHex(cursor ? cursor + n : nullptr, static_cast<uint32_t>(node->user)));
    }
    for (int32_t i = 0; i < part->count; ++i)
        n += LayNodeToTemplate(part->alternatives[i].alternative, cursor ? cursor + n : nullptr, options);
    return n;
}

size_t LayChoiceWriteShown(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    const LayoutNode* shown = LayChoiceGetShown(node, nullptr);
    return shown ? LayNodeToTemplate(shown, cursor, options) : LayPut(cursor, 0, "<0>", 3);
}

int32_t LayRefuseCopy(LayoutNode*, const LayoutNode*)
{
    return 0;
}
