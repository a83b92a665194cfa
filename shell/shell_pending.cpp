// Stand-ins for entries of modules not built yet, each answering as it would
// while its state is empty. Each is replaced when its module lands:
// - the platform bitmap calls: nothing on Qt makes a platform bitmap yet
//   (pictures arrive as packed DIBs), so the conversion has no caller.
#include <span>

#include "core/geometry/dib.h"

// Bitmaps cannot be read yet.
static constexpr uint32_t kNoBitmapError = 87;

uint32_t PlatBitmapDescribe(const PlatBitmap*, BitmapDesc* desc)
{
    *desc = {};
    return kNoBitmapError;
}

uint32_t PlatBitmapGetDibBits(const PlatBitmap*, const PlatPalette*, int32_t, uint8_t*, std::span<uint8_t>)
{
    return kNoBitmapError;
}
