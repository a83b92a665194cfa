#include "core/files/old_document.h"

StatusCode OldDocRead(StreamHandle, Sketch*, LongOperation*)
{
    return kStatusNotADocument;
}
