/*
 * Packs a section's version values and notice texts into one record, and on reading turns such a
 * record into a verdict on the whole section. Reading checks the body and locates the texts before
 * anything is decided, compares the stated levels with this reader's table and copies out the text
 * for the situation met. The stream position follows the verdict: an accepted section is left at
 * its first record, while a skipped or refused one is read through its end record.
 */
#include "core/files/version_records.h"

#include <algorithm>
#include <cstring>

#include "core/base/file_util.h"
#include "core/base/memory.h"
#include "core/base/record_transfer.h"

inline constexpr uint32_t kVersionFixedSize = 16;

static uint16_t TextLength(const char* text)
{
    return text ? static_cast<uint16_t>(std::min<size_t>(std::strlen(text), kVersionTextMax)) : 0;
}

// The counted text {u16 length, characters, NUL} padded to even; its size.
static uint32_t PutCountedText(uint8_t* at, const char* text)
{
    return static_cast<uint32_t>(PutPString(at, text ? text : "", TextLength(text)));
}

StatusCode DocWriteVersionRecord(StreamHandle stream, const DocVersionSpec& spec)
{
    uint32_t size = kVersionFixedSize;
    // The null target makes this pass measure only. Three empty texts take 4 bytes each (count,
    // NUL, pad), so the body is 16 + 12 = 28 bytes.
    for (const char* text : spec.texts)
        size += PutCountedText(nullptr, text);
    // Zeroing supplies the two u16 at offsets 12 to 15, which the loop below does not reach.
    auto* body = static_cast<uint8_t*>(MemAlloc(size, kMemZero));
    if (!body)
        return kStatusNoMemory;
    const int32_t words[6] = {spec.type, spec.writerLevel, spec.minimumLevel,
                              spec.actions[0], spec.actions[1], spec.actions[2]};
    for (int i = 0; i < 6; ++i)
        StreamPutU16(body + 2 * i, static_cast<uint16_t>(words[i]));
    uint8_t* at = body + kVersionFixedSize;
    for (const char* text : spec.texts)
        at += PutCountedText(at, text);
    StatusCode status = StreamWriteRecord(stream, size, kRecordVersion, body);
    MemFree(body);
    return status;
}

// Finds the three texts by their NULs; false when one runs past the body.
static bool FindTexts(const uint8_t* body, uint32_t length, const uint8_t* texts[3], uint32_t lengths[3])
{
    const uint8_t* end = body + length;
    const uint8_t* entry = body + kVersionFixedSize;
    for (int i = 0; i < 3; ++i) {
        // An entry needs at least its count and a NUL, 3 bytes; a null entry means there was no
        // step to a next text.
        if (!entry || end - entry < 3)
            return false;
        const void* nul = std::memchr(entry + 2, 0, static_cast<size_t>(end - entry - 2));
        if (!nul)
            return false;
        texts[i] = entry + 2;
        lengths[i] = std::min<uint32_t>(static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - texts[i]),
                                        kVersionTextMax);
        entry = TransferNextPaddedString(entry, end);
    }
    return true;
}

struct VersionDecision {
    int32_t action;
    StatusCode status;
    int32_t text;  // 0..2, or -1 for none
};

static VersionDecision Decide(const uint8_t* body)
{
    const int32_t type = StreamGetU16(body);
    const int32_t writer = StreamGetU16(body + 2);
    const int32_t minimum = StreamGetU16(body + 4);
    // The range test comes first because the type is read from the stream; a type outside the
    // table is treated like one with level 0.
    const int32_t level = type < kSectionTypeCount ? kDocReaderLevels[type] : 0;
    VersionDecision d{.action = kActionNone, .status = kStatusOk, .text = -1};
    // The first situation that applies wins. Type 1 with minimum 5 against level 4 takes the
    // action at offset 8 and is skipped; with minimum 4 and writer 5 it is read, under the action
    // at offset 10.
    if (level == 0)
        d = {.action = StreamGetU16(body + 6), .status = kStatusSectionSkipped, .text = 0};
    else if (minimum > level)
        d = {.action = StreamGetU16(body + 8), .status = kStatusSectionSkipped, .text = 1};
    else if (writer > level)
        d = {.action = StreamGetU16(body + 10), .status = kStatusOk, .text = 2};
    // An action number this reader does not know counts as a refusal: 9 becomes 1.
    if (d.action > kActionQuiet)
        d.action = kActionRefuse;
    // A refusal overrides the status of a section whose level would have allowed reading.
    if (d.action == kActionRefuse || (d.text == 1 && type == kSectionEmpty))
        d.status = kStatusOtherVersion;
    return d;
}

static StatusCode CopyText(const uint8_t* text, uint32_t length, char** noticeText)
{
    auto* copy = static_cast<char*>(MemAlloc(length + 1, 0));
    if (!copy)
        return kStatusNoMemory;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    *noticeText = copy;
    return kStatusOk;
}

// Reads and drops records through the next 903; a read failure replaces the status.
static StatusCode SkipToSectionEnd(StreamHandle stream, StatusCode status)
{
    for (;;) {
        uint32_t id = 0;
        const uint8_t* body = nullptr;
        if (StatusCode read = StreamReadRecord(stream, &id, nullptr, &body); StatusIsFailure(read))
            return read;
        if (id == kRecordSectionEnd)
            return status;
    }
}

StatusCode DocReadVersionRecord(StreamHandle stream, int32_t* sectionType, int32_t* action, DocSectionInfo* info,
                                char** noticeText)
{
    *action = kActionNone;
    uint32_t id = 0;
    uint32_t length = 0;
    const uint8_t* body = nullptr;
    StatusCode read = StreamReadRecord(stream, &id, &length, &body);
    // A stream that ends here counts as a skipped section; *sectionType and *info keep the
    // caller's values.
    if (read == kStatusEndOfData) {
        *action = kActionOpenAsCopy;
        return kStatusSectionSkipped;
    }
    if (StatusIsFailure(read))
        return read;
    const uint8_t* texts[3] = {};
    uint32_t lengths[3] = {};
    if (id != kRecordVersion || !body || length < kVersionFixedSize || !FindTexts(body, length, texts, lengths))
        return kStatusMalformed;
    *sectionType = StreamGetU16(body);
    const VersionDecision d = Decide(body);
    *action = d.action;
    StatusCode status = d.status;
    if (d.text >= 0 && d.action >= kActionRefuse && d.action <= kActionReadShowText && lengths[d.text] > 0) {
        // The texts point into the record's body, so the copy is made before any further record is
        // read.
        if (CopyText(texts[d.text], lengths[d.text], noticeText) != kStatusOk)
            return kStatusNoMemory;
    }
    if (status == kStatusOk) {
        *info = {.type = *sectionType, .writerLevel = StreamGetU16(body + 2)};
        return status;
    }
    return SkipToSectionEnd(stream, status);
}
