/*
 * Reverses the bytes of record fields in place as a run list directs, either unconditionally or
 * depending on one global flag.
 */
#include "core/base/byte_runs.h"

#include <algorithm>
#include <cstddef>

bool gOldDocOtherByteOrder = false;

void OldDocApplyRuns(const uint8_t* runs, std::span<uint8_t> record)
{
    size_t at = 0;
    for (; runs[0] != 0; runs += 2) {
        const size_t width = runs[1];
        for (uint8_t i = 0; i < runs[0]; ++i) {
            // An item that does not fit whole stays as it is: {2, 4} on 6 bytes reverses only the
            // first four.
            if (width == 0 || at + width > record.size())
                return;
            if (width > 1)
                std::reverse(record.begin() + static_cast<std::ptrdiff_t>(at),
                             record.begin() + static_cast<std::ptrdiff_t>(at + width));
            at += width;
        }
    }
}

void OldDocSwapRecord(const uint8_t* runs, std::span<uint8_t> record)
{
    if (gOldDocOtherByteOrder)
        OldDocApplyRuns(runs, record);
}
