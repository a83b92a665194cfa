// Previous-generation documents. Stands in for their reader: no such document
// is recognised yet. The byte-order conversion of their records is here.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/base/stream.h"

struct Sketch;
struct LongOperation;

inline constexpr StatusCode kStatusNotADocument = 33;

// Reads a previous-generation document into the sketch; 33 until the reader exists.
StatusCode OldDocRead(StreamHandle stream, Sketch* sketch, LongOperation* progress);

// Set while the document being read has the other byte order (the older
// platform's form).
extern bool gOldDocOtherByteOrder;

// A run list is byte pairs {count, width} ended by a count of 0: count items
// of width bytes each have their bytes reversed, one after another; a width
// of 1 skips count bytes. Runs stop at the end of the record.
void OldDocApplyRuns(const uint8_t* runs, std::span<uint8_t> record);
// OldDocApplyRuns only while the document has the other byte order.
void OldDocSwapRecord(const uint8_t* runs, std::span<uint8_t> record);
