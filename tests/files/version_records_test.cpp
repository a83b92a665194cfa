/*
 * Writes small sections to a memory stream with DocWriteVersionRecord and checks what
 * DocReadVersionRecord decides about them. The writer's side is tested through the length of the
 * stored record, the reader's through its status, the action and text it hands back, and the place
 * where it leaves the stream. Damaged records are built by hand, since the writer is not asked to
 * produce them. The tests share one stream handle in the fixture, which has to be freed and zeroed
 * before the next case opens another.
 */
#include "core/files/version_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core_fixture.h"

namespace {

// Owns the stream of the running case. A test that stops early on a failed assertion still has its
// stream freed by TearDown.
class VersionRecordTest : public CoreFixture {
protected:
    void TearDown() override { StreamFreeMemory(stream); }

    // A version record, then one record of the section, its 903 and a marker 777.
    void WriteSection(const DocVersionSpec& spec)
    {
        ASSERT_EQ(StreamOpenMemoryWrite(0, &stream), kStatusOk);
        ASSERT_EQ(DocWriteVersionRecord(stream, spec), kStatusOk);
        const uint8_t body[2] = {1, 2};
        // Record 5555 stands for the section's content. If it is next after a read, the reader
        // stopped right behind the version record; if 777 is next, it consumed the section and its
        // end record.
        StreamWriteRecord(stream, sizeof body, 5555, body);
        StreamWriteRecord(stream, 0, kRecordSectionEnd, nullptr);
        StreamWriteRecord(stream, 0, 777, nullptr);
        StreamClose(stream, nullptr);
        // The three record writes above are not checked one by one, so the status is asserted once
        // here, before a test reads anything back.
        ASSERT_EQ(StreamGetStatus(stream), kStatusOk);
        StreamSeek(stream, 0, 0);
    }

