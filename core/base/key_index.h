// Key indexes: maps from nonzero 32-bit keys, such as object handles, to
// 32-bit values, kept in an open-addressed table that doubles as it fills.
// Looking up or adding a key costs the same whatever the number of keys, so
// an edit can ask "is this object one of those I listed" for every object it
// passes without scanning its list each time.
#pragma once

#include <cstdint>

struct KeyIndex {
    uint32_t* keys = nullptr;  // 0 in a free slot
    int32_t* values = nullptr;
    uint32_t capacity = 0;  // slots, a power of two, or 0 before the first key
    uint32_t count = 0;     // keys held
};

// Adds the key with the value, or changes the value of a key held already.
// False, with the index unchanged, when memory runs out; key 0 is refused.
bool KeyIndexPut(KeyIndex* index, uint32_t key, int32_t value);
// The value of the key, or none when it is not held.
int32_t KeyIndexGet(const KeyIndex* index, uint32_t key, int32_t none);
// Empties the index and frees its table.
void KeyIndexFree(KeyIndex* index);
