// Blocks double from kFirstBlockBytes up to kLargestBlockBytes, so a small
// sketch keeps a small block of each kind and a large one leaves at most the
// end of one block of each kind unused. Freed records and
// the uncut end of the newest block are poisoned for the address sanitizer, so
// a read of a deleted object still shows up as one.
#include "core/model/object_store.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "core/model/object.h"
#include "core/model/sketch.h"

static constexpr uint32_t kFirstBlockBytes = 4096;
static constexpr uint32_t kLargestBlockBytes = 1 << 16;
// Records follow each other on 8-byte boundaries, which every class part needs.
static constexpr uint32_t kRecordAlign = 8;
static_assert(alignof(SketchObject) <= kRecordAlign && alignof(ObjectDetail) <= kRecordAlign);
// The link to the previous block; records start at the first aligned byte after it.
static constexpr uint32_t kBlockLinkBytes = sizeof(uint8_t*);

static constexpr uint32_t Aligned(uint32_t size)
{
    return (size + kRecordAlign - 1) / kRecordAlign * kRecordAlign;
}

static uint32_t RecordBytes(int32_t objClass)
{
    return Aligned(static_cast<uint32_t>(kClassTable[objClass].recordSize));
}

static constexpr uint32_t kDetailBytes = Aligned(sizeof(ObjectDetail));

static bool NewBlock(RecordBlocks* blocks, uint32_t bytes)
{
    uint32_t size = blocks->size == 0 ? kFirstBlockBytes : std::min(blocks->size * 2, kLargestBlockBytes);
    size = std::max(size, 2 * kRecordAlign + bytes);
    auto* block = static_cast<uint8_t*>(MemAlloc(size, 0));
    if (!block)
        return false;
    std::memcpy(block, &blocks->block, sizeof blocks->block);
    ASAN_POISON_MEMORY_REGION(block + kBlockLinkBytes, size - kBlockLinkBytes);
    auto address = reinterpret_cast<uintptr_t>(block + kBlockLinkBytes);
    blocks->block = block;
    blocks->used = static_cast<uint32_t>(kBlockLinkBytes + (kRecordAlign - address % kRecordAlign) % kRecordAlign);
    blocks->size = size;
    return true;
}

// The next bytes of the newest block, after a new block when they do not fit.
static void* Cut(RecordBlocks* blocks, uint32_t bytes)
{
    if ((!blocks->block || blocks->size - blocks->used < bytes) && !NewBlock(blocks, bytes))
        return nullptr;
    void* record = blocks->block + blocks->used;
    blocks->used += bytes;
    ASAN_UNPOISON_MEMORY_REGION(record, bytes);
    return record;
}

// A zeroed record from the free list, or cut from the blocks when the list is empty.
static void* TakeFrom(void** freeList, RecordBlocks* blocks, uint32_t bytes)
{
    void* record = *freeList;
    if (record) {
        ASAN_UNPOISON_MEMORY_REGION(record, bytes);
        std::memcpy(freeList, record, sizeof record);
    } else {
        record = Cut(blocks, bytes);
        if (!record)
            return nullptr;
    }
    return std::memset(record, 0, bytes);
}

static void GiveTo(void** freeList, void* record, uint32_t bytes)
{
    std::memcpy(record, freeList, sizeof record);
    *freeList = record;
    ASAN_POISON_MEMORY_REGION(record, bytes);
}

SketchObject* ObjStoreTake(int32_t objClass, bool dependent)
{
    if (!gCurrentSketch)
        return nullptr;
    ObjectStore* store = &gCurrentSketch->records;
    auto* detail = static_cast<ObjectDetail*>(TakeFrom(&store->freeDetails, &store->details, kDetailBytes));
    if (!detail)
        return nullptr;
    auto* object = static_cast<SketchObject*>(TakeFrom(
        &store->freeRecords[objClass], dependent ? &store->dependent : &store->parentless, RecordBytes(objClass)));
    if (!object) {
        GiveTo(&store->freeDetails, detail, kDetailBytes);
        return nullptr;
    }
    object->detail = detail;
    return object;
}

void ObjStoreGive(SketchObject* object, int32_t objClass)
{
    ObjectStore* store = &gCurrentSketch->records;
    GiveTo(&store->freeDetails, object->detail, kDetailBytes);
    GiveTo(&store->freeRecords[objClass], object, RecordBytes(objClass));
}

static void FreeBlocks(uint8_t* block)
{
    while (block) {
        uint8_t* previous;
        std::memcpy(&previous, block, sizeof previous);
        MemFree(block);
        block = previous;
    }
}

void ObjStoreFree(ObjectStore* store)
{
    FreeBlocks(store->parentless.block);
    FreeBlocks(store->dependent.block);
    FreeBlocks(store->details.block);
    *store = ObjectStore{};
}
