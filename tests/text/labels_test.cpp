// Labels: automatic names and counters, naming levels, derived names, the
// renaming cascade and undo, record 2005, measuring, placement, dragging and
// drawing with the fake's fixed metrics (advance 7, ascent 10, descent 3).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "caption_fixture.h"
#include "core/base/stream.h"
#include "core/geometry/marks.h"
#include "core/geometry/point.h"
#include "core/model/object_list.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "fail_heap.h"
#include "fake_text.h"
#include "sketch_fixture.h"
#include "core/model/constructions.h"

namespace {


// Not a plain read: asking at a higher level can name the object, and its parents too, as the
// derived-name tests show. The tests therefore ask once at the level under test and read the
// result back at level 0.
std::string Name(SketchObject* object, int32_t level)
{
    int32_t length = 0;
    const char* text = GetObjectLabel(object, level, &length);
    return {text, static_cast<size_t>(length)};
}

class LabelTest : public SketchFixture {
protected:
    void SetUp() override
    {
        // The base fixture's set-up goes first, then the fake text is reset so that calls recorded
        // by an earlier test can't be counted in this one.
        SketchFixture::SetUp();
        FakeTextReset();
        UndoInstallObjectItems();
    }

    // A free point without parents. The visibility is part of the creation record and not set
    // afterwards, because the label a new point starts with depends on it: numbered when shown,
    // provisional when hidden by the program.
    SketchObject* Point(double x = 0, double y = 0, int32_t visibility = kVisShown)
    {
        uint16_t status = 0;
        const CreationRecord record{.row = 0, .traced = 0, .visibility = visibility, .objClass = kClassPoint,
                                    .lineStyle = 1, .kind = 4, .color = 0};
        SketchObject* p = CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
        EXPECT_NE(p, nullptr);
        PointSetPosition(p, x, y, 1, nullptr, false);
        return p;
    }

    // The order of the parents matters: a segment of {a, b} is named "AB". The object is
    // recomputed at once, so that a test can rely on its position when it places a label. A failed
    // creation is reported here and gives null.
    SketchObject* Make(int32_t row, std::initializer_list<const SketchObject*> parents, bool recordUndo = false)
    {
        uint16_t status = 0;
        SketchObject* o = CreateObject(row, nullptr, HandleList(parents), 0, true, recordUndo, &status);
        EXPECT_NE(o, nullptr);
        if (o)
            RecomputeObject(o, nullptr, true);
        return o;
    }

    // A caption showing the point (a text whose names follow a rename).
    SketchObject* CaptionOf(SketchObject* point)
    {
        // The new text has two parents, the point and a caption of its own, so each call adds two
        // texts to the sketch. The tree is released from its owner because the init record holds a
        // plain pointer.
        SketchObject* text = MakeCaption("<T1xt>");
        TextInitRecord init = {.root = ParseTree("<T1xx>").release(), .style = {}, .x = 0, .y = 0};
        uint16_t status = 0;
        CreationRecord record{.row = kRowCaptionOf, .traced = 0, .visibility = 0, .objClass = kClassText,
                              .lineStyle = 0, .kind = 56, .color = 0};
        return CreateObjectFromRecord(record, &init, HandleList({point, text}), 0, nullptr, true, false, &status,
                                      false);
    }

    // A reflection of the pre-image in a segment of two fresh points (a new
    // mirror when asked: the image of an image in the same mirror is the
    // pre-image itself).
    SketchObject* Reflect(SketchObject* preImage, bool newMirror = false)
    {
        // The mirror is kept between calls, so several images in one test share it unless a new
        // one is asked for. The counter goes up before it is used: the first mirror runs from (0,
        // 110) to (200, 100), the second from (0, 120), so no two mirrors lie on the same line.
        // The end points are not asked for names and so use up no letters.
        if (!mirror || newMirror)
            mirror = Make(kRowSegment, {Point(0, 100 + 10 * ++mirrors), Point(200, 100)});
        return Make(kRowReflect, {preImage, mirror});
    }

    int32_t mirrors = 0;

