// Status codes: 0 success, 1 to 16 notices, above 16 failures; a larger code is
// worse. A sequence of steps folds its results with StatusKeepWorse and stops at
// the first failure, so notices survive and a failure ends the sequence.
#pragma once

#include <cstdint>

using StatusCode = int32_t;

inline constexpr StatusCode kStatusOk = 0;
inline constexpr StatusCode kStatusShort = 3;          // record or field shorter than expected
inline constexpr StatusCode kStatusLong = 4;           // record or field longer; the rest was skipped
inline constexpr StatusCode kStatusNotRecognised = 9;  // reading: an object not understood is skipped
inline constexpr StatusCode kStatusLeftOut = 10;       // writing: an object the format cannot hold is left out
inline constexpr StatusCode kStatusLastNotice = 16;
inline constexpr StatusCode kStatusLocked = 19;        // the file or disk is locked
inline constexpr StatusCode kStatusNotFound = 21;
inline constexpr StatusCode kStatusEndOfData = 22;     // read or seek past the end of a stream
inline constexpr StatusCode kStatusBadHandle = 23;
inline constexpr StatusCode kStatusDiskFull = 24;
inline constexpr StatusCode kStatusTooManyFiles = 25;
inline constexpr StatusCode kStatusFileExists = 26;
inline constexpr StatusCode kStatusBadArgument = 27;
inline constexpr StatusCode kStatusFileError = 28;     // any other file error
inline constexpr StatusCode kStatusBadFileName = 29;
inline constexpr StatusCode kStatusClosedHolding = 30; // memory stream closed, content kept
inline constexpr StatusCode kStatusBufferFull = 31;    // fixed-buffer stream is full
inline constexpr StatusCode kStatusBufferSmall = 32;   // caller's buffer too small for the content
inline constexpr StatusCode kStatusMalformed = 35;     // damaged data
inline constexpr StatusCode kStatusNoMemory = 100;
inline constexpr StatusCode kStatusInternal = 101;
inline constexpr StatusCode kStatusCancelled = 104;    // cancelled by the user; never shown

constexpr bool StatusIsFailure(StatusCode code)
{
    return code > kStatusLastNotice;
}

// Keeps the worse of the accumulator and code; true when the accumulator now holds a failure.
constexpr bool StatusKeepWorse(StatusCode* accumulator, StatusCode code)
{
    if (*accumulator < code)
        *accumulator = code;
    return StatusIsFailure(*accumulator);
}
