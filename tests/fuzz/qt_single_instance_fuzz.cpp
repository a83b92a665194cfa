// Reads fuzzed bytes as the running copy reads what a client sends on its
// socket. A request that reads must be exactly the request its paths make,
// and every path absolute and within the limits. The same bytes fed in
// pieces (split where a hash of them says, and one byte at a time) get the
// same verdict at the close as the bytes read whole, and a reader that once
// found them bad never takes them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/open_request.h"

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// The verdict at the close after feeding the bytes in pieces whose lengths
// come from next (at least 1 each).
template <typename Next>
OpenRequestParse FeedInPieces(QByteArrayView bytes, Next next, QStringList* paths)
{
    OpenRequestReader reader;
    bool bad = false;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = std::min(next(), bytes.size() - at);
        const OpenRequestParse verdict = OpenRequestFeed(&reader, bytes.sliced(at, length));
        Check(!bad || verdict == OpenRequestParse::kBad);
        bad = verdict == OpenRequestParse::kBad;
        at += length;
    }
    const OpenRequestParse verdict = OpenRequestFinish(reader, paths);
    Check(!bad || verdict == OpenRequestParse::kBad);
    return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList paths;
    const OpenRequestParse whole = ParseOpenRequest(bytes, &paths);
    if (whole != OpenRequestParse::kComplete) {
        Check(paths.isEmpty());
    } else {
        Check(paths.size() <= static_cast<qsizetype>(kOpenRequestMaxFiles));
        for (const QString& path : paths)
            Check(path.startsWith('/') && path.toUtf8().size() <= static_cast<qsizetype>(kOpenRequestMaxPathBytes));
        Check(MakeOpenRequest(paths) == bytes);
    }

    // At the close only a whole request counts.
    const OpenRequestParse expected = whole == OpenRequestParse::kComplete ? whole : OpenRequestParse::kBad;
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    // Short pieces, longer ones for long inputs.
    const uint32_t longest = std::max<uint32_t>(16, static_cast<uint32_t>(size / 64));
    QStringList split;
    Check(FeedInPieces(bytes, [&hash, longest] { return qsizetype{(hash = hash * 1103515245u + 12345u) % longest} + 1; },
                       &split) == expected);
    Check(split == paths);
    if (size <= 4096) {
        QStringList single;
        Check(FeedInPieces(bytes, [] { return qsizetype{1}; }, &single) == expected);
        Check(single == paths);
    }
    return 0;
}