    // Null until the first Reflect of a test; after that it is the mirror made last.
    SketchObject* mirror = nullptr;
};

// ---- Automatic names

TEST_F(LabelTest, AutomaticNamesRunThroughEachAlphabetThenSubscripts)
{
    struct Case {
        int32_t category;
        int32_t nth;  // 1-based
        const char* name;
    };
    // The 53rd name of category 1 is 26 plain letters, 26 with [1], then A[2]. Category 2 starts
    // in mid-alphabet: j to z are 17 letters, so the 18th name goes on with a and still has no
    // subscript. In category 18 the fourth name is the first one again with [1], so three entries
    // come before the wrap.
    const Case cases[] = {
        {1, 1, "A"},     {1, 26, "Z"},   {1, 27, "A[1]"},  // after Z comes the first subscript
        {1, 53, "A[2]"}, {2, 1, "j"},    {2, 18, "a"},
        {3, 1, "c[1]"},  {3, 2, "c[2]"}, {7, 1, "m[1]"},  // one-letter alphabets start subscripted
        {9, 1, "x"},     {9, 2, "y"},    {9, 3, "x[1]"},
        {10, 1, "[1]"},  {10, 2, "[2]"}, {16, 1, "[1]"},  // empty alphabets: only numbers
        {18, 4, "#[1]"},
    };
    for (const Case& c : cases) {
        // The counters belong to the sketch and run on from call to call, so each case has to
        // start from fresh ones. The loop overwrites the text and the last name is the one
        // compared.
        LabelCountersReset(sketch->labelCounters);
        char text[256] = {};
        for (int32_t i = 0; i < c.nth; ++i)
            LabelNextAuto(c.category, text);
        EXPECT_STREQ(text, c.name) << "category " << c.category << " #" << c.nth;
    }
}

TEST_F(LabelTest, StoredPositionBeyondTheAlphabetGivesTheLastLetterThenWraps)
{
    // Position 40 lies past the 26 letters of category 1. The first request is held to the last
    // letter, and the next one wraps as it would after a real Z, raising the subscript from 0 to
    // 1.
    sketch->labelCounters[1] = {.position = 40, .subscript = 0, .number = 1};
    char text[256];
    LabelNextAuto(1, text);
    EXPECT_STREQ(text, "Z");
    LabelNextAuto(1, text);
    EXPECT_STREQ(text, "A[1]");
}

TEST_F(LabelTest, ShownPointsAndCirclesTakeTheirLettersInOrder)
{
    std::vector<SketchObject*> points;
    for (int i = 0; i < 53; ++i)
        points.push_back(Point(i, 0));
    // Letters are given out on request, not at creation, so this loop runs in creation order to
    // give point 0 the A and point 26 the first subscripted name.
    for (SketchObject* p : points)
        GetObjectLabel(p, kLabelRequested, nullptr);
    EXPECT_EQ(Name(points[0], 0), "A");
    EXPECT_EQ(Name(points[26], 0), "A[1]");
    EXPECT_EQ(Name(points[52], 0), "A[2]");
    // The stored subscript is the index of the opening bracket in "A[1]", not the number inside
    // it.
    EXPECT_EQ(points[26]->detail->label.subscript, 1);
    EXPECT_EQ(LabelGetState(points[26]), kLabelAutomatic);

    // The centres and radius points already have names, yet the circles take letters of their own
    // category when their labels are shown. That alphabet has one letter, so even the first name
    // has a subscript.
    SketchObject* c1 = Make(kRowCircleCentrePoint, {points[0], points[1]});
    SketchObject* c2 = Make(kRowCircleCentrePoint, {points[2], points[3]});
    LabelSetVisible(c1, true, nullptr, false);
    LabelSetVisible(c2, true, nullptr, false);
    EXPECT_EQ(Name(c1, 0), "c[1]");
    EXPECT_EQ(Name(c2, 0), "c[2]");
}

TEST_F(LabelTest, NewObjectsStartNumberedOrProvisional)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* hidden = Point(0, 0, kVisHiddenByProgram);
    SketchObject* segment = Make(kRowSegment, {a, b});
    EXPECT_EQ(Name(a, 0), "#1");
    EXPECT_EQ(Name(b, 0), "#2");
    EXPECT_EQ(LabelGetState(a), kLabelNumbered);
    EXPECT_EQ(Name(segment, 0), "#1");  // each category counts on its own
    EXPECT_EQ(Name(hidden, 0), "#");    // the provisional alphabet's first entry
    EXPECT_EQ(LabelGetState(hidden), kLabelProvisional);
    // No place on the object has been chosen yet for the label, but the offset already has its
    // default of 8 right and 5 down, which the placement tests build on.
    EXPECT_EQ(hidden->detail->label.anchor, kLabelAnchorUnset);
    EXPECT_EQ(hidden->detail->label.offsetX, 8);
    EXPECT_EQ(hidden->detail->label.offsetY, 5);
}

// ---- Derived names

