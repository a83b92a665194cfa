/*
 * Writes and reads the message that asks a running copy to open files. ParseOpenRequest is the one
 * judge of the bytes: OpenRequestFeed runs it over everything received so far for an interim
 * verdict, and OpenRequestFinish runs it again once the sender is done, when an unfinished message
 * counts as bad. MakeOpenRequest writes the same layout and applies the same path check, so it
 * does not build a request the reader would refuse.
 */
#include "shell/open_request.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::array<char, 4> kMagic = {'P', 'M', 'O', 'P'};

// The caller makes sure four bytes are there. Going from the last byte down, 2C 01 00 00 gives
// 0x12C, or 300; the uint8_t cast stops bytes above 7F from being sign-extended.
uint32_t ReadU32(QByteArrayView data, qsizetype at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(data[at + i]);
    return value;
}

void AppendU32(QByteArray* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out->append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A path as the request may carry it; null when it may not.
QString DecodePath(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.front() != '/' || bytes.contains('\0'))
        return {};
    // Stateless makes a sequence cut off at the end an error, where a stateful decoder would wait
    // for the rest.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString path = decoder(bytes);
    return decoder.hasError() ? QString() : path;
}

}  // namespace

OpenRequestParse ParseOpenRequest(QByteArrayView data, QStringList* paths)
{
    paths->clear();
    // Only the bytes present are compared, so "PM" is still a possible start while "PX" is refused
    // at once.
    const qsizetype magicBytes = std::min<qsizetype>(data.size(), kMagic.size());
    if (magicBytes > 0 && std::memcmp(data.data(), kMagic.data(), static_cast<size_t>(magicBytes)) != 0)
        return OpenRequestParse::kBad;
    if (data.size() > kOpenRequestMaxBytes)
        return OpenRequestParse::kBad;
    if (data.size() < 8)
        return OpenRequestParse::kIncomplete;
    const uint32_t count = ReadU32(data, 4);
    if (count > kOpenRequestMaxFiles)
        return OpenRequestParse::kBad;
    qsizetype at = 8;
    // Paths gather here first, so *paths stays empty unless the whole message is good.
    QStringList found;
    for (uint32_t i = 0; i < count; ++i) {
        if (data.size() - at < 4)
            return OpenRequestParse::kIncomplete;
        const uint32_t length = ReadU32(data, at);
        at += 4;
        // The length is judged before its bytes are awaited; an oversized one is refused without
        // waiting for more.
        if (length == 0 || length > kOpenRequestMaxPathBytes)
            return OpenRequestParse::kBad;
        // Comparing with what remains, not adding to the position, keeps the test free of
        // overflow.
        if (data.size() - at < static_cast<qsizetype>(length))
            return OpenRequestParse::kIncomplete;
        const QString path = DecodePath(data.sliced(at, length));
        if (path.isNull())
            return OpenRequestParse::kBad;
        found.append(path);
        at += length;
    }
    if (at != data.size())
        return OpenRequestParse::kBad;
    *paths = std::move(found);
    return OpenRequestParse::kComplete;
}

QByteArray MakeOpenRequest(const QStringList& paths)
{
    if (paths.size() > static_cast<qsizetype>(kOpenRequestMaxFiles))
        return {};
    QByteArray out(kMagic.data(), kMagic.size());
    AppendU32(&out, static_cast<uint32_t>(paths.size()));
    for (const QString& path : paths) {
        const QByteArray bytes = path.toUtf8();
        if (DecodePath(bytes).isNull() || bytes.size() > static_cast<qsizetype>(kOpenRequestMaxPathBytes))
            return {};
        AppendU32(&out, static_cast<uint32_t>(bytes.size()));
        out.append(bytes);
    }
    return out;
}

OpenRequestParse OpenRequestFeed(OpenRequestReader* reader, QByteArrayView chunk)
{
    if (reader->bad)
        return OpenRequestParse::kBad;
    // Never more than one byte past the longest request, however much is sent.
    const qsizetype room = kOpenRequestMaxBytes + 1 - reader->received.size();
    // One byte over the limit is enough for the parser to refuse the message by size. The bad flag
    // then stops later calls above, so room is at least 1 here.
    reader->received.append(chunk.first(std::min(chunk.size(), room)));
    QStringList paths;
    const OpenRequestParse verdict = ParseOpenRequest(reader->received, &paths);
    reader->bad = verdict == OpenRequestParse::kBad;
    return verdict;
}

OpenRequestParse OpenRequestFinish(const OpenRequestReader& reader, QStringList* paths)
{
    paths->clear();
    if (reader.bad)
        return OpenRequestParse::kBad;
    const OpenRequestParse verdict = ParseOpenRequest(reader.received, paths);
    return verdict == OpenRequestParse::kComplete ? verdict : OpenRequestParse::kBad;
}
