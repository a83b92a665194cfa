// Record 2310 of action buttons and their parameter blocks in documents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/packed_real.h"
#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/interaction/buttons.h"
#include "core/interaction/motion.h"
#include "core/interaction/motion_params.h"
#include "core/model/constructions.h"
#include "core_fixture.h"
#include "doc_builder.h"
#include "document_fixture.h"
#include "fail_heap.h"
#include "fake_document_host.h"
#include "fake_platform.h"
#include "fake_shell.h"
#include "sketch_fixture.h"

namespace {

// Builds the 12-byte head that each button record starts with: kind at 0, options at 2, time at 4,
// x at 8 and y at 10. Bytes 6 and 7 stay zero. Negative values are stored as their 16-bit pattern.
std::vector<uint8_t> Head(uint16_t kind, uint16_t options, int16_t time, int16_t x, int16_t y)
{
    std::vector<uint8_t> b(12);
    StreamPutU16(b.data(), kind);
    StreamPutU16(b.data() + 2, options);
    StreamPutU16(b.data() + 4, static_cast<uint16_t>(time));
    StreamPutU16(b.data() + 8, static_cast<uint16_t>(x));
    StreamPutU16(b.data() + 10, static_cast<uint16_t>(y));
    return b;
}

// Runs the record code from stored bytes into a template, the form a button is created from, so
// bad records can be tried without making an object.
StatusCode Read(std::vector<uint8_t> stored, int32_t level, ButtonTemplate* t)
{
    TransferContext c{};
    c.operation = kTransferMove;
    c.source = StoredSide(stored);
    // Set after StoredSide, because that assignment replaces the whole side and would wipe an
    // earlier version.
    c.source.version = level;
    c.destination.mode = kTransferImage;
    c.destination.cursor = reinterpret_cast<uint8_t*>(t);
    c.destination.length = sizeof *t;
    *t = {};
    return ButtonRecordIO(&c);
}

// Writes in two passes, as the transfer code expects: the size pass sets destination.length, and
// the move pass then fills a buffer of exactly that many bytes. The status handed back is that of
// the second pass.
std::vector<uint8_t> Write(SketchObject* button, int32_t level, StatusCode* status)
{
    TransferContext c{};
    c.operation = kTransferSize;
    c.source = ObjectSide(button);
    c.destination.mode = kTransferStored;
    c.destination.version = level;
    *status = ButtonRecordIO(&c);
    // The filler is not zero, so a byte that the move pass skips, padding included, shows up as
    // 0xEE in the comparison.
    std::vector<uint8_t> out(c.destination.length, 0xEE);
    c.operation = kTransferMove;
    c.destination = StoredSide(out);
    // The new side has lost the version given for the size pass. Without it the two passes could
    // work to different formats.
    c.destination.version = level;
    *status = ButtonRecordIO(&c);
    return out;
}

class ButtonRecordTest : public DocumentFixture {
protected:
    // Makes a button from its parents' handles; with no parents the list handle stays 0.
    static SketchObject* Button(int32_t kind, std::vector<SketchObject*> parents)
    {
        ListHandle list = 0;
        for (SketchObject* p : parents)
            ListAppend(&list, p->handle);
        return ButtonCreate(kind, list, static_cast<int32_t>(parents.size()), false, false);
    }

    // One page of buttons of every kind; a second page to link to.
    void FillButtons()
    {
        // The empty page has to come first, because Facts and the later test look for the buttons
        // at page index 1.
        BuilderPage(document, [](Sketch*) {});
        BuilderPage(document, [](Sketch*) {
            SketchObject* a = BuilderPoint(10, 20);
            SketchObject* b = BuilderPoint(-30, 40);
            SketchObject* s = BuilderMake(kRowSegment, {a, b});
            SketchObject* on = BuilderMake(kRowPointOnPath, {s});
            SketchObject* hide = Button(kButtonHide, {a});
            Button(kButtonShow, {b});
            SketchObject* animate = Button(kButtonAnimate, {on, a});
            MotionParams r{};
            // Changes only the first target's mode and speed. Getting the record first keeps its
            // other fields, and the second target keeps its defaults, so the two records differ
            // when the document is read back.
            MotionParamsGet(animate, 1, &r);
            r.flags = 2u << kParamsModeShift;
            r.speed = EncodePackedReal(5.0);
            MotionParamsSet(animate, 1, r);
            Button(kButtonMove, {a, b});
            SketchObject* scroll = Button(kButtonScroll, {b});
            // Negative edges check that signed positions survive the trip through a whole
            // document.
            scroll->bounds = {-12, -300, 40, -280};
            Button(kButtonLinkPage, {});
            SketchObject* url = Button(kButtonLinkUrl, {});
            // The address takes 19 bytes with its terminator, within the 20 allocated.
            ButtonData(url)->linkText = static_cast<char*>(MemAlloc(20, 0));
            std::strcpy(ButtonData(url)->linkText, "http://example.org");
            // This button's parents are themselves buttons, so hide and animate must exist before
            // it.
            SketchObject* present = Button(kButtonPresent, {hide, animate});
            ButtonData(present)->options = kPresentSequential | kPresentStopMotions;
            ButtonData(present)->time = 25;
        });
    }