TEST_F(LabelTest, SegmentIsNamedFromItsEndpointsAtLevelTwo)
{
    SketchObject* a = Point();
    SketchObject* b = Point(50, 0);
    SketchObject* segment = Make(kRowSegment, {a, b});
    EXPECT_EQ(Name(segment, 1), "#1");  // a description before any showing
    // The request reaches the parents: both end points were merely numbered, and they take A and B
    // so that the segment's name can be made of them. The state of a is checked below for this
    // reason.
    EXPECT_EQ(Name(segment, kLabelDerived), "AB");
    EXPECT_EQ(LabelGetState(segment), kLabelDerived);
    EXPECT_EQ(LabelGetState(a), kLabelAutomatic);
    int32_t first = -1;
    int32_t last = -1;
    int32_t source = -1;
    EXPECT_EQ(LabelNameRange(segment, &first, &last, &source), 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(source, 1);
}

TEST_F(LabelTest, ShowingASegmentWithUnnamedEndpointsGivesItALetter)
{
    SketchObject* segment = Make(kRowSegment, {Point(), Point(50, 0)});
    EXPECT_EQ(Name(segment, 1), "#1");
    // Unlike a request at the derived level, showing the label does not name the end points. They
    // are still numbered, so there is nothing to derive from and the segment takes the first
    // letter of its own category.
    LabelSetVisible(segment, true, nullptr, false);
    EXPECT_EQ(Name(segment, 0), "j");
    EXPECT_EQ(LabelGetState(segment), kLabelAutomatic);
    EXPECT_TRUE(LabelIsShown(segment));
}

TEST_F(LabelTest, ImagesTakeAPrimeBeforeTheSubscript)
{
    struct Case {
        const char* preImage;
        const char* image;
    };
    // The prime goes in front of the subscript bracket, so "Long[23]" becomes "Long'[23]". In
    // "[1]" the bracket is the first character and doesn't count as a subscript, so the prime goes
    // at the end.
    const Case cases[] = {{"A", "A'"}, {"A'", "A''"}, {"A[1]", "A'[1]"}, {"Long[23]", "Long'[23]"}, {"[1]", "[1]'"}};
    for (const Case& c : cases) {
        SketchObject* p = Point(10, 10);
        LabelSetUserText(p, c.preImage, false);
        SketchObject* image = Reflect(p);
        EXPECT_EQ(Name(image, kLabelDerived), c.image) << c.preImage;
        EXPECT_EQ(LabelGetState(image), kLabelDerived);
    }
}

TEST_F(LabelTest, PreImageOfAnImageGetsALetterAndAnImageOfAnImageTwoPrimes)
{
    SketchObject* p = Point(10, 10);
    SketchObject* image = Reflect(p);
    // The second image needs another mirror, since reflecting twice in the same one leads back to
    // p. The single request below then names the whole chain: p takes A, the image A' and the
    // second image A''.
    SketchObject* second = Reflect(image, true);
    EXPECT_EQ(Name(second, kLabelDerived), "A''");
    EXPECT_EQ(LabelGetState(p), kLabelAutomatic);
    EXPECT_EQ(Name(image, 0), "A'");
    // Showing an image keeps the derived name, in the image-like state.
    SketchObject* third = Reflect(Point(20, 20));
    LabelSetVisible(third, true, nullptr, false);
    EXPECT_EQ(LabelGetState(third), kLabelDerivedImage);
    EXPECT_EQ(Name(third, 0), "B'");
}

TEST_F(LabelTest, TypedNamesSurviveEveryRequestBelowTransient)
{
    SketchObject* p = Point();
    ASSERT_EQ(LabelSetUserText(p, "Q", false), kStatusOk);
    // The state is read after all seven requests, so it also shows that none of them turned the
    // typed name into an automatic or derived one.
    for (int32_t level : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_EQ(Name(p, level), "Q") << level;
    EXPECT_EQ(LabelGetState(p), kLabelTyped);
}

TEST_F(LabelTest, LongTextsAreHeldOnTheHeapAndCutAt255)
{
    SketchObject* p = Point();
    // Eight characters are one too many for the block, so this text goes to the heap. The later
    // texts replace it in turn: 300 characters are cut to 255, and the single letter returns to
    // the block, which a heap length of 0 shows.
    LabelSetUserText(p, "Apex[12]", false);
    EXPECT_EQ(Name(p, 0), "Apex[12]");
    EXPECT_EQ(p->detail->label.heapLength, 8);
    EXPECT_EQ(p->detail->label.subscript, 4);
    const std::string tooLong(300, 'x');
    LabelSetUserText(p, tooLong.c_str(), false);
    EXPECT_EQ(Name(p, 0), std::string(255, 'x'));
    LabelSetUserText(p, "B", false);
    EXPECT_EQ(p->detail->label.heapLength, 0);
    EXPECT_EQ(Name(p, 0), "B");
}

// Up to seven characters fit the block with their NUL; a short text after a
// long one leaves nothing of it behind.
TEST_F(LabelTest, TextsUpToSevenCharactersStayInline)
{
    SketchObject* p = Point();
    for (const char* text : {"ABCDEFG", "m[12]", "A''''", "P1234'"}) {
        ASSERT_EQ(LabelSetUserText(p, text, false), kStatusOk) << text;
        EXPECT_EQ(p->detail->label.heapLength, 0) << text;
        EXPECT_EQ(Name(p, 0), text);
    }
    // Typed again because the loop ended on a text without a bracket: the subscript position has
    // to be kept for inline texts as well as for those on the heap. After it the text goes to
    // eight characters and back to two, crossing the limit both ways.
    LabelSetUserText(p, "m[12]", false);
    EXPECT_EQ(p->detail->label.subscript, 1);
    LabelSetUserText(p, "ABCDEFGH", false);
    EXPECT_EQ(p->detail->label.heapLength, 8);
    LabelSetUserText(p, "AB", false);
    EXPECT_EQ(Name(p, 0), "AB");
}

TEST_F(LabelTest, SubscriptIsATrailingBracketNotFirstAndNotEmpty)
{
    struct Case {
        const char* text;
        uint16_t position;
    };
    // A result of 0 can stand for "no subscript" because a bracket at index 0 doesn't count as
    // one. In "AB[x[1]]" the last bracket is matched with the one at index 2, not with the inner
    // one at 4. The closing bracket too many in "A[1]]" leaves no match, so the result is 0.
    const Case cases[] = {
        {"A[1]", 1}, {"B[2]", 1}, {"AB[x[1]]", 2},  // nesting is counted
        {"[1]", 0},  {"[10]", 0},                   // the bracket is the first character
        {"[]x", 0},  {"AB[]", 0},                   // empty, or not at the end
        {"A[1]]", 0}, {"AB", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelSubscriptPosition(c.text, static_cast<int32_t>(std::strlen(c.text))), c.position) << c.text;
}

TEST_F(LabelTest, TypedNameIsTheKindNameAndTheLabel)
{
    SketchObject* p = Point();
    LabelSetUserText(p, "P", false);
    char buffer[6];
    // The result is the length needed, not the length written: "Point P" is 7 characters, 8 with
    // the NUL. The six-byte buffer takes five characters and the NUL. With no buffer and the last
    // argument false, the NUL is left out of the count.
    EXPECT_EQ(LabelGetTypedName(p, 0, buffer, sizeof buffer, true), 8);  // "Point P" and the NUL
    EXPECT_STREQ(buffer, "Point");
    EXPECT_EQ(LabelGetTypedName(p, 0, nullptr, 0, false), 7);
}

// ---- Renaming

TEST_F(LabelTest, RenamingRenamesDerivedNamesAndRebuildsTextsThatShowThem)
{
    SketchObject* a = Point(10, 10);
    SketchObject* b = Point(60, 10);
    SketchObject* segment = Make(kRowSegment, {a, b});
    // The derived names have to exist before the rename, as they are what the cascade remakes. The
    // same goes for the image's name below.
    EXPECT_EQ(Name(segment, kLabelDerived), "AB");
    SketchObject* image = Reflect(a);
    EXPECT_EQ(Name(image, kLabelDerived), "A'");
    SketchObject* captionOfA = CaptionOf(a);
    SketchObject* captionOfImage = CaptionOf(image);
    SketchObject* other = MakeCaption("<T1xz>");
    ASSERT_NE(captionOfA, nullptr);
    ASSERT_NE(captionOfImage, nullptr);
    ASSERT_NE(other, nullptr);
    // Counts are compared rather than contents, so that a text rebuilt twice fails the test as
    // surely as one not rebuilt. The unrelated caption must keep its count.
    const int32_t before[] = {captionOfA->recomputeCount, captionOfImage->recomputeCount, other->recomputeCount};

    ASSERT_EQ(LabelSetUserText(a, "P", true), kStatusOk);
    EXPECT_EQ(Name(segment, 0), "PB");
    EXPECT_EQ(Name(image, 0), "P'");
    EXPECT_EQ(LabelGetState(segment), kLabelDerived);
    EXPECT_EQ(captionOfA->recomputeCount, before[0] + 1);
    EXPECT_EQ(captionOfImage->recomputeCount, before[1] + 1);
    EXPECT_EQ(other->recomputeCount, before[2]);
    // The mark slot must be free again once the rename is over; a slot left in use would show
    // here.
    EXPECT_EQ(MarkSlotUsed(23), 0);

    // A typed child keeps its name.
    LabelSetUserText(segment, "s", false);
    // One rename meets both kinds of child: the segment, typed just before, stays "s", while the
    // image is still derived and follows to "R'".
    LabelSetUserText(a, "R", false);
    EXPECT_EQ(Name(segment, 0), "s");
    EXPECT_EQ(Name(image, 0), "R'");
}

TEST_F(LabelTest, UndoingADeletionRemakesDerivedNamesFromTheCurrentParents)
{
    SketchObject* a = Point(10, 10);
    SketchObject* image = Reflect(a);
    EXPECT_EQ(Name(image, kLabelDerived), "A'");
    SketchObject* caption = CaptionOf(image);
    ASSERT_NE(caption, nullptr);

    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    // The cascade collects the image and what depends on it into a list, and the undo record is
    // made from the head of that list.
    ObjDeleteCascade(image, &head, &tail);
    const UndoDescriptor d = {.verb = kUndoVerbDelete, .name = kUndoNameFromObjects, .hidden = 0, .text = nullptr};
    ASSERT_EQ(UndoRecordObjects(d, head, false), kStatusOk);
    // The rename happens while the image is out of the sketch, so the cascade doesn't reach it.
    // Its old name stays until the undo puts it back, and then it must be made from the parent's
    // name of that moment, not from the one it was deleted with.
    LabelSetUserText(a, "Q", false);
    EXPECT_EQ(Name(image, 0), "A'");  // out of the sketch: not renamed
    const int32_t refreshed = caption->recomputeCount;

    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_TRUE(ObjIsListed(image));
    EXPECT_EQ(Name(image, 0), "Q'");
    EXPECT_EQ(LabelGetState(image), kLabelDerived);
    EXPECT_EQ(caption->recomputeCount, refreshed + 1);

    // Redo deletes the image again, so a second rename and undo show that the name is remade on
    // each return, not just on the first.
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    LabelSetUserText(a, "V", false);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(Name(image, 0), "V'");
}

// ---- Polygons named by their vertices

TEST_F(LabelTest, TriangleLabelCountsAsShownWhileItsVerticesAreLabelled)
{
    SketchObject* a = Point(0, 0);
    SketchObject* b = Point(50, 0);
    SketchObject* c = Point(0, 50);
    SketchObject* triangle = Make(kRowPolygon, {a, b, c});
    EXPECT_EQ(Name(triangle, kLabelDerived), "ABC");
    LabelSetVisible(triangle, true, nullptr, false);  // shows the vertices instead
    // The triangle's own flag stays off because its name is carried by the labels of the vertices.
    // LabelIsShown below still answers true as long as these can be seen, so the flag alone
    // doesn't tell whether the label is shown.
    EXPECT_FALSE(triangle->detail->label.shown);
    EXPECT_TRUE(a->detail->label.shown && b->detail->label.shown && c->detail->label.shown);
    EXPECT_TRUE(LabelIsShown(triangle));
    gFakeText.calls.clear();
    LabelDraw(nullptr, triangle);  // the vertices draw the name
    EXPECT_TRUE(FakeTextCallsOf("GdiDrawTextAt").empty());
    // Hiding one vertex is enough: with B gone the name "ABC" can no longer be read from the
    // vertices, and the triangle stops counting as labelled.
    SetObjectHidden(b, kVisHiddenByUser, false);
    EXPECT_FALSE(LabelIsShown(triangle));
}

TEST_F(LabelTest, ShowingParentsLabelsTheVerticesOfADerivedName)
{
    SketchObject* a = Point(0, 0);
    SketchObject* b = Point(50, 0);
    SketchObject* segment = Make(kRowSegment, {a, b});
    SketchObject* midpoint = Make(kRowMidpoint, {segment});
    // The midpoint's parent is the segment, but a name derived from end points is shown by
    // labelling those, so the request is passed on one step further up.
    LabelShowParents(midpoint);
    EXPECT_FALSE(segment->detail->label.shown);  // its name is made of its endpoints'
    EXPECT_TRUE(a->detail->label.shown);
    EXPECT_TRUE(b->detail->label.shown);
}

// ---- Record 2005

std::vector<uint8_t> Record(SketchObject* object)
{
    // The body starts at the largest size a record can have and is cut to what was written, so
    // that comparing two records also compares their lengths.
    std::vector<uint8_t> body(kLabelRecordMax);
    uint32_t size = 0;
    LabelRecordWrite(object, body.data(), &size);
    body.resize(size);
    return body;
}

TEST_F(LabelTest, RecordRoundTripIsByteExact)
{
    struct Case {
        const char* text;
        bool shown;
        uint16_t assumed;
        int16_t dx, dy;
        double anchor;
    };
    // The texts cover both parities of length and both ways of holding a text, and the last one is
    // empty. The offsets and anchors include negative values and fractions, which a wrong width or
    // sign in the record would change.
    const Case cases[] = {
        {"A", true, 0, 8, 5, kLabelAnchorUnset},
        {"AB", false, 1, -20, -18, 0.25},
        {"Apex[12]", true, 0, 3, -4, 0.875},
        {"Seven 7", true, 1, 0, 0, -3.5},
        {"", false, 0, 8, 5, 0},
    };
    for (const Case& c : cases) {
        SketchObject* p = Point();
        LabelSetUserText(p, c.text, false);
        ObjSetLabelShown(p, c.shown);
        p->detail->label.assumed = c.assumed;
        p->detail->label.offsetX = c.dx;
        p->detail->label.offsetY = c.dy;
        p->detail->label.anchor = c.anchor;
        const std::vector<uint8_t> written = Record(p);
        const size_t length = std::strlen(c.text);
        // After 24 bytes of fields comes the text with its NUL, filled up to an even size. "A"
        // takes 2 bytes, 26 in all; "AB" needs 3 and takes 4, 28 in all; the empty text still
        // takes 2.
        EXPECT_EQ(written.size(), 26 + 2 * (length / 2)) << c.text;
        EXPECT_EQ(StreamGetU16(written.data()), kLabelTyped);
        EXPECT_EQ(StreamGetU16(written.data() + 22), length);

        LabelBlock block;
        ASSERT_EQ(LabelRecordRead(written, &block), kStatusOk) << c.text;
        SketchObject* q = Point();
        // The block takes the place of the label q was created with, so the text of that label is
        // freed first.
        LabelTextFree(&q->detail->label);
        ObjTakeLabel(q, block);
        EXPECT_EQ(Record(q), written) << c.text;
        EXPECT_EQ(Name(q, 0), c.text);
        EXPECT_EQ(q->detail->label.subscript, LabelSubscriptPosition(c.text, static_cast<int32_t>(length)));
        // A negative width means not measured yet. The size is not taken over from the record, and
        // has to be measured again before the label is placed.
        EXPECT_LT(q->detail->label.width, 0);
    }
}

// The stated length and the real number of text bytes are separate arguments so that a case can
// make them disagree. The state is at offset 0 and the length at 22; the other fields are zero.
std::vector<uint8_t> Body(uint16_t state, uint16_t length, size_t textBytes)
{
    std::vector<uint8_t> body(24 + textBytes, 'x');
    std::memset(body.data(), 0, 24);
    StreamPutU16(body.data(), state);
    StreamPutU16(body.data() + 22, length);
    return body;
}

TEST_F(LabelTest, DamagedRecordsAreRefusedBeforeAnythingIsCopied)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        StatusCode status;
    };
    std::vector<uint8_t> shortBody = Body(3, 0, 0);
    // One byte less than the 24 of the fixed fields.
    shortBody.resize(23);
    // Each pair sits at a limit. Two characters in two bytes leave no room for the NUL, while 255
    // in 256 just fit. The 256 characters have room enough, so it is the limit on the length that
    // refuses them. State 8 is the last one accepted and 9 the first refused, with a status of its
    // own.
    const Case cases[] = {
        {"shorter than its fields", shortBody, kStatusMalformed},
        {"text without room for its NUL", Body(3, 2, 2), kStatusMalformed},
        {"text longer than the record", Body(3, 40, 10), kStatusMalformed},
        {"text over 255 characters", Body(3, 256, 258), kStatusMalformed},
        {"255 characters", Body(3, 255, 256), kStatusOk},
        {"state 8", Body(8, 1, 2), kStatusOk},
        {"state 9", Body(9, 1, 2), kStatusNotRecognised},
        {"state 65535", Body(65535, 1, 2), kStatusNotRecognised},
    };
    for (const Case& c : cases) {
        LabelBlock block;
        EXPECT_EQ(LabelRecordRead(c.body, &block), c.status) << c.what;
        // A refused record must leave the block without heap text, so that the LabelTextFree below
        // is right for either outcome.
        if (c.status != kStatusOk) {
            EXPECT_EQ(block.heapLength, 0) << c.what;
        }
        LabelTextFree(&block);
    }
}

TEST_F(LabelTest, RecordReadAndRenameUnderAllocationFailures)
{
    // Nine characters and the NUL fill the ten text bytes. The text is too long to be held inline,
    // so reading it needs the heap and can run into a failing allocation.
    const std::vector<uint8_t> body = [] {
        std::vector<uint8_t> b = Body(7, 9, 10);
        std::memcpy(b.data() + 24, "Vertex[1]", 10);
        return b;
    }();
    RunWithAllocFailures(
        [&] {
            LabelBlock block;
            const StatusCode status = LabelRecordRead(body, &block);
            EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory);
            EXPECT_EQ(block.heapLength, status == kStatusOk ? 9 : 0);
            LabelTextFree(&block);
        },
        [](bool) {});
    SketchObject* a = Point();
    SketchObject* image = Reflect(a);
    LabelSetUserText(a, "Base", false);
    GetObjectLabel(image, kLabelDerived, nullptr);
    RunWithAllocFailures(
        [&] {
            // "Summit[2]" is too long for the block, and so is the "Summit'[2]" the image derives
            // from it. Setting "Base" again brings both names back to inline length, so each pass
            // starts from the same names.
            const StatusCode status = LabelSetUserText(a, "Summit[2]", false);
            EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory);
            LabelSetUserText(a, "Base", false);
        },
        [&](bool fired) {
            // After a failed allocation the image may have missed a step of the renaming, so its
            // name is checked just for a pass in which none failed.
            if (!fired) {
                EXPECT_EQ(Name(image, 0), "Base'");
            }
        });
}

