// Edits as a user makes them, with Undo, Redo and the release of the history:
// clicks and drags of the arrow tool, Split/Merge, Delete and Select All from
// their menu items, and the page as the writer gives it before and after.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/geometry/loci.h"
#include "core/geometry/point.h"
#include "core/interaction/arrow_tool.h"
#include "core/interaction/drag.h"
#include "core/interaction/motion.h"
#include "core/model/graph_edit.h"
#include "core/model/kinds.h"
#include "core/text/labels.h"
#include "core/text/markup.h"
#include "core/text/tables.h"
#include "doc_builder.h"
#include "exec_fixture.h"
#include "fake_clock.h"
#include "fake_motion_platform.h"

namespace {

class EditHistory : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        FakeMotionPlatformReset();
        sketch->window = {0, 0, 600, 400};
        ArrowResetPoint();
    }

    void TearDown() override
    {
        ArrowSketchClosing(sketch);
        DragEnd();
        ExecTest::TearDown();
    }

    static IntPoint At(RealPoint p)
    {
        return {static_cast<int16_t>(std::lround(p.x)), static_cast<int16_t>(std::lround(p.y))};
    }

    // A click of the arrow tool on the point; with extend, Shift adds it to the selection.
    static void Click(SketchObject* point, bool extend = false) { ClickAt(PointPosition(point), extend); }

    static void ClickAt(RealPoint p, bool extend)
    {
        const MouseMods mods = extend ? kMouseShift : 0;
        const IntPoint at = At(p);
        ArrowMouseMove(mods, at, true);
        ArrowMouseDown(mods, at);
        ArrowMouseUp(mods, at);
    }

    // A press on the point, a move by (dx, dy) and the release there.
    static void DragBy(SketchObject* point, int dx, int dy)
    {
        const IntPoint from = At(PointPosition(point));
        const IntPoint to = {static_cast<int16_t>(from.x + dx), static_cast<int16_t>(from.y + dy)};
        ArrowMouseMove(0, from, true);
        ArrowMouseDown(0, from);
        ArrowMouseMove(0, to, true);
        MotionTick();
        ArrowMouseUp(0, to);
    }

    // The page as a save writes it, without the selection: an undo selects
    // what it puts back.
    static std::vector<uint8_t> Page()
    {
        const std::vector<SketchObject*> selected = SelectionOldestFirst();
        SelClear();
        StatusCode status = 0;
        std::vector<uint8_t> bytes = BuilderWriteSketch(gCurrentSketch, true, false, &status);
        EXPECT_EQ(status, kStatusOk);
        for (SketchObject* o : selected)
            SelAdd(o);
        return bytes;
    }

    // The objects of the page read back from what a save writes.
    static int32_t ObjectsReadBack()
    {
        const std::vector<uint8_t> bytes = Page();
        StreamHandle stream = 0;
        EXPECT_EQ(StreamOpenMemoryCopy(bytes.data(), bytes.size(), &stream), kStatusOk);
        Sketch* read = nullptr;
        const SaveOptions values = {.context = kContextPage, .sectionLevel = 4, .formatLevel = 4};
        EXPECT_EQ(SkFileRead(stream, &read, nullptr, nullptr, false, values, nullptr), kStatusOk);
        StreamFreeMemory(stream);
        if (!read)
            return -1;
        int32_t count = 0;
        {
            SketchScope scope(read);
            count = ObjectCount();
        }
        SkFree(read);
        return count;
    }

    // Every listed object stands after all of its parents.
    static testing::AssertionResult ParentsFirst()
    {
        SkRenumberObjects();
        for (const SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
            for (const uint32_t handle : ObjParentEntries(o)) {
                const SketchObject* parent = ObjFromHandle(handle);
                if (!ObjIsListed(parent) || parent->stamp > o->stamp)
                    return testing::AssertionFailure() << "object " << o->handle << " before its parent " << handle;
            }
        }
        return testing::AssertionSuccess();
    }

    // Split/Merge as its menu item runs it, on what the clicks selected.
    static StatusCode SplitMerge(std::initializer_list<SketchObject*> clicked)
    {
        Select({});
        bool extend = false;
        for (SketchObject* o : clicked) {
            Click(o, extend);
            extend = true;
        }
        return Run(CMD_SPLIT_MERGE);
    }

    static StatusCode Delete(SketchObject* point)
    {
        Select({});
        Click(point);
        return Run(CMD_DELETE);
    }

    // A merge animates its point on this clock.
    FakeClockScope clock;
};

