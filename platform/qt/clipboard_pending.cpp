// The clipboard and the colour chooser until the platform's clipboard exists:
// nothing is put or found there and no colour is chosen. What the callers hand
// over is freed, as the real services do.
#include "core/base/memory.h"
#include "core/model/clipboard_platform.h"

void PutClipboard(bool, IntRect*, SketchObject*, char* text, uint32_t, uint8_t* fragment, uint32_t,
                  uint8_t* scriptBody, uint32_t, const uint8_t*, uint32_t)
{
    MemFree(text);
    MemFree(fragment);
    MemFree(scriptBody);
}

uint8_t* GetClipboardScript(uint32_t* bodyBytes, uint8_t*, uint32_t)
{
    *bodyBytes = 0;
    return nullptr;
}

bool ClipPutSketchBlock(char* sketchData, int32_t, char* text, int32_t)
{
    MemFree(sketchData);
    MemFree(text);
    return false;
}

StatusCode ClipGetBlock(int32_t, char** block, int32_t* bytes)
{
    *block = nullptr;
    *bytes = 0;
    return kStatusInternal;
}

bool RunColorPicker(int32_t*)
{
    return false;
}
