#include "core/files/document_file.h"

#include "core/interaction/commands.h"
#include "core/model/document.h"
#include "core/model/sketch.h"

inline constexpr int32_t kBucketModified = 4;

void SetDocumentModified(Document* document, int32_t flag)
{
    if (!document)
        return;
    document->modified = flag;
    if (document == gFrontDocument)
        CmdMarkDirty(kBucketModified);
}
