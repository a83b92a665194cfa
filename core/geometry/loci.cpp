#include "core/geometry/loci.h"

void LocusAvailabilityStart(void*, int32_t) {}
