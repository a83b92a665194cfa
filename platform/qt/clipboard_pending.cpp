// The main frame's clipboard blocks and the colour chooser until the frame
// has them: nothing is put or found there and no colour is chosen. What the
// callers hand over is freed, as the real services do.
#include "core/base/memory.h"
#include "core/model/clipboard_platform.h"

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
