// Blocks double from kFirstBlockBytes up to kLargestBlockBytes, so a small
// sketch keeps one small block and a large one leaves at most the end of one
// block unused. Freed records and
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
static_assert(alignof(SketchObject) <= kRecordAlign);
// The link to the previous block; records start at the first aligned byte after it.
static constexpr uint32_t kBlockLinkBytes = sizeof(uint8_t*);

static uint32_t RecordBytes(int32_t objClass)
{
    auto size = static_cast<uint32_t>(kClassTable[objClass].recordSize);
    return (size + kRecordAlign - 1) / kRecordAlign * kRecordAlign;
}

static bool NewBlock(ObjectStore* store, uint32_t bytes)
{
    uint32_t size = store->size == 0 ? kFirstBlockBytes : std::min(store->size * 2, kLargestBlockBytes);
    size = std::max(size, 2 * kRecordAlign + bytes);
    auto* block = static_cast<uint8_t*>(MemAlloc(size, 0));
    if (!block)
        return false;
    std::memcpy(block, &store->block, sizeof store->block);
    ASAN_POISON_MEMORY_REGION(block + kBlockLinkBytes, size - kBlockLinkBytes);
    auto address = reinterpret_cast<uintptr_t>(block + kBlockLinkBytes);
    store->block = block;
    store->used = static_cast<uint32_t>(kBlockLinkBytes + (kRecordAlign - address % kRecordAlign) % kRecordAlign);
    store->size = size;
    return true;
}

void* ObjStoreTake(int32_t objClass)
{
    if (!gCurrentSketch)
        return nullptr;
    ObjectStore* store = &gCurrentSketch->records;
    uint32_t bytes = RecordBytes(objClass);
    void* record = store->freeRecords[objClass];
    if (record) {
        ASAN_UNPOISON_MEMORY_REGION(record, bytes);
        std::memcpy(&store->freeRecords[objClass], record, sizeof record);
    } else {
        if ((!store->block || store->size - store->used < bytes) && !NewBlock(store, bytes))
            return nullptr;
        record = store->block + store->used;
        store->used += bytes;
        ASAN_UNPOISON_MEMORY_REGION(record, bytes);
    }
    return std::memset(record, 0, bytes);
}

void ObjStoreGive(void* record, int32_t objClass)
{
    ObjectStore* store = &gCurrentSketch->records;
    std::memcpy(record, &store->freeRecords[objClass], sizeof record);
    store->freeRecords[objClass] = record;
    ASAN_POISON_MEMORY_REGION(record, RecordBytes(objClass));
}

void ObjStoreFree(ObjectStore* store)
{
    for (uint8_t* block = store->block; block;) {
        uint8_t* previous;
        std::memcpy(&previous, block, sizeof previous);
        MemFree(block);
        block = previous;
    }
    *store = ObjectStore{};
}
