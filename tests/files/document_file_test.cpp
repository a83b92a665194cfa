/*
 * Writes documents to bytes or files, reads them back and compares the two, and checks the byte
 * layout and the status of damaged or foreign input. The fixture holds the source in document and
 * the result in read; tests fill the source, call Write, sometimes patch the bytes, and pass them
 * to BuilderRead. The patches rely on fixed offsets in the header and first section, so a change
 * of layout has to be followed here. A test that reads more than once frees read and sets it to
 * null in between, unless the previous read failed and left it null.
 */
#include "core/files/document_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/files/old_document.h"
#include "core/files/sketch_stream.h"
#include "core/files/version_records.h"
#include "core/geometry/point.h"
#include "core/model/tool_list.h"
#include "core/model/document.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/model/classes.h"
#include "core/model/sketch.h"
#include "core_fixture.h"
#include "doc_builder.h"
#include "every_row_sketch.h"
#include "fail_heap.h"
#include "fake_document_host.h"
#include "fake_platform.h"

namespace {

// Holds plain values instead of pointers or handles, so objects of two different sketches can be
// compared.
struct ObjectFacts {
    int32_t row;
    int32_t objClass;
    int32_t kind;
    int32_t color;
    std::vector<uint32_t> parents;  // positions in the list, 1-based
    // Filled for points only; other classes leave both coordinates at 0.
    double x;
    double y;
    bool selected;
};

// Overwrites the stamp of each object on the page with its list position, so a stamp set earlier
// for another purpose is lost.
std::vector<ObjectFacts> Facts(Sketch* page)
{
    // The handle lookups below take no page argument, so the scope supplies the one they work in.
    SketchScope scope(page);
    std::vector<ObjectFacts> facts;
    uint32_t position = 0;
    // This pass must finish before parents are looked up, since it gives them the numbers the
    // second pass reads. An object built on the first two objects of the list gets parents {1, 2}.
    for (SketchObject* o = page->firstObject; o; o = o->next)
        o->stamp = ++position;
    for (SketchObject* o = page->firstObject; o; o = o->next) {
        ObjectFacts f{.row = o->row, .objClass = o->objClass, .kind = o->kind, .color = o->color,
                      .parents = {}, .x = 0, .y = 0, .selected = SelIsSelected(o)};
        for (uint32_t h : ObjParentEntries(o))
            f.parents.push_back(ObjFromHandle(h)->stamp);
        if (o->objClass == kClassPoint) {
            f.x = PointData(o)->x;
            f.y = PointData(o)->y;
        }
        facts.push_back(f);
    }
    return facts;
}

// Pass false for colors when the format read back does not store them.
void ExpectSameFacts(Sketch* a, Sketch* b, bool colors = true)
{
    const std::vector<ObjectFacts> fa = Facts(a);
    const std::vector<ObjectFacts> fb = Facts(b);
    // Stops this helper before the loop would index past the shorter list; the calling test goes
    // on.
    ASSERT_EQ(fa.size(), fb.size());
    for (size_t i = 0; i < fa.size(); ++i) {
        EXPECT_EQ(fa[i].row, fb[i].row) << i;
        EXPECT_EQ(fa[i].objClass, fb[i].objClass) << i;
        EXPECT_EQ(fa[i].kind, fb[i].kind) << i;
        if (colors) {
            EXPECT_EQ(fa[i].color, fb[i].color) << i;
        }
        EXPECT_EQ(fa[i].parents, fb[i].parents) << i;
        EXPECT_DOUBLE_EQ(fa[i].x, fb[i].x) << i;
        EXPECT_DOUBLE_EQ(fa[i].y, fb[i].y) << i;
        EXPECT_EQ(fa[i].selected, fb[i].selected) << i;
    }
}

// Like the two helpers below, it does no bounds check, so the caller must know the bytes reach at
// + 2.
uint16_t U16(const std::vector<uint8_t>& bytes, size_t at)
{
    return StreamGetU16(bytes.data() + at);
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    return StreamGetU32(bytes.data() + at);
}

void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    StreamPutU16(bytes.data() + at, value);
}

