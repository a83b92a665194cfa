// Previous-generation documents: one sketch in fixed-size binary records, in
// the PC form (magic "VRKk", little-endian) or the Mac form (big-endian, no
// magic, its own record layouts). They are only read, and always open as a copy.
// The byte-order conversion of their records is here too.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/base/stream.h"

struct Document;
struct Sketch;
struct LongOperation;

inline constexpr StatusCode kStatusNotADocument = 33;

// Reads the document from the start of the stream into the page, which must
// be the current sketch; the document, when given, takes the stored window
// size. 9 when an object was not recognised: the objects before it are kept.
StatusCode OldDocRead(StreamHandle stream, Sketch* page, Document* document, LongOperation* progress);

// Set while the document being read has the other byte order (the older
// platform's form).
extern bool gOldDocOtherByteOrder;

// A run list is byte pairs {count, width} ended by a count of 0: count items
// of width bytes each have their bytes reversed, one after another; a width
// of 1 skips count bytes. Runs stop at the end of the record.
void OldDocApplyRuns(const uint8_t* runs, std::span<uint8_t> record);
// OldDocApplyRuns only while the document has the other byte order.
void OldDocSwapRecord(const uint8_t* runs, std::span<uint8_t> record);