TEST_F(EditHistory, DeleteThenUndoGivesBackThePageByteForByte)
{
    struct Case {
        const char* name;
        bool all;
    };
    for (const Case& c : {Case{"a point with dependents, early in the list", false}, Case{"Select All", true}}) {
        SCOPED_TRACE(c.name);
        UndoDropHistory(sketch, 0);
        SketchObject* a = Free(100, 100);
        SketchObject* b = Free(200, 120);
        SketchObject* ab = Make(kRowSegment, {a, b});
        SketchObject* c1 = Free(300, 200);
        Make(kRowMidpoint, {ab});
        Make(kRowCircleCentrePoint, {c1, b});
        const std::vector<uint8_t> before = Page();
        if (c.all) {
            Select({});
            ASSERT_EQ(Run(CMD_SELECT_ALL), kStatusOk);
        } else {
            Click(a);
        }
        ASSERT_EQ(Run(CMD_DELETE), kStatusOk);
        const std::vector<uint8_t> deleted = Page();
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(Run(CMD_UNDO), kStatusOk);
            EXPECT_TRUE(Page() == before) << "undo " << round;
            ASSERT_EQ(Run(CMD_REDO), kStatusOk);
            EXPECT_EQ(Page(), deleted) << "redo " << round;
        }
        ASSERT_EQ(Run(CMD_UNDO), kStatusOk);
        Select({});
        ASSERT_EQ(Run(CMD_SELECT_ALL), kStatusOk);
        ASSERT_EQ(Run(CMD_DELETE), kStatusOk);
        EXPECT_EQ(sketch->firstObject, nullptr);
    }
}

// A point merged onto a segment, then split from it, both undone and redone:
// the split's step must hold the lists the point has at the redo, not those it
// gave back at the undo, which the undone merge freed. Releasing the history,
// as closing the page does, then frees every list once.
TEST_F(EditHistory, SplitFromAfterMergeToPathFreesEachListOnceWhenTheHistoryGoes)
{
    SketchObject* a = Free(100, 100);
    SketchObject* b = Free(300, 100);
    SketchObject* ab = Make(kRowSegment, {a, b});
    SketchObject* p = Free(200, 160);
    Make(kRowSegment, {p, Free(250, 250)});
    DragBy(p, 10, 0);
    Select({});
    Click(p);
    ClickAt({150, 100}, true);  // on the segment
    ASSERT_TRUE(SelIsSelected(ab));
    ASSERT_EQ(Run(CMD_SPLIT_MERGE), kStatusOk);
    ASSERT_EQ(p->row, kRowPointOnPath);
    ASSERT_EQ(SplitMerge({p}), kStatusOk);
    ASSERT_EQ(p->row, 0);
    for (const int32_t code : {CMD_UNDO, CMD_UNDO, CMD_REDO, CMD_REDO})
        ASSERT_EQ(Run(code), kStatusOk);
    ASSERT_EQ(Run(CMD_UNDO), kStatusOk);
    EXPECT_EQ(p->row, kRowPointOnPath);
    EXPECT_EQ(ObjParentEntries(p).size(), 1u);
    EXPECT_EQ(ObjParent(p, 0), ab);
    ASSERT_EQ(Run(CMD_REDO), kStatusOk);
    EXPECT_EQ(p->row, 0);
    UndoDropHistory(sketch, 0);
    EXPECT_EQ(p->parents, 0u);
    EXPECT_EQ(p->params, 0u);
    ASSERT_EQ(Run(CMD_UNDO), -1);  // nothing left to undo
}

// Undoing deletions made after a merge, and then the merge, brings back the
// locus the merge took away (its path would have come to follow its driver)
// after all of its parents: the path moved after the point it was merged onto.
// A save then keeps every object.
TEST_F(EditHistory, UndoingAMergeAfterLaterDeletionsKeepsParentsFirst)
{
    SketchObject* x = Free(40, 300);
    SketchObject* y = Free(80, 300);
    SketchObject* driver = Free(100, 100);
    SketchObject* p = Free(100, 200);
    SketchObject* path = Make(kRowSegment, {p, Free(200, 200)});
    SketchObject* z = Free(120, 300);
    SketchObject* traced = Make(kRowMidpoint, {Make(kRowSegment, {driver, Free(300, 100)})});
    bool existed = true;
    SketchObject* locus = LocusCreate(traced, driver, path, &existed);
    ASSERT_NE(locus, nullptr);
    SketchObject* w = Free(160, 300);
    SketchObject* v = Free(200, 300);
    const int32_t objects = ObjectCount();
    ASSERT_EQ(ObjectsReadBack(), objects);
    ASSERT_EQ(Delete(x), kStatusOk);
    ASSERT_EQ(Delete(y), kStatusOk);
    ASSERT_EQ(SplitMerge({p, traced}), kStatusOk);
    ASSERT_FALSE(ObjIsListed(p));
    ASSERT_FALSE(ObjIsListed(locus));
    ASSERT_EQ(Delete(z), kStatusOk);
    ASSERT_EQ(Run(CMD_UNDO), kStatusOk);
    ASSERT_EQ(Delete(w), kStatusOk);
    ASSERT_EQ(Delete(v), kStatusOk);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Run(CMD_UNDO), kStatusOk);
    ASSERT_TRUE(ObjIsListed(p));
    ASSERT_TRUE(ObjIsListed(locus));
    EXPECT_TRUE(ParentsFirst());
    EXPECT_EQ(ObjectsReadBack(), objects - 2);
}

