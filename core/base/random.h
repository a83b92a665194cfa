// The core's pseudo-random generator: a linear congruential sequence that
// repeats from its seed. Constructions that draw numbers save the seed before
// and restore it after, so recomputing or redoing them draws the same numbers.
#pragma once

#include <cstdint>

extern uint32_t gRandSeed;  // 1 at program start

// 0..32767.
int32_t RandNext();
void RandSetSeed(uint32_t seed);
uint32_t RandGetSeed();