    // Sums up each button as one line of text, in object order, so that two documents can be
    // compared by content and not by pointers or handles. Of the bounds only left and top are
    // included, since the record stores just those two.
    static std::vector<std::string> Facts(Document* d)
    {
        std::vector<std::string> facts;
        Sketch* page = GetPage(d, 1);
        // Makes the page current while its objects' parents and lists are looked up.
        SketchScope scope(page);
        for (SketchObject* o = page->firstObject; o; o = o->next) {
            if (o->objClass != kClassButton)
                continue;
            const ButtonClassData* b = ButtonData(o);
            std::string f = std::to_string(b->kind) + "/" + std::to_string(b->options) + "/" +
                            std::to_string(b->time) + "/" + std::to_string(o->bounds.left) + "," +
                            std::to_string(o->bounds.top) + "/" + (b->linkText ? b->linkText : "") + "/" +
                            std::to_string(ObjParentEntries(o).size());
            // Starts at zero so that a button without parameters adds no words to its line.
            uint16_t words = 0;
            const uint32_t* entries = ListEntriesAndCount(o->params, &words);
            for (uint16_t i = 0; i < words; ++i)
                f += ":" + std::to_string(entries[i]);
            facts.push_back(f);
        }
        return facts;
    }
};

TEST_F(ButtonRecordTest, EachKindWritesItsHeadAndReadsBackTheSame)
{
    Sketch* page = BuilderPage(document, [](Sketch*) {});
    SketchScope scope(page);
    struct Case {
        int32_t kind;
        uint16_t options;
        int16_t time;
        int16_t x, y;
        const char* url;
        std::vector<uint8_t> tail;
    };
    // The tail is the address with its terminator, padded with zeros to a multiple of four: "abc"
    // takes exactly 4 bytes, while "abcd" needs 5 and so takes 8.
    const Case cases[] = {
        {kButtonHide, 7, 0, 10, 20, nullptr, {}},
        {kButtonShow, 1, 0, -5, -7, nullptr, {}},  // negative positions sign-extend
        {kButtonMove, 3, 0, 0, 0, nullptr, {}},
        {kButtonScroll, 1, 0, 300, 200, nullptr, {}},
        {kButtonLinkUrl, 0, 0, 4, 4, "abc", {'a', 'b', 'c', 0}},
        {kButtonLinkUrl, 0, 0, 4, 4, "abcd", {'a', 'b', 'c', 'd', 0, 0, 0, 0}},
        {kButtonPresent, 0x21, 600, 1, 2, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SketchObject* b = ButtonCreate(c.kind, 0, 0, false, false);
        ASSERT_NE(b, nullptr);
        ButtonClassData* d = ButtonData(b);
        d->options = c.options;
        d->time = c.time;
        // The width and height are not stored. Only x and y are expected in the bytes and in the
        // template.
        b->bounds = {c.x, c.y, static_cast<int16_t>(c.x + 50), static_cast<int16_t>(c.y + 20)};
        if (c.url) {
            d->linkText = static_cast<char*>(MemAlloc(std::strlen(c.url) + 1, 0));
            std::strcpy(d->linkText, c.url);
        }
        StatusCode status = kStatusOk;
        const std::vector<uint8_t> stored = Write(b, 4, &status);
        EXPECT_EQ(status, kStatusOk);
        // The expected bytes are put together by hand, so the writer is checked against the layout
        // itself and not merely against its own reader.
        std::vector<uint8_t> expected = Head(static_cast<uint16_t>(c.kind), c.options, c.time, c.x, c.y);
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(stored, expected);
        ButtonTemplate t{};
        EXPECT_EQ(Read(stored, 4, &t), kStatusOk);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.options, c.options);
        EXPECT_EQ(t.time, c.time);
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.y, c.y);
        EXPECT_EQ(std::string(t.url ? t.url : ""), std::string(c.url ? c.url : ""));
        ButtonInit(nullptr, &t);
    }
}

