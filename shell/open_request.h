// The message a second start of the program sends to the running copy: open
// these files. It is the only request the running copy accepts:
//   "PMOP", a count (32-bit little-endian), then per file its length (32-bit
//   little-endian) and its absolute path in UTF-8.
// Every count and length is checked against the limits below and against the
// bytes received before it is used.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <cstdint>

inline constexpr uint32_t kOpenRequestMaxFiles = 256;
inline constexpr uint32_t kOpenRequestMaxPathBytes = 4096;
// Magic, count, and the longest paths with their lengths.
inline constexpr qsizetype kOpenRequestMaxBytes = 8 + kOpenRequestMaxFiles * (4 + kOpenRequestMaxPathBytes);

enum class OpenRequestParse {
    kIncomplete,  // a valid start: more bytes are needed
    kComplete,    // *paths holds the files
    kBad,         // not an open request, or over a limit; the connection is dropped
};

// Paths must be absolute, valid UTF-8 and without NUL; bytes after a
// complete message make it bad.
OpenRequestParse ParseOpenRequest(QByteArrayView data, QStringList* paths);
// The request for these absolute paths; empty when one breaks a limit.
QByteArray MakeOpenRequest(const QStringList& paths);