// Offsets: magic 0, header record 4 (body 12), first version record 40.
constexpr size_t kHeaderBody = 12;
// A record is a 4-byte body length, a 4-byte id and then the body. After 4 bytes of magic and 8 of
// record header comes the 28-byte document header, which puts the first section at 40.
constexpr size_t kFirstSection = 4 + 8 + kDocHeaderSize;

// Owns both documents. Tests may swap the two pointers, because TearDown frees whatever they hold
// at the end.
class DocumentFileTest : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // The fakes keep counts between tests; without the reset the check on fitCalls would
        // depend on what ran earlier.
        FakePlatformReset();
        FakeDocumentHostReset();
        ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
    }

    void TearDown() override
    {
        FreeDocument(document);
        FreeDocument(read);
    }

    // Two pages (points with a selection, a midpoint chain), two tools.
    void FillRich()
    {
        BuilderPage(document, [](Sketch* page) {
            SkSetName(page, "First");
            SketchObject* a = BuilderPoint(10, 20);
            BuilderPoint(30.5, -40.25);
            SketchObject* c = BuilderPoint(1e6, 3);
            // Selected in the opposite order to the object list, so selection order and list order
            // differ.
            SelAdd(c);
            SelAdd(a);
            // The right and bottom edges stay 0 on purpose: reading sets the right edge from the
            // left one and the document's window width.
            page->window = {.left = -5, .top = 7, .right = 0, .bottom = 0};
        });
        BuilderPage(document, [](Sketch*) { BuilderMidpointChain(5); });
        ASSERT_TRUE(BuilderAddTool(document, BuilderTool(2, "Pair")));
        // A tool with an empty name, which reads back under a default name.
        ASSERT_TRUE(BuilderAddTool(document, BuilderTool(3, "")));
        document->windowWidth = 640;
        document->windowHeight = 480;
        // Leaves the second page current, so the stored index is 1 and differs from what a new
        // reader would start with.
        GoToPage(document, 1);
    }

    std::vector<uint8_t> Write(bool handheld = false, StatusCode expected = kStatusOk)
    {
        // Starts at a value no test expects, so a writer that never sets the status is noticed.
        StatusCode status = -1;
        std::vector<uint8_t> bytes = BuilderWrite(document, handheld, &status);
        EXPECT_EQ(status, expected);
        return bytes;
    }

    Document* document = nullptr;
    Document* read = nullptr;
};

TEST_F(DocumentFileTest, OnePageWritesMagicHeaderAndRefusingVersionRecord)
{
    BuilderPage(document, [](Sketch*) { BuilderPoints(3); });
    document->windowWidth = 300;
    document->windowHeight = 200;
    const std::vector<uint8_t> bytes = Write();
    // The word reads below have no bounds check. The last word of the version record ends at
    // kFirstSection + 26, which this covers.
    ASSERT_GT(bytes.size(), kFirstSection + 28);
    EXPECT_EQ(std::memcmp(bytes.data(), "VRK4", 4), 0);
    EXPECT_EQ(U32(bytes, 4), kDocHeaderSize);
    EXPECT_EQ(U32(bytes, 8), 900u);
    // level, pages, tools, menus, reserved, 0, tabs, minimum, current, width, height
    const uint16_t expected[] = {4, 1, 0, 0, 0, 0, 1, 4, 0, 300, 200, 0, 0, 0};
    // Word i is at 12 + 2 * i, so the width, word 9, is at byte 30. The 14 words fill the 28-byte
    // header exactly.
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(U16(bytes, kHeaderBody + 2 * i), expected[i]) << "word " << i;
    // Version record: page, levels 4 and 4, actions 1, 1, 2, empty first text.
    EXPECT_EQ(U32(bytes, kFirstSection + 4), kRecordVersion);
    const uint16_t version[] = {1, 4, 4, 1, 1, 2, 0, 0, 0};
    for (size_t i = 0; i < std::size(version); ++i)
        EXPECT_EQ(U16(bytes, kFirstSection + 8 + 2 * i), version[i]) << "word " << i;
    // The file ends with an empty record: its length 0 is 8 bytes from the end and its id 901 is 4
    // bytes from the end.
    EXPECT_EQ(U32(bytes, bytes.size() - 4), 901u);
    EXPECT_EQ(U32(bytes, bytes.size() - 8), 0u);
}

