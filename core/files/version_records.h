// Version records: record 902, which opens every section of a document file.
// The writer states the section's type, its own level, the lowest reader level
// that may read it, what an older reader must do in three situations and the
// text it must show; the reader decides from those values and its level table,
// so a newer writer steers how this reader treats sections it cannot know.
//
// Body: six u16 (type, writer level, minimum reader level, action if the type
// is unknown, if the reader is below the minimum, if it is below the writer),
// two u16 zeros, then three counted texts {u16 n, n characters, NUL, padded to
// even}. The reader finds each text's end by its NUL, never by the count.
#pragma once

#include <cstdint>

#include "core/base/status.h"
#include "core/base/stream.h"

inline constexpr uint32_t kRecordVersion = 902;
inline constexpr uint32_t kRecordSectionEnd = 903;
inline constexpr int32_t kSectionTypeCount = 5;
inline constexpr int32_t kVersionTextMax = 255;

enum : int32_t {
    kSectionEmpty = 0,
    kSectionPage = 1,
    kSectionTool = 2,
    kSectionMenus = 3,
    kSectionReserved = 4,
};

enum : int32_t {
    kActionNone = 0,
    kActionRefuse = 1,
    kActionReadAsCopy = 2,  // a page also loses its name
    kActionOpenAsCopy = 3,
    kActionReadShowText = 4,
    kActionQuiet = 5,
};

inline constexpr StatusCode kStatusSectionSkipped = 11;
inline constexpr StatusCode kStatusOtherVersion = 34;

// This reader's level by section type (0: the type is unknown), which also
// gives the writer levels it writes, and the minimum reader levels it writes.
inline constexpr int32_t kDocReaderLevels[kSectionTypeCount] = {4, 4, 4, 1, 0};
inline constexpr int32_t kDocMinimumLevels[kSectionTypeCount] = {4, 4, 4, 1, 0};

struct DocVersionSpec {
    int32_t type;
    int32_t writerLevel;
    int32_t minimumLevel;
    int32_t actions[3];     // unknown type, below minimum, below writer
    const char* texts[3];   // null or empty for none; cut to 255 characters
};

struct DocSectionInfo {
    int32_t type;
    int32_t writerLevel;
};

// 100 when the body cannot be allocated.
StatusCode DocWriteVersionRecord(StreamHandle stream, const DocVersionSpec& spec);
// Reads record 902 and decides. 0: the section's records follow and *info is
// set. 11 (skip) or 34 (refuse): the section's records up to and including its
// 903 have been read. 35 for a malformed record. *noticeText receives a new
// copy of the situation's text (the caller frees it) when the action is 1 to 4
// and the text is not empty; otherwise it is left untouched.
StatusCode DocReadVersionRecord(StreamHandle stream, int32_t* sectionType, int32_t* action, DocSectionInfo* info,
                                char** noticeText);
