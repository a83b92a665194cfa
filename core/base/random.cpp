/*
 * Steps one shared 32-bit state by a wrapping multiply-and-add, returning bits 16 to 30.
 */
#include "core/base/random.h"

uint32_t gRandSeed = 1;

int32_t RandNext()
{
    gRandSeed = gRandSeed * 1103515245u + 12345u;
    return static_cast<int32_t>((gRandSeed >> 16) & 0x7FFF);
}

void RandSetSeed(uint32_t seed)
{
    gRandSeed = seed;
}

uint32_t RandGetSeed()
{
    return gRandSeed;
}
