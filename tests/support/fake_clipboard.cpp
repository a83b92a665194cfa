/*
 * Plays the platform clipboard against the shared gFakeClipboard record: puts are copied into its
 * log, and reads hand out fresh MemAlloc copies of what the test stored. The stored data therefore
 * survives a read and can be handed out again.
 */
#include "fake_clipboard.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "core/geometry/picture.h"
#include "core/model/clipboard_platform.h"
#include "core/data/startup.h"

// Takes over text, fragment and scriptBody and frees them; scriptHeader is only copied and stays
// the caller's.
void PutClipboard(bool makePicture, IntRect* rect, SketchObject* picture, char* text, uint32_t,
                  uint8_t* fragment, uint32_t, uint8_t* scriptBody, uint32_t scriptBytes,
                  const uint8_t* scriptHeader, uint32_t headerBytes)
{
    FakeClipPut put{.makePicture = makePicture, .rect = *rect, .picture = picture, .script = {}, .header = {}};
    if (scriptBody)
        put.script.assign(scriptBody, scriptBody + scriptBytes);
    if (scriptHeader)
        put.header.assign(scriptHeader, scriptHeader + headerBytes);
    gFakeClipboard.puts.push_back(put);
    MemFree(text);
    MemFree(fragment);
    MemFree(scriptBody);
}

uint8_t* GetClipboardScript(uint32_t* bodyBytes, uint8_t* header, uint32_t headerBytes)
{
    *bodyBytes = 0;
    const auto& stored = gFakeClipboard.scriptHeader;
    // A header of another size counts as no script, so the copy below exactly fills the caller's
    // buffer.
    if (!stored || stored->size() != headerBytes)
        return nullptr;
    const std::vector<uint8_t>& body = gFakeClipboard.scriptBody;
    auto* copy = static_cast<uint8_t*>(MemAlloc(body.size(), 0));
    if (!copy)
        return nullptr;
    std::memcpy(header, stored->data(), headerBytes);
    if (!body.empty())
        std::memcpy(copy, body.data(), body.size());
    *bodyBytes = static_cast<uint32_t>(body.size());
    return copy;
}

static bool CopyOut(const std::optional<std::vector<uint8_t>>& bytes, uint8_t** block, uint32_t* size)
{
    // Unset bytes are a success that leaves the outputs alone, while set but empty bytes still get
    // a one-byte block, so null there means the allocation failed.
    if (!bytes)
        return true;
    *block = static_cast<uint8_t*>(MemAlloc(std::max<size_t>(bytes->size(), 1), 0));
    if (!*block)
        return false;
    std::memcpy(*block, bytes->data(), bytes->size());
    *size = static_cast<uint32_t>(bytes->size());
    return true;
}

bool PastePicture(PictureImage* image)
{
    ++gFakeClipboard.pastes;
    *image = {};
    if (!gFakeClipboard.pictureBitmap && !gFakeClipboard.pictureMetafile)
        return false;
    if (CopyOut(gFakeClipboard.pictureBitmap, &image->bitmap, &image->bitmapBytes) &&
        CopyOut(gFakeClipboard.pictureMetafile, &image->metafile, &image->metafileBytes))
        return true;
    // The bitmap may already be copied when the metafile's allocation fails.
    FreePicture(image);
    return false;
}

void ScheduleToolFolderScan()
{
    ++gFakeClipboard.folderScans;
}