// ---- Measuring, placement, dragging

TEST_F(LabelTest, MeasuringSubscriptedLabelsAndClampingTheOffset)
{
    struct Case {
        const char* text;
        int16_t width, height, baseWidth;
    };
    // With an advance of 7, "A[1]" is measured as the three characters "A[1", so 21 wide. Its
    // height is 13 + 13 / 3 = 17 in whole numbers, and the base width is the 7 of the "A" alone,
    // where the subscript will start.
    const Case cases[] = {
        {"A", 7, 13, 0},
        {"A[1]", 21, 17, 7},   // the text without its last character; a third taller
        {"[10]", 28, 13, 0},   // no subscript: all of it
    };
    for (const Case& c : cases) {
        SketchObject* p = Point(100, 50);
        LabelSetUserText(p, c.text, false);
        LabelSetVisible(p, true, nullptr, false);
        LabelMeasure(p);
        EXPECT_EQ(p->detail->label.width, c.width) << c.text;
        EXPECT_EQ(p->detail->label.height, c.height) << c.text;
        EXPECT_EQ(p->detail->label.baseWidth, c.baseWidth) << c.text;
    }
    SketchObject* hidden = Point(0, 0, kVisHiddenByUser);
    // A hidden object is not measured at all, so its width keeps the negative value.
    LabelMeasure(hidden);
    EXPECT_LT(hidden->detail->label.width, 0);
}

