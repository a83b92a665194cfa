// Layout of packed DIBs, and the two helpers that turn a platform bitmap into
// one. Sizes are worked out in 64 bits and compared with the block before any
// of them becomes a pointer.
#include "core/geometry/dib.h"

#include <cstdlib>
#include <iterator>

#include "core/geometry/picture_records.h"

namespace {

// Checks the header of a packed DIB held in memory and works out where its pixels start and how
// many bytes they take. The leading size word selects the core or the info reader, which copies
// the raw fields into a DibInfo. DibAsBitmapInfo then tests those fields against each other and
// against the block, and fills in the offset and image size last. The pixel lookup relies on that
// check, while the bitmap conversion turns exceptions into a status.
struct DibHeaderForm {
    uint32_t size;
    bool ownMasks;  // the colour masks are fields of the header itself
};

// A header size that is neither listed here nor the core size is refused. ownMasks decides whether
// bitfield masks take extra room between header and colour table.
constexpr DibHeaderForm kDibHeaderForms[] = {
    {.size = kDibInfoHeaderSize, .ownMasks = false},
    {.size = 52, .ownMasks = true},
    {.size = 56, .ownMasks = true},
    {.size = 64, .ownMasks = false},
    {.size = 108, .ownMasks = true},
    {.size = 124, .ownMasks = true},
};

constexpr uint16_t kDibCoreBitCounts[] = {1, 4, 8, 24};
constexpr uint16_t kDibInfoBitCounts[] = {1, 4, 8, 16, 24, 32};

template <size_t N>
constexpr bool OneOf(uint16_t value, const uint16_t (&set)[N])
{
    return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

// Height is signed in an info header: a negative value marks rows stored top-down.
int32_t GetI32(const uint8_t* p)
{
    return static_cast<int32_t>(StreamGetU32(p));
}

}  // namespace

// Fills the fields of a core header; false when one is out of range.
static bool ReadCoreHeader(std::span<const uint8_t> dib, DibInfo* info)
{
    *info = {.headerSize = kDibCoreHeaderSize,
             .biWidth = StreamGetU16(dib.data() + 4),
             .biHeight = StreamGetU16(dib.data() + 6),
             .biPlanes = StreamGetU16(dib.data() + 8),
             .biBitCount = StreamGetU16(dib.data() + 10),
             .compression = kDibRgb,
             .biSizeImage = 0,
             .colorCount = 0,
             .colorSize = 3,
             .bitsOffset = 0,
             .imageSize = 0};
    // A core header stores no colour count, so it follows from the bit count just read.
    info->colorCount = DibDefaultColors(info->biBitCount);
    return OneOf(info->biBitCount, kDibCoreBitCounts);
}

// Fills the fields of an info header; false when one is out of range. masks
// receives the size of the colour masks after the header.
static bool ReadInfoHeader(std::span<const uint8_t> dib, const DibHeaderForm& form, DibInfo* info, uint32_t* masks)
{
    // The fields are read at fixed offsets without a bounds check; the caller has already made
    // sure that the block holds the whole header.
    const uint8_t* p = dib.data();
    *info = {.headerSize = form.size,
             .biWidth = GetI32(p + kDibFieldWidth),
             .biHeight = GetI32(p + kDibFieldHeight),
             .biPlanes = StreamGetU16(p + kDibFieldPlanes),
             .biBitCount = StreamGetU16(p + kDibFieldBitCount),
             .compression = StreamGetU32(p + kDibFieldCompression),
             .biSizeImage = StreamGetU32(p + kDibFieldSizeImage),
             .colorCount = StreamGetU32(p + kDibFieldClrUsed),
             .colorSize = 4,
             .bitsOffset = 0,
             .imageSize = 0};
    // A stored count of 0 stands for the default number of colours at this bit depth.
    if (info->colorCount == 0)
        info->colorCount = DibDefaultColors(info->biBitCount);
    *masks = info->compression == kDibBitfields && !form.ownMasks ? kDibMaskSize : 0;
    return OneOf(info->biBitCount, kDibInfoBitCounts) && info->compression <= kDibBitfields;
}

static const DibHeaderForm* FindHeaderForm(uint32_t size)
{
    for (const DibHeaderForm& form : kDibHeaderForms)
        if (form.size == size)
            return &form;
    // The core size also ends up here, so the caller has to tell it apart from an unknown size.
    return nullptr;
}

StatusCode DibAsBitmapInfo(std::span<const uint8_t> dib, DibInfo* info)
{
    // The size word itself takes four bytes, so a shorter block cannot even be classified.
    if (dib.size() < 4)
        return kStatusMalformed;
    uint32_t headerSize = StreamGetU32(dib.data());
    const DibHeaderForm* form = FindHeaderForm(headerSize);
    if ((!form && headerSize != kDibCoreHeaderSize) || dib.size() < headerSize)
        return kStatusMalformed;
    uint32_t masks = 0;
    bool known = form ? ReadInfoHeader(dib, *form, info, &masks) : ReadCoreHeader(dib, info);
    int64_t width = info->biWidth;
    // Widened before taking the absolute value, because the lowest 32-bit height has no positive
    // 32-bit counterpart. The product of two such sizes still fits in 64 bits.
    int64_t height = std::llabs(int64_t{info->biHeight});
    if (!known || info->biPlanes != 1 || width <= 0 || height == 0 || width * height > kDibMaxPixels)
        return kStatusMalformed;

    bool compressed = info->compression == kDibRle8 || info->compression == kDibRle4;
    // A 40-byte header without masks and with 256 four-byte colours puts the pixels at 40 + 0 +
    // 1024 = 1064.
    uint64_t bitsOffset = uint64_t{headerSize} + masks + uint64_t{info->colorCount} * info->colorSize;
    uint64_t image =
        compressed ? info->biSizeImage : static_cast<uint64_t>(DibRowBytes(width, info->biBitCount) * height);
    // Run-length data has no fixed row size, so its stated size is the only measure and may not be
    // 0. For other images the stated size may differ from the computed one, and the block must
    // have room for either.
    uint64_t stated = uint64_t{info->biSizeImage};
    // Capping the limit at UINT32_MAX keeps the two narrowing casts below lossless.
    uint64_t limit = std::min<uint64_t>(dib.size(), UINT32_MAX);
    if ((compressed && image == 0) || bitsOffset + image > limit || bitsOffset + stated > limit)
        return kStatusMalformed;
    info->bitsOffset = static_cast<uint32_t>(bitsOffset);
    info->imageSize = static_cast<uint32_t>(image);
    return kStatusOk;
}

const uint8_t* DibBitsOf(std::span<const uint8_t> dib)
{
    DibInfo info;
    if (DibAsBitmapInfo(dib, &info))
        return nullptr;
    // Points into the caller's block, so it is valid only as long as those bytes are.
    return dib.data() + info.bitsOffset;
}

StatusCode PlatDibFromBitmap(OwnedBlock* dib, const PlatBitmap* bitmap, uint32_t* bitsOffset)
{
    *dib = {};
    // The result is assigned only on success, so after a failure the caller finds an empty block.
    try {
        *dib = DibFromBitmap(bitmap, nullptr, bitsOffset);
        return kStatusOk;
    } catch (...) {
        return PictureExceptionStatus(kStatusInternal);
    }
}