TEST_F(DocumentFileTest, RichDocumentReadsBackAndWritesAgainByteExact)
{
    FillRich();
    const std::vector<uint8_t> first = Write();
    // With more than one section the pages ask for a copy, not a refusal.
    EXPECT_EQ(U16(first, kFirstSection + 14), kActionOpenAsCopy);
    // Neither 0 nor 1, so the check below proves that the reader stored an answer.
    int32_t copy = -1;
    ASSERT_EQ(BuilderRead(first, &read, false, &copy), kStatusOk);
    EXPECT_EQ(copy, 0);
    ASSERT_EQ(DocPageCount(read), 2);
    EXPECT_EQ(CurrentPageIndex(read), 1);
    EXPECT_EQ(read->windowWidth, 640);
    EXPECT_EQ(read->windowHeight, 480);
    EXPECT_EQ(read->modified, 0);
    // One call for two pages: fitting happens once per document read, not once per page.
    EXPECT_EQ(gFakeDocumentHost.fitCalls, 1);
    for (int32_t i = 0; i < 2; ++i) {
        ExpectSameFacts(GetPage(document, i), GetPage(read, i));
        EXPECT_EQ(GetPage(read, i)->pageId, GetPage(document, i)->pageId);
        EXPECT_FALSE(UndoIsModified(GetPage(read, i)));
    }
    EXPECT_STREQ(GetPage(read, 0)->name, "First");
    EXPECT_EQ(GetPage(read, 0)->window.left, -5);
    // Gives 635, although the source page had 0 here.
    EXPECT_EQ(GetPage(read, 0)->window.right, -5 + 640);
    auto* tools = static_cast<ToolList*>(read->slots[kDocSlotTools].items);
    ASSERT_EQ(ToolListCount(tools), 2);
    char name[64];
    EXPECT_TRUE(ToolListGetName(tools, 0, name, sizeof name));
    EXPECT_STREQ(name, "Pair");
    EXPECT_TRUE(ToolListGetName(tools, 1, name, sizeof name));
    EXPECT_STREQ(name, "Construction");
    Sketch* tool = tools->entries[1].tool;
    ASSERT_EQ(tool->givenCount, 3);
    EXPECT_EQ(tool->toolObjectCount, 4);
    // The tool must point to the list it was read into, not to the one it was written from.
    EXPECT_EQ(tool->parent, tools);
    ExpectSameFacts(static_cast<ToolList*>(document->slots[kDocSlotTools].items)->entries[1].tool, tool);

    // Write takes its input from document, so the copy that was read moves there for the second
    // pass.
    std::swap(document, read);
    const std::vector<uint8_t> second = Write();
    EXPECT_EQ(first, second);
}

// Constructed objects of every row, with their parameter blocks, through a
// whole document; the file also seeds the fuzz corpus.
TEST_F(DocumentFileTest, EveryRowPageReadsBackAndWritesAgainByteExact)
{
    BuilderPage(document, [](Sketch*) { EXPECT_EQ(EveryRowBuilder{}.Build(), "") << "rows not built"; });
    const std::vector<uint8_t> first = Write();
    const std::filesystem::path folder = std::filesystem::current_path() / "doc_file_seeds";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "every_row.vrk", std::ios::binary)
        .write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
    ASSERT_EQ(BuilderRead(first, &read, false, nullptr), kStatusOk);
    ASSERT_EQ(DocPageCount(read), 1);
    ExpectEveryRowEqual(GetPage(document, 0), GetPage(read, 0));
    std::swap(document, read);
    // The label counter records may differ after a read, so the streams are compared record by
    // record instead of as whole vectors. Starting at 4 places the walk on the first record
    // length.
    EXPECT_EQ(FirstDifference(Write(), first, 4), "");  // after the magic
}

