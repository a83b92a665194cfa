/*
 * Linear probing over two parallel arrays: a search starts at the key's mixed slot and steps on,
 * wrapping round, until it meets the key or a free slot. Storing, looking up and growing share
 * that search, which needs a power-of-two capacity and at least one free slot to end.
 */
#include "core/base/key_index.h"

#include "core/base/memory.h"

static uint32_t SlotOf(uint32_t key, uint32_t mask)
{
    // Mixed so that keys alike in their low bits, or consecutive, spread over
    // the table (the finish of MurmurHash3).
    key ^= key >> 16;
    key *= 0x85ebca6bu;
    key ^= key >> 13;
    key *= 0xc2b2ae35u;
    key ^= key >> 16;
    return key & mask;
}

static uint32_t FindSlot(const uint32_t* keys, uint32_t mask, uint32_t key)
{
    uint32_t slot = SlotOf(key, mask);
    while (keys[slot] != 0 && keys[slot] != key)
        slot = (slot + 1) & mask;
    return slot;
}

static bool Grow(KeyIndex* index)
{
    // The first key makes 64 slots; the 33rd, since 33 * 2 > 64, makes 128.
    const uint32_t capacity = index->capacity ? index->capacity * 2 : 64;
    // Doubling 2^31 slots wraps to 0.
    if (capacity < index->capacity)
        return false;
    auto* keys = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * capacity, kMemZero));
    // Left unzeroed, since a value is read only where its key is nonzero.
    auto* values = keys ? static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * capacity, 0)) : nullptr;
    if (!values) {
        MemFree(keys);
        return false;
    }
    const uint32_t mask = capacity - 1;
    // A key's slot depends on the mask, so each one is placed anew.
    for (uint32_t i = 0; i < index->capacity; ++i) {
        if (index->keys[i] == 0)
            continue;
        const uint32_t slot = FindSlot(keys, mask, index->keys[i]);
        keys[slot] = index->keys[i];
        values[slot] = index->values[i];
    }
    MemFree(index->keys);
    MemFree(index->values);
    index->keys = keys;
    index->values = values;
    index->capacity = capacity;
    return true;
}

bool KeyIndexPut(KeyIndex* index, uint32_t key, int32_t value)
{
    if (key == 0)
        return false;
    // Looked up before growing, so changing a held key needs no memory.
    if (index->capacity) {
        const uint32_t slot = FindSlot(index->keys, index->capacity - 1, key);
        if (index->keys[slot] == key) {
            index->values[slot] = value;
            return true;
        }
    }
    // Kept at most half full, so that a search ends soon on a free slot.
    if ((index->count + 1) * 2 > index->capacity && !Grow(index))
        return false;
    // Searched afresh, as growing moves the slots.
    const uint32_t slot = FindSlot(index->keys, index->capacity - 1, key);
    index->keys[slot] = key;
    index->values[slot] = value;
    ++index->count;
    return true;
}

int32_t KeyIndexGet(const KeyIndex* index, uint32_t key, int32_t none)
{
    // Key 0 would match a free slot and return its unset value.
    if (index->capacity == 0 || key == 0)
        return none;
    const uint32_t slot = FindSlot(index->keys, index->capacity - 1, key);
    return index->keys[slot] == key ? index->values[slot] : none;
}

void KeyIndexFree(KeyIndex* index)
{
    MemFree(index->keys);
    MemFree(index->values);
    *index = KeyIndex{};
}
