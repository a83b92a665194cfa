// Reads fuzzed bytes as the running copy reads what a client sends on its
// socket. A request that reads must be exactly the request its paths make,
// and every path absolute and within the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/open_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList paths;
    if (ParseOpenRequest(bytes, &paths) != OpenRequestParse::kComplete)
        return paths.isEmpty() ? 0 : (std::abort(), 0);
    if (paths.size() > static_cast<qsizetype>(kOpenRequestMaxFiles))
        std::abort();
    for (const QString& path : paths)
        if (!path.startsWith('/') || path.toUtf8().size() > static_cast<qsizetype>(kOpenRequestMaxPathBytes))
            std::abort();
    if (MakeOpenRequest(paths) != bytes)
        std::abort();
    return 0;
}