TEST_F(DocumentFileTest, SavingCommitsOnlyAfterTheFileIsInPlace)
{
    FillRich();
    // Set first, so that a later clean state can only come from the successful save.
    SetDocumentModified(document, 1);
    const std::filesystem::path folder = std::filesystem::current_path() / "docfile_save";
    std::filesystem::create_directories(folder);
    // This inner folder is not created, so the save cannot put its file in place. The status must
    // be above the notices, and the modified mark must survive.
    const std::string missing = (folder / "no such folder" / "a.vrk").string();
    EXPECT_GT(DocFileSave(missing.c_str(), document, false), kStatusLastNotice);
    EXPECT_TRUE(DocumentNeedsSave(document));
    EXPECT_EQ(document->modified, 1);

    const std::string path = (folder / "saved.vrk").string();
    EXPECT_EQ(DocFileSave(path.c_str(), document, false), kStatusOk);
    EXPECT_FALSE(DocumentNeedsSave(document));
    StreamHandle stream = 0;
    ASSERT_EQ(StreamOpenFileRead(path.c_str(), &stream), kStatusOk);
    int32_t copy = 0;
    EXPECT_EQ(DocFileRead(stream, &read, &copy, nullptr, nullptr, false), kStatusOk);
    // The reader leaves the stream open, so closing it is up to the caller.
    StreamClose(stream, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(DocPageCount(read), 2);

    // A handheld save reports notice 8 and leaves the document modified.
    SetDocumentModified(document, 1);
    EXPECT_EQ(DocFileSave(path.c_str(), document, true), kStatusHandheldSave);
    EXPECT_TRUE(DocumentNeedsSave(document));
}

TEST_F(DocumentFileTest, HandheldFormWritesPagesOnlyAtLevelOne)
{
    FillRich();
    const std::vector<uint8_t> bytes = Write(true, kStatusHandheldSave);
    // Compared with the full form, the level and minimum drop to 1, the tool count and window size
    // become 0, and the two pages and current index 1 stay.
    const uint16_t expected[] = {1, 2, 0, 0, 0, 0, 1, 1, 1, 0, 0};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(U16(bytes, kHeaderBody + 2 * i), expected[i]) << "word " << i;
    EXPECT_EQ(U16(bytes, kFirstSection + 10), 1);  // writer level
    int32_t copy = 0;
    // The status is a notice, not a failure, so a document still comes back, to be opened as a
    // copy.
    ASSERT_EQ(BuilderRead(bytes, &read, false, &copy), kStatusOlderFormat);
    EXPECT_EQ(copy, 1);
    ASSERT_EQ(DocPageCount(read), 2);
    // The list itself exists even when no tools were stored.
    EXPECT_EQ(ToolListCount(static_cast<ToolList*>(read->slots[kDocSlotTools].items)), 0);
    ExpectSameFacts(GetPage(document, 1), GetPage(read, 1), false);
    // Level 1 keeps no colours: each object takes its class's default colour.
    const Sketch* page = GetPage(read, 0);
    EXPECT_EQ(page->firstObject->color, page->prefs.colors[kClassTable[kClassPoint].colorIndex]);
}

struct HeaderCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work only
    // on the bytes they get.
    void (*patch)(std::vector<uint8_t>& bytes);
    StatusCode expected;
};