TEST_F(LabelTest, PointLabelHangsAtItsOffsetAndIsHitWithItsEdges)
{
    SketchObject* p = Point(100, 50);
    LabelSetUserText(p, "A", false);
    LabelSetVisible(p, true, nullptr, false);
    IntRect rect{};
    ASSERT_TRUE(LabelGetRect(p, &rect));
    // The offset of 8 and 5 from (100, 50) gives the corner (108, 55), and the size of 7 by 13 the
    // other one. The hit test counts the right and bottom edges as inside: x = 115 hits and 116
    // doesn't.
    EXPECT_TRUE(SameRect(rect, {108, 55, 115, 68}));
    EXPECT_TRUE(LabelHitTest({108, 55}, p));
    EXPECT_TRUE(LabelHitTest({115, 68}, p));
    EXPECT_FALSE(LabelHitTest({116, 60}, p));
    EXPECT_FALSE(LabelHitTest({107, 60}, p));
    // Moving the point carries the label along.
    PointSetPosition(p, 200, 80, 1, nullptr, true);
    ASSERT_TRUE(LabelGetRect(p, &rect));
    EXPECT_TRUE(SameRect(rect, {208, 85, 215, 98}));
    LabelSetVisible(p, false, nullptr, false);
    EXPECT_FALSE(LabelGetRect(p, &rect));
    EXPECT_FALSE(LabelHitTest({208, 85}, p));
}