TEST_F(ButtonRecordTest, BadRecordsGiveTheirStatusesAndHoldNothing)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        int32_t level;
        StatusCode status;
    };
    std::vector<uint8_t> url = Head(kButtonLinkUrl, 0, 0, 0, 0);
    // Four letters fill the record to its end with no terminator, so the reader must stop at the
    // record's length.
    url.insert(url.end(), {'h', 't', 't', 'p'});
    std::vector<uint8_t> longer = Head(kButtonHide, 0, 0, 0, 0);
    // Four bytes more than the head of a kind that has no tail.
    longer.resize(16);
    std::vector<uint8_t> padded = Head(kButtonLinkUrl, 0, 0, 0, 0);
    // "x" and its terminator need 2 bytes, padded to 4. The eight given here leave four too many.
    padded.insert(padded.end(), {'x', 0, 0, 0, 0, 0, 0, 0});
    const Case cases[] = {
        {"shorter than its head", std::vector<uint8_t>(11), 4, kStatusMalformed},
        {"a URL that does not end inside its record", url, 4, kStatusMalformed},
        {"an unknown kind", Head(8, 0, 0, 0, 0), 4, kStatusNotRecognised},
        {"longer than its head", longer, 4, kStatusLong},
        {"a URL with more than its padding", padded, 4, kStatusLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonTemplate t{};
        EXPECT_EQ(Read(c.stored, c.level, &t), c.status);
        // kStatusLong is not a failure: the record was read and merely had bytes left over, so its
        // template may hold a URL. After the other statuses the template must hold none, or the
        // text would leak.
        if (StatusIsFailure(c.status) || c.status == kStatusNotRecognised) {
            EXPECT_EQ(t.url, nullptr);
        }
        ButtonInit(nullptr, &t);
    }
    ButtonTemplate t{};
    // At level 2 this options word still reads without error, and the page must come out as 0
    // rather than as a number taken from 0xFFFF.
    EXPECT_EQ(Read(Head(kButtonLinkPage, 0xFFFF, 0, 0, 0), 2, &t), kStatusOk);
    EXPECT_EQ(t.page, 0) << "an old page link without a page";
}

TEST_F(ButtonRecordTest, AParameterBlockThatDisagreesWithTheParentsIsRefused)
{
    Sketch* page = BuilderPage(document, [](Sketch*) {});
    SketchScope scope(page);
    SketchObject* a = BuilderPoint(1, 2);
    SketchObject* b = BuilderPoint(3, 4);
    struct Case {
        uint16_t words;
        bool made;
    };
    // For two parents, 16 words are two full records of 8 words, 2 words are one for each parent,
    // and 0 means no block at all. 15 and 5 match none of these, so no button is made.
    for (const Case c : {Case{16, true}, Case{2, true}, Case{0, true}, Case{15, false}, Case{5, false}}) {
        SCOPED_TRACE(c.words);
        // The lists are made afresh in each round, so no case depends on what an earlier creation
        // did with its handles.
        ListHandle parents = 0;
        ListAppend(&parents, a->handle);
        ListAppend(&parents, b->handle);
        ListHandle params = 0;
        if (c.words) {
            ASSERT_TRUE(ListNew(c.words, c.words, &params));
            // The count is in 32-bit entries, hence the factor of 4 for bytes.
            std::memset(ListEntries(params), 0, size_t{c.words} * 4);
        }
        ButtonTemplate t{.kind = kButtonAnimate, .options = 0, .time = 0, .x = 0, .y = 0, .page = 0, .url = nullptr,
                         .serial = 0};
        SketchObject* o = SketchFixture::CreateFromRow(kRowButton, parents, &t, params);
        EXPECT_EQ(o != nullptr, c.made);
        if (o) {
            uint16_t words = 0;
            ListCount(o->params, &words);
            // Whichever accepted form came in, the finished button holds full records: 2 parents
            // times 8 words.
            EXPECT_EQ(words, 16) << "one 32-byte record per parent";
        }
    }
}