TEST_F(DocumentFileTest, HeaderCasesGiveTheirStatuses)
{
    BuilderPage(document, [](Sketch*) { BuilderPoints(2); });
    const std::vector<uint8_t> good = Write();
    // Each patch changes one thing in a file that otherwise reads well. Offset kHeaderBody + 14 is
    // word 7, the minimum level, and kHeaderBody + 2 is word 1, the page count. The id 12 bytes
    // from the end belongs to the empty record that closes the section, just before the 8-byte
    // final record.
    const HeaderCase cases[] = {
        {"unknown magic", [](std::vector<uint8_t>& b) { b[3] = 'X'; }, kStatusNotADocument},
        {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, kStatusNotADocument},
        {"minimum reader level 5", [](std::vector<uint8_t>& b) { PutU16(b, kHeaderBody + 14, 5); },
         kStatusOtherVersion},
        // Notice 4 ends the read before any section: nothing readable is 34.
        {"format level 5", [](std::vector<uint8_t>& b) { PutU16(b, kHeaderBody, 5); }, kStatusOtherVersion},
        {"header of 30 bytes",
         [](std::vector<uint8_t>& b) {
             StreamPutU32(b.data() + 4, 30);
             // Two real bytes are added at offset 40 to match the stated 30, so the following
             // records stay aligned and only the header size can cause the refusal.
             b.insert(b.begin() + kHeaderBody + 28, {0, 0});
         },
         kStatusOtherVersion},
        {"header record id 905", [](std::vector<uint8_t>& b) { StreamPutU32(b.data() + 8, 905); },
         kStatusOtherVersion},
        {"Mac version 9", [](std::vector<uint8_t>& b) { b = {0, 0, 0, 0, 0, 9}; }, kStatusVersion12},
        {"Mac version 13", [](std::vector<uint8_t>& b) { b = {0, 0, 0x3F, 0, 0, 13}; }, kStatusOtherVersion},
        // The previous-generation reader refuses the rest of this header.
        {"previous generation", [](std::vector<uint8_t>& b) { b[3] = 'k'; }, kStatusOtherVersion},
        {"no sections", [](std::vector<uint8_t>& b) { PutU16(b, kHeaderBody + 2, 0); }, kStatusOk},
        {"section without 903",
         [](std::vector<uint8_t>& b) { StreamPutU32(b.data() + b.size() - 12, 904); }, kStatusMalformed},
    };
    for (const HeaderCase& c : cases) {
        // A fresh copy for each case, so patches do not add up.
        std::vector<uint8_t> bytes = good;
        c.patch(bytes);
        EXPECT_EQ(BuilderRead(bytes, &read), c.expected) << c.what;
        // A notice still delivers a document, while a failure must leave the pointer null.
        EXPECT_EQ(read != nullptr, !StatusIsFailure(c.expected)) << c.what;
        FreeDocument(read);
        read = nullptr;
    }
}

TEST_F(DocumentFileTest, ShortHeaderRecordIsAccepted)
{
    BuilderPage(document, [](Sketch*) { BuilderPoints(2); });
    std::vector<uint8_t> bytes = Write();
    // 26 bytes: the last reserved word goes.
    StreamPutU32(bytes.data() + 4, 26);
    // The bytes are removed as well as the length lowered, so the first section follows directly,
    // now at 38 instead of 40.
    bytes.erase(bytes.begin() + kHeaderBody + 26, bytes.begin() + kHeaderBody + 28);
    ASSERT_EQ(BuilderRead(bytes, &read), kStatusOk);
    EXPECT_EQ(DocPageCount(read), 1);
}

TEST_F(DocumentFileTest, ToolsWithoutPagesFailUnlessToolsOnly)
{
    ASSERT_TRUE(BuilderAddTool(document, BuilderTool(2, "A")));
    ASSERT_TRUE(BuilderAddTool(document, BuilderTool(2, "B")));
    const std::vector<uint8_t> bytes = Write();
    // The same bytes are read twice: by default a file without pages is an error, while the
    // tools-only read accepts it.
    EXPECT_EQ(BuilderRead(bytes, &read), kStatusNoSketches);
    EXPECT_EQ(read, nullptr);
    ASSERT_EQ(BuilderRead(bytes, &read, true), kStatusOk);
    EXPECT_EQ(ToolListCount(static_cast<ToolList*>(read->slots[kDocSlotTools].items)), 2);
}

