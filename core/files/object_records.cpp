#include "core/files/object_records.h"

StatusCode ObjFileTransferParams(TransferContext*, int32_t)
{
    return kStatusInternal;
}