TEST_F(ButtonRecordTest, OldFormatsGetOneSpeedWordPerTargetAndTheButtonKeepsItsRecords)
{
    Sketch* page = BuilderPage(document, [](Sketch*) {});
    SketchScope scope(page);
    SketchObject* b = Button(kButtonAnimate, {BuilderPoint(1, 2), BuilderPoint(3, 4)});
    MotionParams r{};
    MotionParamsGet(b, 1, &r);
    // Only the first target gets this speed; the second keeps its default.
    r.speed = EncodePackedReal(4.0);  // between medium and fast: the first wins
    r.flags = 1u << kParamsModeShift;
    MotionParamsSet(b, 1, r);
    uint16_t before = 0;
    ListCount(b->params, &before);
    // A copy of the words, not the list handle, because a change made in place would also show
    // through the handle.
    std::vector<uint32_t> kept(ListEntries(b->params), ListEntries(b->params) + before);
    for (int32_t level : {3, 4}) {
        SCOPED_TRACE(level);
        TransferContext c{};
        c.operation = kTransferSize;
        c.codes = nullptr;
        c.source = ObjectSide(b);
        c.source.row = b->row;
        c.source.kind = b->kind;
        c.source.params = b->params;
        c.destination.mode = kTransferStored;
        c.destination.version = level;
        // The writer works from the button's own parameter list and must leave it as it was, which
        // the comparison after each level checks.
        EXPECT_EQ(ButtonWriteOldSpeeds(&c), kStatusOk);
        // Beyond the header, level 3 takes one 4-byte word per target, 2 * 4 = 8, while level 4
        // takes the full records, 2 * 32 = 64.
        EXPECT_EQ(c.destination.length, kTransferParamHeaderSize + (level == 3 ? 8u : 64u));
        uint16_t after = 0;
        ListCount(b->params, &after);
        EXPECT_EQ(std::vector<uint32_t>(ListEntries(b->params), ListEntries(b->params) + after), kept);
    }
}

TEST_F(ButtonRecordTest, ADocumentOfEveryKindReadsBackWritesAgainByteExactAndActsTheSame)
{
    FillButtons();
    const std::vector<std::string> before = Facts(document);
    // One line for each of the eight buttons made by FillButtons. Without this check, two empty
    // lists would compare equal and prove nothing.
    ASSERT_EQ(before.size(), 8u);
    StatusCode status = kStatusOk;
    const std::vector<uint8_t> bytes = BuilderWrite(document, false, &status);
    ASSERT_EQ(status, kStatusOk);
    ASSERT_EQ(BuilderRead(bytes, &read), kStatusOk);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Facts(read), before);
    // Writing the document that was just read must give the same bytes, which also covers stored
    // values that Facts does not list.
    const std::vector<uint8_t> again = BuilderWrite(read, false, &status);
    EXPECT_EQ(again, bytes);

    // Pressed, the read buttons do what the written ones do.
    for (Document* d : {document, read}) {
        Sketch* page = GetPage(d, 1);
        SketchScope scope(page);
        SketchObject* hide = nullptr;
        SketchObject* url = nullptr;
        SketchObject* animate = nullptr;
        for (SketchObject* o = page->firstObject; o; o = o->next) {
            if (o->objClass != kClassButton)
                continue;
            // The first hide button is kept, while the other two kinds take the last one found;
            // each occurs once on this page.
            hide = ButtonData(o)->kind == kButtonHide && !hide ? o : hide;
            url = ButtonData(o)->kind == kButtonLinkUrl ? o : url;
            animate = ButtonData(o)->kind == kButtonAnimate ? o : animate;
        }
        ASSERT_TRUE(hide && url && animate);
        // Clears what the previous document opened, so the count of one below belongs to this
        // press alone.
        FakeShellReset();
        EXPECT_EQ(ButtonPerform(hide), kStatusOk);
        // Pressing must act on the button's own parent, which shows that the parent links were
        // restored as well as the button.
        EXPECT_NE(ObjParent(hide, 0)->visibility, 0);
        EXPECT_EQ(ButtonPerform(url), kStatusOk);
        ASSERT_EQ(gFakeShell.opened.size(), 1u);
        EXPECT_NE(gFakeShell.opened[0].find("example.org"), std::string::npos);
        EXPECT_EQ(ButtonPerform(animate), kStatusOk);
        EXPECT_TRUE(ButtonIsRunning(animate));
        // Stops the motion before the next document is tried, so an animation from the written
        // document cannot carry over to the read one.
        MotionStopAll(0);
        EXPECT_FALSE(ButtonIsRunning(animate));
    }
}

TEST_F(ButtonRecordTest, ReadingButtonsSurvivesEveryAllocationFailure)
{
    FillButtons();
    StatusCode status = kStatusOk;
    // The bytes are made before the failing runs start, so the forced failures strike reading
    // alone and each run reads the same input.
    const std::vector<uint8_t> bytes = BuilderWrite(document, false, &status);
    ASSERT_EQ(status, kStatusOk);
    RunWithAllocFailures(
        [&] {
            Document* d = nullptr;
            const StatusCode s = BuilderRead(bytes, &d);
            // A read that ran out of memory may say so, and any other error must leave no document
            // behind. What was handed back is freed in each run, so repeated failures do not pile
            // up memory.
            EXPECT_TRUE(s == kStatusOk || s == kStatusNoMemory || (d == nullptr)) << s;
            FreeDocument(d);
        },
        [](bool) {});
}

}  // namespace
