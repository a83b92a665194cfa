// Reads fuzzed bytes as a preferences file over a default record, then derives,
// as loading does at start-up.
#include <cstddef>
#include <cstdint>

#include "core/base/stream.h"
#include "core/files/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!StreamInit())
        return 0;
    Preferences record;
    PrefSetDefaults(&record);
    StreamHandle stream = 0;
    if (StreamOpenMemoryCopy(data, size, &stream) == 0) {
        if (PrefReadStream(stream, &record) > 0)
            PrefDerive(&record);
        StreamClose(stream, nullptr);
    }
    SetCustomColors(nullptr);
    StreamShutdown();
    return 0;
}
