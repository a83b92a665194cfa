// The text editor's clipboard blocks and the colour chooser of the recording
// clipboard fake (fake_clipboard.h); the platform tests link the real ones.
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "core/base/memory.h"
#include "core/model/clipboard_platform.h"
#include "fake_clipboard.h"

// Keeps a copy of a block handed over and frees the block. A null block gives no value, which a
// test can tell from an empty string.
static std::optional<std::string> Taken(char* block, int32_t bytes)
{
    std::optional<std::string> kept;
    if (block)
        kept.emplace(block, static_cast<size_t>(bytes));
    MemFree(block);
    return kept;
}

bool ClipPutSketchBlock(char* sketchData, int32_t sketchBytes, char* text, int32_t textBytes)
{
    ++gFakeClipboard.sketchPuts;
    gFakeClipboard.putSketch = Taken(sketchData, sketchBytes);
    gFakeClipboard.putText = Taken(text, textBytes);
    return true;
}

// Gives the caller a MemAlloc copy with a terminator that bytes leaves out: a stored "abc" takes
// four bytes and reports 3. An unknown kind or an unset block leaves null and 0.
StatusCode ClipGetBlock(int32_t kind, char** block, int32_t* bytes)
{
    *block = nullptr;
    *bytes = 0;
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(gFakeClipboard.blocks)) || !gFakeClipboard.blocks[kind])
        return kStatusInternal;
    const std::string& stored = *gFakeClipboard.blocks[kind];
    *block = static_cast<char*>(MemAlloc(stored.size() + 1, 0));
    if (!*block)
        return kStatusNoMemory;
    std::memcpy(*block, stored.data(), stored.size());
    (*block)[stored.size()] = '\0';
    *bytes = static_cast<int32_t>(stored.size());
    return kStatusOk;
}

// Logs the starting colour before any answer overwrites it; on cancel the caller's colour stays as
// it was.
bool RunColorPicker(int32_t* color)
{
    ++gFakeClipboard.pickerCalls;
    gFakeClipboard.pickerStart = *color;
    if (!gFakeClipboard.pickerAnswer)
        return false;
    *color = *gFakeClipboard.pickerAnswer;
    return true;
}
