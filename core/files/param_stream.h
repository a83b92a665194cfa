// Parameter blocks in object record 2003. Each construction with a parameter
// block streams it through the function of its construction row; the rows of
// the fixed transformations convert their block part by part, so that
// distances travel with their unit and angles with their angle unit, and the
// handheld form (stored level 1) keeps only the values the rest is recomputed
// from. The stored side's version is the level of that stored form: the format
// level when writing, the section's writer level when reading.
#pragma once

#include <cstdint>

#include "core/base/record_transfer.h"
#include "core/base/status.h"

// Construction rows and kinds to the codes of stored records and back, from
// the file-code columns of the construction and kind tables. Codes that name
// nothing map to the tables' "unknown" values; rows and kinds out of range
// to -1.
extern const TransferCodeMaps kObjFileCodes;

// The parameter block of an object of the row, through the row's stream
// function. A row without one gives 9 when reading from the stored form, 10
// when writing to it and 101 between the two memory forms.
StatusCode ParamStreamTransfer(TransferContext* context, int32_t row);

// ObjFileTransferParams (object_records.h) handles the transformation rows.
// Its header word: above level 1 {u16 construction code, u16 0}; at level 1
// {i8 construction code, u8 byte count of the parts, u16 0}. A stored
// construction code that is unknown or names a row of another transformation
// gives 9.
