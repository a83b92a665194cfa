#include "shell/shell_pending.h"

#include <span>

#include "core/geometry/dib.h"
#include "core/model/document_host.h"
#include "core/model/host_calls.h"
#include "core/files/links.h"
#include "core/text/editor_platform.h"


// Nothing is pending to install since drags record their own undo steps.
void ShellInstallPendingItems() {}

// Bitmaps cannot be read yet.
static constexpr uint32_t kNoBitmapError = 87;

// ---- Platform and dialog entries of modules not built yet, each answering as
// it would while its state is empty: no bitmaps.

uint32_t PlatBitmapDescribe(const PlatBitmap*, BitmapDesc* desc)
{
    *desc = {};
    return kNoBitmapError;
}

uint32_t PlatBitmapGetDibBits(const PlatBitmap*, const PlatPalette*, int32_t, uint8_t*, std::span<uint8_t>)
{
    return kNoBitmapError;
}

// No help folder is known until the shell document's services exist.
char* GetHelpFolder()
{
    return nullptr;
}

