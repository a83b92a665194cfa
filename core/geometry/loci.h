// Loci. Stands in for the locus module: no availability check is registered, so
// restarting one without its task does nothing.
#pragma once

#include <cstdint>

void LocusAvailabilityStart(void* commandRecord, int32_t restart);