// A page, then a section of unknown type 7 whose unknown-type action is 3.
TEST_F(DocumentFileTest, UnknownSectionTypeIsSkippedWithNotice11)
{
    BuilderPage(document, [](Sketch*) { BuilderPoints(2); });
    std::vector<uint8_t> bytes = Write();
    // The added section is counted as a page, otherwise the reader would stop before reaching it.
    PutU16(bytes, kHeaderBody + 2, 2);
    StreamHandle stream = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &stream), kStatusOk);
    // The levels are above what the reader supports too, yet the result is a skipped section
    // rather than a refusal.
    const DocVersionSpec spec = {.type = 7, .writerLevel = 9, .minimumLevel = 9,
                                 .actions = {kActionOpenAsCopy, kActionRefuse, kActionRefuse},
                                 .texts = {"", "", ""}};
    ASSERT_EQ(DocWriteVersionRecord(stream, spec), kStatusOk);
    const uint8_t body[6] = {1, 2, 3, 4, 5, 6};
    // A record with an id of its own, which the reader has to pass over to find the section's end.
    StreamWriteRecord(stream, sizeof body, 4444, body);
    StreamWriteRecord(stream, 0, kRecordSectionEnd, nullptr);
    StreamClose(stream, nullptr);
    size_t length = 0;
    uint8_t* section = StreamDetachBuffer(stream, &length);
    // The last 8 bytes are the final record, so the new section goes in front of it.
    bytes.insert(bytes.end() - 8, section, section + length);
    // Detaching hands the buffer to the caller, and the insert above has already copied it.
    MemFree(section);
    int32_t copy = 0;
    ASSERT_EQ(BuilderRead(bytes, &read, false, &copy), kStatusSectionSkipped);
    EXPECT_EQ(copy, 1);
    // Marked as modified because part of the file is absent from the document; a complete read
    // leaves 0.
    EXPECT_EQ(read->modified, 1);
    EXPECT_EQ(DocPageCount(read), 1);
}

TEST_F(DocumentFileTest, NewerPageWriterReadsAsCopyWithoutNameAndHandsBackItsText)
{
    BuilderPage(document, [](Sketch* page) {
        SkSetName(page, "Named");
        BuilderPoints(2);
    });
    std::vector<uint8_t> bytes = Write();
    // Body offset 2 is the writer's level. With the minimum still at 4 the page remains readable,
    // and the newer writer only makes it open as a copy.
    PutU16(bytes, kFirstSection + 10, 5);  // writer level 5, minimum 4, below-writer action 2
    int32_t copy = 0;
    char* text = nullptr;
    ASSERT_EQ(BuilderRead(bytes, &read, false, &copy, &text), kStatusOk);
    EXPECT_EQ(copy, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "This document was created with a newer version of Planimond. Some information may be "
                       "lost. The document will open as a copy.");
    // The text is allocated by the read and belongs to the caller.
    MemFree(text);
    EXPECT_EQ(GetPage(read, 0)->name, nullptr);
}

// A count of sections past what the data holds, the last record announcing
// more bytes than follow: the page is kept, with notice 11.
TEST_F(DocumentFileTest, SectionThatReadsNothingEndsTheReading)
{
    BuilderPage(document, [](Sketch*) { BuilderPoints(2); });
    std::vector<uint8_t> bytes = Write();
    // Word 4 is the reserved section count. At 65535 the reader must notice that nothing more can
    // be read instead of trying them all.
    PutU16(bytes, kHeaderBody + 8, 0xFFFF);
    // Turns the final record into one that announces 1000 bytes, of which the resize below
    // supplies only 16.
    StreamPutU32(bytes.data() + bytes.size() - 8, 1000);
    bytes.resize(bytes.size() + 16, 0);
    EXPECT_EQ(BuilderRead(bytes, &read, false, nullptr), kStatusSectionSkipped);
    EXPECT_EQ(DocPageCount(read), 1);
}

