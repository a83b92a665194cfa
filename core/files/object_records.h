// Object records of the document file. Stands in for the document code: the
// conversion of transformation parameter blocks by their stored word counts
// belongs to it, and until it is in the tree such a block cannot be converted.
#pragma once

#include <cstdint>

#include "core/base/status.h"

struct TransferContext;

// 101 while the document code is missing.
StatusCode ObjFileTransferParams(TransferContext* context, int32_t transformation);
