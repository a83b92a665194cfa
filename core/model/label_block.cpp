/*
 * Resets label storage to empty inline text and gives each naming counter its starting values.
 */
#include "core/model/label_block.h"

#include <cstring>

#include "core/base/memory.h"
#include "core/base/string_lists.h"
#include "core/base/strings.h"

void LabelTextFree(LabelBlock* block)
{
    block->shown = 0;
    // heapLength tells which union member is live; the pointer must be freed before the clearing
    // below overwrites it.
    if (block->heapLength)
        MemFree(block->text.heapText);
    block->heapLength = 0;
    std::memset(block->text.inlineText, 0, sizeof block->text.inlineText);
}

void LabelCountersReset(LabelCounter* counters)
{
    for (int32_t i = 0; i < kLabelCounterCount; ++i) {
        const bool oneLetter = ListString(kListLabelAlphabets, static_cast<uint16_t>(i)).size() < 2;
        counters[i] = {.position = 0, .subscript = oneLetter ? 1 : 0, .number = 1};
    }
}
