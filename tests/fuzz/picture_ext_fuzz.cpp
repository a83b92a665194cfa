// Reads fuzzed bytes as what a document gives a picture. The first byte picks
// the reader: even, the extension record of the four sizes, which must come
// back unchanged in their low 16 bits when written again; odd, a stream of
// picture records read into a picture without an image, whose image must then
// have a size that fits the bounds, and write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/geometry/picture.h"
#include "core/model/object.h"

static void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

struct PictureRecord {
    SketchObject object;
    PictureClassData data;
};

static TransferSide Side(TransferMode mode, uint8_t* bytes, size_t size)
{
    TransferSide side{};
    side.mode = mode;
    side.cursor = bytes;
    side.length = static_cast<uint32_t>(size);
    side.version = 2;
    side.option = 3;
    return side;
}

static void ReadExtension(std::vector<uint8_t>& bytes)
{
    uint8_t image[8] = {};
    TransferContext in{.operation = kTransferMove, .advance = false,
                       .source = Side(kTransferStored, bytes.data(), bytes.size()),
                       .destination = Side(kTransferImage, image, sizeof image), .codes = nullptr};
    const StatusCode status = PictureExtTransfer(&in);
    Check(bytes.size() >= kPictureExtStoredSize ? status <= kStatusLong : status == kStatusMalformed);
    if (StatusIsFailure(status))
        return;
    PictureRecord record{};
    PictureOnCreate(&record.object, image);
    uint8_t back[kPictureExtStoredSize] = {};
    TransferContext out{.operation = kTransferMove, .advance = false, .source = {},
                        .destination = Side(kTransferStored, back, sizeof back), .codes = nullptr};
    out.source.mode = kTransferObject;
    out.source.addressing = kTransferObjectRecord;
    out.source.base = reinterpret_cast<uint8_t*>(&record.object);
    Check(PictureExtTransfer(&out) == kStatusOk);
    for (size_t i = 0; i < 4; ++i)
        Check(std::memcmp(back + 4 * i, bytes.data() + 4 * i, 2) == 0);
}

// Reads records until the data ends or one fails; the status of the last.
static StatusCode ReadAll(StreamHandle stream, PictureRecord* record)
{
    StatusCode status = kStatusOk;
    for (int32_t i = 0; i < 64 && !StatusIsFailure(status); ++i)
        status = RenderReadPicture(stream, &record->object);
    return status;
}

static void ReadRecords(const std::vector<uint8_t>& bytes)
{
    StreamHandle stream = 0;
    if (StreamOpenMemoryCopy(bytes.data(), bytes.size(), &stream) != kStatusOk)
        return;
    PictureRecord record{};
    ReadAll(stream, &record);
    StreamClose(stream, nullptr);
    StreamFreeMemory(stream);
    int32_t width = 0;
    int32_t height = 0;
    const PictureImage& image = record.data.image;
    if (PictureImageSize(image, &width, &height))
        Check(width >= 0 && height >= 0);
    if (image.metafile || image.bitmap) {
        PictureRecord copy{};
        PictureCopyImage(&copy.object, &record.object);
        Check((copy.data.image.metafile != nullptr) == (image.metafile != nullptr));
        if (image.metafile)
            Check(copy.data.image.metafileBytes == image.metafileBytes &&
                  std::memcmp(copy.data.image.metafile, image.metafile, image.metafileBytes) == 0);
        FreePicture(&copy.data.image);
    }
    FreePicture(&record.data.image);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !StreamInit())
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1)
        ReadRecords(bytes);
    else
        ReadExtension(bytes);
    StreamShutdown();
    return 0;
}