    StreamHandle stream = 0;
};

TEST_F(VersionRecordTest, CountedTextsTakeTheirPaddedLengths)
{
    struct Case {
        const char* texts[3];
        uint32_t length;
    };
    // The sizes fit 16 fixed bytes plus, for each text, 2 bytes, its characters and a NUL, rounded
    // up to an even number. "ab" gives 2 + 2 + 1 = 5, padded to 6, so 16 + 6 + 4 + 4 = 30. A null
    // text takes the same 4 bytes as an empty one.
    const Case cases[] = {
        {{"", "", ""}, 28},      // 16 + 4 + 4 + 4
        {{"a", "", ""}, 28},     // one character: 4 bytes
        {{"ab", "", ""}, 30},    // two characters: 6 bytes
        {{"abc", "de", nullptr}, 16 + 6 + 6 + 4},
    };
    for (const Case& c : cases) {
        const DocVersionSpec spec = {.type = 1, .writerLevel = 4, .minimumLevel = 4, .actions = {1, 1, 2},
                                     .texts = {c.texts[0], c.texts[1], c.texts[2]}};
        WriteSection(spec);
        uint32_t length = 0;
        ASSERT_EQ(StreamReadRecordHeader(stream, nullptr, &length, nullptr), kStatusOk);
        EXPECT_EQ(length, c.length) << c.texts[0];
        StreamFreeMemory(stream);
        // Zeroing keeps TearDown from freeing the same handle again after the last case.
        stream = 0;
    }
}

struct DecisionCase {
    const char* what;
    int32_t type, writer, minimum;
    int32_t actions[3];
    // The status and action expected from the reader, as opposed to the actions above, which are
    // stored in the record. Action 0 means that none of the stored ones applied.
    StatusCode status;
    int32_t action;
    const char* text;  // null: none handed back
};

TEST_F(VersionRecordTest, ReaderDecidesFromItsLevelTable)
{
    // Actions and texts share their slots: 0 for an unknown type, 1 for a minimum above the
    // reader's level, 2 for a writer above it. With writer 5 and minimum 4, slot 2 gives action 2
    // and the section still opens; with both at 5, slot 1 wins. Action 3 skips a page but refuses
    // the empty section of type 0, and the unlisted action 9 comes back as 1.
    const DecisionCase cases[] = {
        {"own page", 1, 4, 4, {1, 1, 2}, kStatusOk, 0, nullptr},
        {"newer page writer", 1, 5, 4, {1, 1, 2}, kStatusOk, 2, "below writer"},
        {"page for level 5 readers, refused", 1, 5, 5, {1, 1, 2}, kStatusOtherVersion, 1, "below minimum"},
        {"page for level 5 readers, as copy", 1, 5, 5, {1, 3, 2}, kStatusSectionSkipped, 3, "below minimum"},
        {"empty section above this level", 0, 5, 5, {0, 3, 0}, kStatusOtherVersion, 3, "below minimum"},
        {"unknown type 7", 7, 1, 1, {3, 1, 1}, kStatusSectionSkipped, 3, "unknown"},
        {"reserved type 4 is unknown", 4, 1, 1, {5, 1, 1}, kStatusSectionSkipped, 5, nullptr},
        {"action 9 refuses", 7, 1, 1, {9, 1, 1}, kStatusOtherVersion, 1, "unknown"},
        {"own menus", 3, 1, 1, {4, 3, 4}, kStatusOk, 0, nullptr},
    };
    for (const DecisionCase& c : cases) {
        const DocVersionSpec spec = {.type = c.type, .writerLevel = c.writer, .minimumLevel = c.minimum,
                                     .actions = {c.actions[0], c.actions[1], c.actions[2]},
                                     .texts = {"unknown", "below minimum", "below writer"}};
        WriteSection(spec);
        // No case expects -1, so an output the reader fails to set shows up as a mismatch.
        int32_t type = -1;
        int32_t action = -1;
        DocSectionInfo info{};
        char* text = nullptr;
        EXPECT_EQ(DocReadVersionRecord(stream, &type, &action, &info, &text), c.status) << c.what;
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(action, c.action) << c.what;
        // Null becomes "(none)" on both sides, so the texts compare by content and a missing text
        // can be told from an empty one.
        EXPECT_EQ(text ? std::string(text) : "(none)", c.text ? c.text : "(none)") << c.what;
        // The text belongs to the caller, whatever status came with it.
        MemFree(text);
        // A skipped or refused section has been read through its 903.
        EXPECT_EQ(StreamPeekRecordId(stream), c.status == kStatusOk ? 5555u : 777u) << c.what;
        if (c.status == kStatusOk) {
            EXPECT_EQ(info.writerLevel, c.writer) << c.what;
        }
        StreamFreeMemory(stream);
        stream = 0;
    }
}

TEST_F(VersionRecordTest, DamagedRecordsAreMalformed)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        uint32_t id;
    };
    // 16 fixed bytes and three empty texts of 4 bytes make 28, a whole record. In the first case
    // only the id is wrong.
    std::vector<uint8_t> good(16, 0);
    good[0] = 1;
    good.insert(good.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<uint8_t> noNul = good;
    // Keeps the first two texts and 2 bytes of the third, 26 in all. The two letters bring it back
    // to 28 but take the place of the third text's terminator.
    noNul.resize(16 + 4 + 4 + 2);
    noNul.insert(noNul.end(), {'x', 'y'});
    const Case cases[] = {
        {"another id", good, 905},
        {"no body", {}, kRecordVersion},
        {"third text runs past the end", noNul, kRecordVersion},
        {"only the fixed part", std::vector<uint8_t>(16, 0), kRecordVersion},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(StreamOpenMemoryWrite(0, &stream), kStatusOk);
        StreamWriteRecord(stream, static_cast<uint32_t>(c.body.size()), c.id, c.body.data());
        StreamClose(stream, nullptr);
        StreamGetStatus(stream);
        StreamSeek(stream, 0, 0);
        int32_t type = 0;
        int32_t action = 0;
        DocSectionInfo info{};
        char* text = nullptr;
        EXPECT_EQ(DocReadVersionRecord(stream, &type, &action, &info, &text), kStatusMalformed) << c.what;
        EXPECT_EQ(text, nullptr);
        StreamFreeMemory(stream);
        stream = 0;
    }
    // The end of the data reads as a skipped section that opens as a copy.
    ASSERT_EQ(StreamOpenMemoryCopy(nullptr, 0, &stream), kStatusOk);
    int32_t type = 0;
    int32_t action = 0;
    DocSectionInfo info{};
    char* text = nullptr;
    EXPECT_EQ(DocReadVersionRecord(stream, &type, &action, &info, &text), kStatusSectionSkipped);
    EXPECT_EQ(action, kActionOpenAsCopy);
}

}  // namespace