TEST_F(DocumentFileTest, MenuStreamsTravelAsOpaqueSections)
{
    BuilderPage(document, [](Sketch*) { BuilderPoints(1); });
    const uint8_t menu[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(DocAddMenuStream(document, menu), kStatusOk);
    const std::vector<uint8_t> bytes = Write();
    EXPECT_EQ(U16(bytes, kHeaderBody + 6), 1);
    ASSERT_EQ(BuilderRead(bytes, &read), kStatusOk);
    ASSERT_EQ(read->slots[kDocSlotMenus].count, 1);
    // The bytes are compared as they were given: the file code does not interpret a menu stream.
    const auto* streams = static_cast<const DocMenuStream*>(read->slots[kDocSlotMenus].items);
    EXPECT_EQ(std::vector<uint8_t>(streams[0].block, streams[0].block + streams[0].length),
              std::vector<uint8_t>(std::begin(menu), std::end(menu)));
    FreeDocument(read);
    read = nullptr;
    // Without its 1005 the menu section is damaged.
    std::vector<uint8_t> damaged = bytes;
    // Steps from record to record by 8 plus the body length. Only ids are overwritten, so the
    // stride stays right after a change.
    for (size_t at = kFirstSection; at + 8 <= damaged.size(); at += 8 + U32(damaged, at)) {
        if (U32(damaged, at + 4) == 1005)
            StreamPutU32(damaged.data() + at + 4, 1006);
    }
    // The failed read leaves read null, which is why the next read needs no freeing first.
    EXPECT_EQ(BuilderRead(damaged, &read), kStatusMalformed);
    // The handheld form carries no menus.
    const std::vector<uint8_t> handheld = Write(true, kStatusHandheldSave);
    EXPECT_EQ(U16(handheld, kHeaderBody + 6), 0);
    ASSERT_EQ(BuilderRead(handheld, &read), kStatusOlderFormat);
    EXPECT_EQ(read->slots[kDocSlotMenus].count, 0);
}

// Every truncation and many byte flips read back as a status: the sanitizers
// and the leak check at exit catch what goes wrong inside. The reader stops
// after the announced sections, so only a cut into the final 901 reads whole.
TEST_F(DocumentFileTest, TruncationsAndByteFlipsGiveStatuses)
{
    FillRich();
    const std::vector<uint8_t> good = Write();
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        const StatusCode status = BuilderRead(cut, &read);
        // A cut within the last 8 bytes touches only the final record, so success is allowed there
        // and nowhere earlier.
        EXPECT_TRUE(status != kStatusOk || n >= good.size() - 8) << "length " << n;
        EXPECT_EQ(read != nullptr, !StatusIsFailure(status)) << "length " << n;
        FreeDocument(read);
        read = nullptr;
    }
    // The fixed seed repeats the same sequence, so a reported run number can be reproduced.
    std::mt19937 random(38);
    for (int run = 0; run < 3000; ++run) {
        std::vector<uint8_t> bytes = good;
        // One to three changes per run. The XOR value lies between 1 and 255, never 0, so each
        // step really alters its byte.
        for (int flips = 1 + run % 3; flips > 0; --flips)
            bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        const StatusCode status = BuilderRead(bytes, &read);
        // A changed byte may still give a readable file, for example in a coordinate, so only the
        // pairing of status and document is checked.
        EXPECT_EQ(read != nullptr, !StatusIsFailure(status)) << "run " << run;
        FreeDocument(read);
        read = nullptr;
    }
}

TEST_F(DocumentFileTest, ReadAndWriteSurviveEveryAllocationFailure)
{
    FillRich();
    // Written before any allocation is made to fail, so the reads start from a complete file.
    const std::vector<uint8_t> good = Write();
    RunWithAllocFailures([&] { BuilderRead(good, &read); },
                         [&](bool fired) {
                             if (!fired) {
                                 ASSERT_NE(read, nullptr);
                                 EXPECT_EQ(DocPageCount(read), 2);
                             }
                             FreeDocument(read);
                             // Reset for the next run, which reads into the same pointer.
                             read = nullptr;
                         });
    StatusCode status = kStatusOk;
    // A write hit by a failed allocation may still succeed, but if it does not, the status must be
    // the one for lack of memory.
    RunWithAllocFailures([&] { BuilderWrite(document, false, &status); },
                         [&](bool fired) {
                             if (!fired)
                                 EXPECT_EQ(status, kStatusOk);
                             else
                                 EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory) << status;
                         });
}

TEST_F(DocumentFileTest, WrittenDocumentsSeedTheFuzzCorpus)
{
    FillRich();
    // Shares its folder with the test that writes a page of every row, so the file names must stay
    // distinct.
    const std::filesystem::path folder = std::filesystem::current_path() / "doc_file_seeds";
    std::filesystem::create_directories(folder);
    const std::pair<const char*, bool> forms[] = {{"rich.vrk", false}, {"handheld.vrk", true}};
    for (const auto& [name, handheld] : forms) {
        StatusCode status = kStatusOk;
        const std::vector<uint8_t> bytes = BuilderWrite(document, handheld, &status);
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
        // The handheld form ends with a notice rather than kStatusOk, so only real failures are
        // ruled out.
        EXPECT_FALSE(StatusIsFailure(status));
    }
}

}  // namespace
