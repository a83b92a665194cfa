#include "core/model/undo.h"

#include <cstring>

#include "core/base/memory.h"
#include "core/interaction/commands.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"

inline constexpr uint32_t kUndoTagName = 0x1E;

uint32_t* UndoItems(UndoRecord* record)
{
    return reinterpret_cast<uint32_t*>(record + 1);
}

static int16_t KindName(int32_t kind, bool plural)
{
    return static_cast<int16_t>(kind * 3 - (plural ? 2 : 3));
}

// The common kind of a chain through the given link, and how many objects it has.
static int32_t ChainCommonKind(SketchObject* first, bool viaSelection, int32_t* count)
{
    int32_t kind = 0;
    *count = 0;
    for (SketchObject* o = first; o; o = viaSelection ? o->nextSelected : o->chain) {
        kind = *count == 0 ? o->kind : CommonKind(kind, o->kind);
        ++*count;
    }
    return kind;
}

static int16_t ResolveName(const UndoDescriptor& descriptor, SketchObject* first, bool viaSelection)
{
    if (descriptor.name != -1)
        return static_cast<int16_t>(descriptor.name);
    int32_t count = 0;
    int32_t kind = ChainCommonKind(first, viaSelection, &count);
    if (count == 0 || kind < 1)
        return 0;
    return KindName(kind, count > 1);
}

static uint32_t TextItemBytes(const char* text)
{
    return text ? static_cast<uint32_t>(4 + std::strlen(text) + 1 + 3) & ~3u : 0;
}

UndoRecord* UndoBegin(const UndoDescriptor& descriptor, int32_t itemCount, uint32_t dataBytes, uint32_t** cursor)
{
    uint32_t bytes = static_cast<uint32_t>(sizeof(UndoRecord)) + dataBytes + 4 * static_cast<uint32_t>(itemCount) +
                     TextItemBytes(descriptor.text) + 4;
    auto* record = static_cast<UndoRecord*>(MemAlloc(bytes, 0));
    *cursor = nullptr;
    if (!record)
        return nullptr;
    uint32_t verb = static_cast<uint32_t>(descriptor.verb) | (descriptor.hidden ? 0x8000u : 0);
    *record = UndoRecord{.next = nullptr,
                         .previous = nullptr,
                         .verb = static_cast<uint16_t>(descriptor.text ? 0 : verb),
                         .name = ResolveName(descriptor, gCurrentSketch->selection, true),
                         .bytes = bytes};
    uint32_t* items = UndoItems(record);
    if (descriptor.text) {
        uint32_t length = static_cast<uint32_t>(std::strlen(descriptor.text) + 1);
        *items = kUndoTagName << 24 | length;
        std::memcpy(items + 1, descriptor.text, length);
        items += TextItemBytes(descriptor.text) / 4;
    }
    *cursor = items;
    reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(record) + bytes)[-1] = kUndoEndWord;
    return record;
}

void UndoPushWord(uint32_t** cursor, uint32_t tag, uint32_t length)
{
    **cursor = tag << 24 | (length & 0xFFFFFF);
    ++*cursor;
}

void UndoPushObjects(uint32_t** cursor, int32_t count, SketchObject* chain, uint32_t type)
{
    UndoPushWord(cursor, type, 4 * static_cast<uint32_t>(count));
    for (SketchObject* o = chain; o && count > 0; o = o->chain, --count) {
        **cursor = o->handle;
        ++*cursor;
    }
}

void UndoCommit(UndoRecord* record, bool)
{
    Sketch* sketch = gCurrentSketch;
    UndoDiscardRedo(sketch, nullptr);
    record->previous = sketch->undoNewest;
    if (sketch->undoNewest)
        sketch->undoNewest->next = record;
    sketch->undoNewest = record;
    if (gCurrentIsFront)
        CmdMarkDirty(6);
}

StatusCode UndoRecordObjects(const UndoDescriptor& descriptor, SketchObject* chain, bool doNow)
{
    int32_t count = 0;
    int16_t name = ResolveName(descriptor, chain, false);
    ChainCommonKind(chain, false, &count);
    UndoDescriptor named = descriptor;
    named.name = name;
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(named, 1, 4 * static_cast<uint32_t>(count), &cursor);
    if (!record)
        return kStatusNoMemory;
    UndoPushObjects(&cursor, count, chain, static_cast<uint32_t>(descriptor.verb));
    UndoCommit(record, doNow);
    return kStatusOk;
}

static uint32_t FreeSteps(UndoRecord* step, bool forward)
{
    uint32_t freed = 0;
    while (step) {
        UndoRecord* following = forward ? step->next : step->previous;
        freed += step->bytes;
        MemFree(step);
        step = following;
    }
    return freed;
}

void UndoDiscardRedo(Sketch* sketch, uint32_t* bytesFreed)
{
    UndoRecord* newest = sketch->undoNewest;
    UndoRecord* first = newest ? newest->next : sketch->redoPoint;
    uint32_t freed = FreeSteps(first, true);
    if (newest)
        newest->next = nullptr;
    sketch->redoPoint = nullptr;
    if (bytesFreed)
        *bytesFreed = freed;
}

void UndoDropHistory(Sketch* sketch, uint32_t)
{
    UndoDiscardRedo(sketch, nullptr);
    FreeSteps(sketch->undoNewest, false);
    sketch->undoNewest = nullptr;
}
