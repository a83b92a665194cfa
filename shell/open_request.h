// The message a second start of the program sends to the running copy: open
// these files. It is the only request the running copy accepts:
//   "PMOP", a count (32-bit little-endian), then per file its length (32-bit
//   little-endian) and its absolute path in UTF-8.
// Every count and length is checked against the limits below and against the
// bytes received before it is used. A request is judged on all the bytes the
// sender sent before it closed the connection, however they were split on the
// way: exactly one message, nothing before or after it.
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

// The bytes of one connection as they arrive.
struct OpenRequestReader {
    QByteArray received;
    bool bad = false;
};
// Takes the next bytes: kBad (for good) once they cannot be a request's start,
// kComplete while they make a whole message so far (the sender may be told so;
// more bytes will make it bad), else kIncomplete.
OpenRequestParse OpenRequestFeed(OpenRequestReader* reader, QByteArrayView chunk);
// The verdict once the sender has closed: kComplete, with *paths, only when
// everything received is one message.
OpenRequestParse OpenRequestFinish(const OpenRequestReader& reader, QStringList* paths);
