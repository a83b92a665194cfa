// Status codes: 0 success, 1 to 16 notices, above 16 failures; a larger code is
// worse. A sequence of steps folds its results with StatusKeepWorse and stops at
// the first failure, so notices survive and a failure ends the sequence.
#pragma once

#include <cstdint>

using StatusCode = int32_t;

inline constexpr StatusCode kStatusOk = 0;
inline constexpr StatusCode kStatusShort = 3;       // record or field shorter than expected
inline constexpr StatusCode kStatusLong = 4;        // record or field longer than expected
inline constexpr StatusCode kStatusMalformed = 35;  // damaged data
inline constexpr StatusCode kStatusNoMemory = 100;
inline constexpr StatusCode kStatusInternal = 101;
inline constexpr StatusCode kStatusCancelled = 104;

constexpr bool StatusIsFailure(StatusCode code)
{
    return code > 16;
}

// Keeps the worse of the accumulator and code; true when the accumulator now holds a failure.
constexpr bool StatusKeepWorse(StatusCode* accumulator, StatusCode code)
{
    if (*accumulator < code)
        *accumulator = code;
    return StatusIsFailure(*accumulator);
}