TEST_F(LabelTest, DraggedLabelKeepsTouchingItsAnchor)
{
    SketchObject* p = Point(100, 50);
    LabelSetUserText(p, "AB", false);  // 14 by 13
    LabelSetVisible(p, true, nullptr, false);
    struct Case {
        IntPoint to;  // where the grabbed corner is dragged
        int16_t dx, dy;
    };
    // The offset is held between -(14 + 8) = -22 and 8 across, and between -(13 + 5) = -18 and 5
    // down. Dragging to (500, 500) asks for 400 and 450 and gets 8 and 5. The corner at (95, 52)
    // asks for -5 and 2, which is within the range and kept.
    const Case cases[] = {
        {{500, 500}, 8, 5},      // far right and down: the box's far corner
        {{-400, -400}, -22, -18},  // far left and up: width + 8, height + 5
        {{95, 52}, -5, 2},       // inside the box: where it is put
    };
    for (const Case& c : cases) {
        IntRect rect{};
        ASSERT_TRUE(LabelGetRect(p, &rect));
        // The label is grabbed 2 and 3 inside its corner, and the same distance is added to each
        // later position, so it is the corner that arrives at the target. The cases share one
        // point, so each drag starts where the last one ended.
        LabelDragBegin(p, {static_cast<int16_t>(rect.left + 2), static_cast<int16_t>(rect.top + 3)});
        LabelDragMove({static_cast<int16_t>(c.to.x + 2), static_cast<int16_t>(c.to.y + 3)});
        LabelDragEnd({static_cast<int16_t>(c.to.x + 2), static_cast<int16_t>(c.to.y + 3)});
        EXPECT_EQ(p->detail->label.offsetX, c.dx);
        EXPECT_EQ(p->detail->label.offsetY, c.dy);
        ASSERT_TRUE(LabelGetRect(p, &rect));
        EXPECT_EQ(rect.left, 100 + c.dx);
        EXPECT_EQ(rect.top, 50 + c.dy);
    }
}