// Merging re-derives the kinds of the polygons built on the merged point:
// merging two vertices of a quadrilateral makes it and its image triangles,
// a triangle moved along a vector from the merged point, or at an angle one
// of whose points is merged, stays a triangle; undo gives each the kind it had.
TEST_F(EditHistory, MergingAPointKeepsTheKindsOfThePolygonsBuiltOnIt)
{
    struct Case {
        const char* name;
        int32_t row;       // of the image: its first parent is the polygon, then the given points
        int32_t points;
        bool vertex;       // merge the last vertex onto the one before, else the image's first point onto a spare one
        int32_t vertices;
        int32_t merged;    // the kind of both polygons while the merge holds
    };
    const Case cases[] = {
        {"two vertices of a quadrilateral", kRowTranslateByVector, 2, true, 4, kKindTriangle},
        {"the start of the vector a triangle moves along", kRowTranslateByVector, 2, false, 3, kKindTriangle},
        {"a point of the angle a triangle moves at by a fixed distance", 26, 3, false, 3, kKindTriangle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RealPoint corners[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
        std::vector<SketchObject*> points;
        for (int32_t i = 0; i < c.vertices; ++i)
            points.push_back(Free(corners[i].x, corners[i].y));
        ListHandle parents = 0;
        for (SketchObject* p : points)
            ASSERT_TRUE(ListAppend(&parents, p->handle));
        SketchObject* polygon = CreateFromRow(kRowPolygon, parents);
        SketchObject* from = Free(300, 300);
        ListHandle imageParents = 0;
        ASSERT_TRUE(ListAppend(&imageParents, polygon->handle));
        ASSERT_TRUE(ListAppend(&imageParents, from->handle));
        for (int32_t i = 1; i < c.points; ++i)
            ASSERT_TRUE(ListAppend(&imageParents, Free(300 + 40 * i, 320 - 60 * (i - 1))->handle));
        SketchObject* image = CreateFromRow(c.row, imageParents, nullptr, c.points > 2 ? Reals({50}) : 0);
        ASSERT_NE(image, nullptr);
        SketchObject* spare = Free(400, 60);
        SkRefreshAllObjects(false);
        const int32_t kind = polygon->kind;
        ASSERT_EQ(image->kind, kind);
        if (c.vertex)
            ASSERT_EQ(SplitMerge({points[c.vertices - 1], points[c.vertices - 2]}), kStatusOk);
        else
            ASSERT_EQ(SplitMerge({from, spare}), kStatusOk);
        EXPECT_EQ(polygon->kind, c.merged);
        EXPECT_EQ(image->kind, c.merged);
        ASSERT_EQ(Run(CMD_UNDO), kStatusOk);
        EXPECT_EQ(polygon->kind, kind);
        EXPECT_EQ(image->kind, kind);
        Select({});
        ASSERT_EQ(Run(CMD_SELECT_ALL), kStatusOk);
        ASSERT_EQ(Run(CMD_DELETE), kStatusOk);
    }
}

// A segment named from its ends (a measurement of its length asked for the
// name), one end merged onto an unnamed point: deleting that point and
// undoing gives back the page as it was, without a letter for the point.
TEST_F(EditHistory, UndoingADeletionAfterAMergeHandsOutNoName)
{
    SketchObject* a = Free(100, 100);
    SketchObject* b = Free(200, 100);
    SketchObject* ab = Make(kRowSegment, {a, b});
    SketchObject* length = Make(kRowLength, {ab});
    ASSERT_EQ(LabelGetState(ab), kLabelDerived);
    Select({length});
    ASSERT_EQ(Run(CMD_DELETE), kStatusOk);
    SketchObject* c = Free(300, 200);
    ASSERT_EQ(SplitMerge({b, c}), kStatusOk);
    ASSERT_EQ(ObjParent(ab, 1), c);
    const int32_t state = LabelGetState(c);
    const std::vector<uint8_t> merged = Page();
    ASSERT_EQ(Delete(c), kStatusOk);
    ASSERT_FALSE(ObjIsListed(ab));
    ASSERT_EQ(Run(CMD_UNDO), kStatusOk);
    EXPECT_EQ(LabelGetState(c), state);
    EXPECT_TRUE(Page() == merged);
}

// A redo orders what the merge moves as the first application did, although
// an undone deletion in between put one of the point's segments last among
// its children.
TEST_F(EditHistory, RedoingAMergeAfterAnUndoneDeletionGivesTheSamePage)
{
    SketchObject* p = Free(100, 100);
    SketchObject* end = Free(40, 300);
    Make(kRowSegment, {p, end});
    Make(kRowSegment, {p, Free(200, 300)});
    Make(kRowSegment, {Free(50, 350), Free(250, 350)});
    Select({});
    Click(p);
    ClickAt({150, 350}, true);  // on the last segment
    ASSERT_EQ(Run(CMD_SPLIT_MERGE), kStatusOk);
    ASSERT_EQ(p->row, kRowPointOnPath);
    const std::vector<uint8_t> merged = Page();
    Select({});
    const RealPoint on = PointPosition(p);
    const RealPoint far = PointPosition(end);
    ClickAt({(on.x + far.x) / 2, (on.y + far.y) / 2}, false);  // on the first segment of the point
    ASSERT_EQ(Run(CMD_DELETE), kStatusOk);
    for (const int32_t code : {CMD_UNDO, CMD_UNDO, CMD_REDO})
        ASSERT_EQ(Run(code), kStatusOk);
    EXPECT_TRUE(Page() == merged);
}

// A path left undefined keeps what its last defined state gave it, and a
// later drag that defines it for a while changes that: a redone merge onto
// it puts the point where the merge put it, not where the path now projects.
TEST_F(EditHistory, RedoingAMergeOntoAnUndefinedPathGivesTheSamePage)
{
    SketchObject* d = Free(300, 100);
    SketchObject* first = Make(kRowSegment, {Free(100, 100), Free(300, 300)});
    SketchObject* second = Make(kRowSegment, {Free(100, 300), d});
    SketchObject* crossing = Make(kRowIntersectStraights, {first, second});
    SketchObject* path = Make(kRowSegment, {crossing, Free(400, 200)});
    SketchObject* p = Free(300, 150);
    DragBy(d, -150, 150);  // the segments no longer cross
    ASSERT_EQ(path->defined, 0);
    Select({p, path});
    ASSERT_EQ(Run(CMD_SPLIT_MERGE), kStatusOk);
    ASSERT_EQ(p->row, kRowPointOnPath);
    const std::vector<uint8_t> merged = Page();
    DragBy(d, 150, -110);  // they cross elsewhere
    ASSERT_EQ(path->defined, 1);
    for (const int32_t code : {CMD_UNDO, CMD_UNDO, CMD_REDO})
        ASSERT_EQ(Run(code), kStatusOk);
    EXPECT_EQ(path->defined, 0);
    EXPECT_TRUE(Page() == merged);
}

// A table headed by a distance from a point shows, once the point is merged
// onto another, the other's name, and after the undo the point's again.
TEST_F(EditHistory, MergingAPointRenamesTheTextsThatShowIt)
{
    SketchObject* b = Free(100, 100);
    SketchObject* distance = Make(kRowDistance, {b, Free(200, 100)});
    SketchObject* table = Make(kRowMeasureTable, {distance});
    const auto heading = [table] {
        const LayoutNode* node = TableCellAt(table, 1, 1)->node;
        LayWriteOptions plain{.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain};
        std::string text(node ? LayNodeToTemplate(node, nullptr, &plain) : 0, '\0');
        if (node)
            LayNodeToTemplate(node, text.data(), &plain);
        return text;
    };
    const std::string before = heading();
    ASSERT_NE(before.find(GetObjectLabel(b, kLabelProvisional, nullptr)), std::string::npos) << before;
    SketchObject* c = Free(300, 200);
    ASSERT_EQ(SplitMerge({b, c}), kStatusOk);
    const std::string merged = heading();
    EXPECT_NE(merged, before);
    EXPECT_NE(merged.find(GetObjectLabel(c, kLabelProvisional, nullptr)), std::string::npos) << merged;
    ASSERT_EQ(Run(CMD_UNDO), kStatusOk);
    EXPECT_EQ(heading(), before);
    ASSERT_EQ(Run(CMD_REDO), kStatusOk);
    EXPECT_EQ(heading(), merged);
}

// Undoing a graph edit or a drag gives back the page byte for byte: objects
// an edit moved after a new parent go back to their places in the list, a
// point merged onto a path gets its kind back, and a point dragged along its
// path its parameter. Redoing gives the edited page again.
TEST_F(EditHistory, UndoingAnEditGivesBackThePageByteForByte)
{
    struct Figure {
        std::vector<SketchObject*> clicked;  // for Split/Merge; empty: a drag of moved
        std::vector<RealPoint> clickedAt;    // then clicks on these places
        SketchObject* moved;
    };
    struct Case {
        const char* name;
        std::function<Figure(EditHistory&)> build;
    };
    const Case cases[] = {
        {"a point merged onto a point made after it: its segment and the midpoint move after the target",
         [](EditHistory& t) {
             SketchObject* p = t.Free(100, 100);
             SketchObject* pr = t.Make(kRowSegment, {p, t.Free(300, 300)});
             t.Make(kRowMidpoint, {pr});
             SketchObject* q = t.Free(180, 60);
             return Figure{{p, q}, {}, nullptr};
         }},
        {"a point merged onto a segment made after it, the point moving after the segment",
         [](EditHistory& t) {
             SketchObject* p = t.Free(100, 100);
             t.Make(kRowSegment, {p, t.Free(40, 300)});
             t.Make(kRowSegment, {t.Free(50, 200), t.Free(250, 200)});
             return Figure{{p}, {{150, 200}}, nullptr};
         }},
        {"a point merged onto a segment made after it that takes away a locus: the locus's path would follow "
         "its driver",
         [](EditHistory& t) {
             SketchObject* driver = t.Free(100, 100);
             SketchObject* p = t.Free(200, 250);
             SketchObject* path = t.Make(kRowSegment, {p, t.Free(300, 250)});
             SketchObject* traced = t.Make(kRowMidpoint, {t.Make(kRowSegment, {driver, t.Free(100, 300)})});
             bool existed = true;
             EXPECT_NE(LocusCreate(traced, driver, path, &existed), nullptr);
             t.Make(kRowSegment, {driver, t.Free(300, 100)});
             return Figure{{p}, {{250, 100}}, nullptr};
         }},
        {"a point of a kind of its own merged onto a segment",
         [](EditHistory& t) {
             SketchObject* p = t.Free(100, 100);
             p->kind = kKindOriginPoint;
             t.Make(kRowSegment, {t.Free(50, 200), t.Free(250, 200)});
             return Figure{{p}, {{150, 200}}, nullptr};
         }},
        {"a point shared by two segments split in two",
         [](EditHistory& t) {
             SketchObject* p = t.Free(200, 200);
             t.Make(kRowSegment, {p, t.Free(100, 300)});
             t.Make(kRowSegment, {p, t.Free(300, 300)});
             return Figure{{p}, {}, nullptr};
         }},
        {"a point on a segment dragged along it",
         [](EditHistory& t) {
             SketchObject* s = t.Make(kRowSegment, {t.Free(50, 100), t.Free(350, 160)});
             SketchObject* on = t.Make(kRowPointOnPath, {s}, Reals({0.3}));
             SkRefreshAllObjects(false);
             return Figure{{}, {}, on};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Figure figure = c.build(*this);
        const std::vector<uint8_t> before = Page();
        if (figure.moved) {
            DragBy(figure.moved, 37, 21);
        } else {
            Select({});
            bool extend = false;
            for (SketchObject* o : figure.clicked) {
                Click(o, extend);
                extend = true;
            }
            for (RealPoint at : figure.clickedAt)
                ClickAt(at, true);
            ASSERT_EQ(Run(CMD_SPLIT_MERGE), kStatusOk);
        }
        const std::vector<uint8_t> edited = Page();
        ASSERT_TRUE(edited != before);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(Run(CMD_UNDO), kStatusOk);
            EXPECT_TRUE(Page() == before) << "undo " << round;
            ASSERT_EQ(Run(CMD_REDO), kStatusOk);
            EXPECT_TRUE(Page() == edited) << "redo " << round;
        }
        Select({});
        ASSERT_EQ(Run(CMD_SELECT_ALL), kStatusOk);
        ASSERT_EQ(Run(CMD_DELETE), kStatusOk);
        UndoDropHistory(sketch, 0);
    }
}

}  // namespace
