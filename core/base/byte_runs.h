// Byte-order conversion of fixed-layout records by run lists, as the readers
// of previous-generation documents and of the records those documents embed
// use it.
#pragma once

#include <cstdint>
#include <span>

// Set while the document being read has the other byte order (the older
// platform's form).
extern bool gOldDocOtherByteOrder;

// A run list is byte pairs {count, width} ended by a count of 0: count items
// of width bytes each have their bytes reversed, one after another; a width
// of 1 skips count bytes. Runs stop at the end of the record.
void OldDocApplyRuns(const uint8_t* runs, std::span<uint8_t> record);
// OldDocApplyRuns only while the document has the other byte order.
void OldDocSwapRecord(const uint8_t* runs, std::span<uint8_t> record);