TEST_F(LabelTest, ShowingAtAPointPutsTheCornerJustAboveAndLeft)
{
    SketchObject* p = Point(100, 50);
    LabelSetUserText(p, "A", false);
    const IntPoint at = {110, 60};
    LabelSetVisible(p, true, &at, false);
    IntRect rect{};
    // The far corner ends one short of the given point on both axes. With a size of 7 by 13 the
    // near corner is then (102, 46), an offset of 2 and -4 from the point, within what a drag
    // would allow.
    ASSERT_TRUE(LabelGetRect(p, &rect));
    EXPECT_EQ(rect.right, 109);
    EXPECT_EQ(rect.bottom, 59);
}

TEST_F(LabelTest, PathLabelsHangAlongThePath)
{
    SketchObject* a = Point(0, 100);
    SketchObject* b = Point(200, 100);
    SketchObject* segment = Make(kRowSegment, {a, b});
    LabelSetUserText(segment, "s", false);
    LabelSetVisible(segment, true, nullptr, false);
    // The default place is a quarter of the way along: x = 50 on a segment 200 long. The usual
    // offset is added to that position as it is to a point's.
    EXPECT_DOUBLE_EQ(segment->detail->label.anchor, 0.25);
    IntRect rect{};
    ASSERT_TRUE(LabelGetRect(segment, &rect));
    EXPECT_EQ(rect.left, 50 + 8);
    EXPECT_EQ(rect.top, 100 + 5);
    // Dragging along the path moves the anchor, not only the offset.
    LabelDragBegin(segment, {rect.left, rect.top});
    // The drag ends without a move before it, so the end has to apply the position itself. An
    // offset alone could carry the label no more than 8 right of x = 50. The anchor therefore goes
    // to 150 / 200 = 0.75, and what remains is an offset of 0 and -10.
    LabelDragEnd({150, 90});
    EXPECT_NEAR(segment->detail->label.anchor, 0.75, 1e-9);
    ASSERT_TRUE(LabelGetRect(segment, &rect));
    EXPECT_EQ(rect.left, 150);
    EXPECT_EQ(rect.top, 90);
}

