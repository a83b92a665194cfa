/*
 * Releases the block it receives and reports success, reading nothing from it.
 */
#include "core/files/paste.h"

#include "core/base/memory.h"

StatusCode PasteFragment(uint8_t* block, uint32_t, const IntRect&)
{
    MemFree(block);
    return kStatusOk;
}