// ---- Drawing

TEST_F(LabelTest, DrawsTheBaseThenASmallerLowerSubscript)
{
    SketchObject* p = Point(100, 50);
    LabelSetUserText(p, "A[12]", false);
    LabelSetVisible(p, true, nullptr, false);
    // The base is drawn in this size and the subscript in 16, four fifths of it. The fake's
    // metrics are fixed, so the positions below don't depend on the size.
    p->detail->style.size = 20;
    gFakeText.calls.clear();
    LabelDraw(nullptr, p);
    const std::vector<FakeTextCall> runs = FakeTextCallsOf("GdiDrawTextAt");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "A");
    EXPECT_EQ(runs[0].x, 108);
    EXPECT_EQ(runs[0].y, 55);
    EXPECT_EQ(runs[0].style.size, 20);
    EXPECT_EQ(runs[1].text, "12");
    // The subscript starts where the base ends, a base width of 7 to the right, and a third of the
    // label's height of 17 lower: 5 in whole numbers, so y = 60. The brackets are not drawn.
    EXPECT_EQ(runs[1].x, 108 + 7);
    EXPECT_EQ(runs[1].y, 55 + 17 / 3);
    EXPECT_EQ(runs[1].style.size, 16);
}

TEST_F(LabelTest, PrintingBringsEachRunToThePage)
{
    SketchObject* p = Point(100, 50);
    LabelSetUserText(p, "B", false);
    LabelSetVisible(p, true, nullptr, false);
    PrintModeScope printing;
    // The offset is added before the scale is applied: 108 - 100 = 8 becomes 16, and 55 - 40 = 15
    // becomes 30. In the other order x would be 116.
    gPrintScale = 2.0;
    gPrintOffset = {-100, -40};
    gFakeText.calls.clear();
    LabelDraw(nullptr, p);
    // Both globals are put back before the first assertion, because a failing ASSERT leaves the
    // test at once and the next test would run with this page's scale.
    gPrintScale = 1.0;
    gPrintOffset = {0, 0};
    const std::vector<FakeTextCall> runs = FakeTextCallsOf("GdiDrawTextAt");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].x, (108 - 100) * 2);
    EXPECT_EQ(runs[0].y, (55 - 40) * 2);
}

}  // namespace
