#include <gtest/gtest.h>

#include "core/base/memory.h"
#include "core/model/object_query.h"
#include "core/model/walk.h"
#include "graph_fixture.h"

namespace {

enum : int32_t {
    kRowSegment = 2,
    kRowButton = 66,
    kRowCaptionOf = 90,
};

class Queries : public GraphTest {
protected:
    void TearDown() override
    {
        gTextUpdateMode = 0;
        GraphTest::TearDown();
    }
};

TEST_F(Queries, ValueDependentsFollowHiddenCaptions)
{
    SketchObject* p = Point();
    EXPECT_FALSE(ObjHasValueDependents(p));
    SketchObject* caption = Make(kRowCaptionOf, {p});
    ASSERT_EQ(caption->objClass, kClassText);
    EXPECT_TRUE(ObjHasValueDependents(p));
    SetObjectHidden(caption, kVisHiddenByUser, false);
    EXPECT_FALSE(ObjHasValueDependents(p));
    Make(kRowCaptionOf, {caption});
    EXPECT_TRUE(ObjHasValueDependents(p));  // through the hidden caption's own shown caption
    Make(kRowSegment, {p, Point()});
    EXPECT_TRUE(ObjHasValueDependents(p));
}

struct SkipCase {
    int32_t mode;
    bool shown;
    bool showsValue;
    bool skips;
};

TEST_F(Queries, TextSkippingByUpdateMode)
{
    const SkipCase cases[] = {
        {0, true, false, false}, {0, true, true, false}, {0, false, false, true}, {0, false, true, false},
        {1, true, false, true},  {1, true, true, false}, {2, true, true, true},   {3, false, true, true},
    };
    for (const SkipCase& c : cases) {
        SketchObject* p = Point();
        if (c.showsValue)
            Make(kRowCaptionOf, {p});
        if (!c.shown)
            SetObjectHidden(p, kVisHiddenByUser, false);
        gTextUpdateMode = c.mode;
        EXPECT_EQ(ObjCanSkipText(p), c.skips) << c.mode << c.shown << c.showsValue;
        gTextUpdateMode = 0;
    }
}

TEST_F(Queries, GivenKindOfAnEditedTool)
{
    SketchObject* p = Point();
    EXPECT_EQ(ObjGivenKind(p), 4);
    sketch->givens = static_cast<ToolGiven*>(MemAlloc(sizeof(ToolGiven), kMemZero));
    ASSERT_NE(sketch->givens, nullptr);
    sketch->givens[0] = ToolGiven{p, 7};
    sketch->givenCount = 1;
    p->givenIndex = 0;
    EXPECT_EQ(ObjGivenKind(p), 7);
    EXPECT_TRUE(ObjIsEditedGiven(p));
    p->givenIndex = 1;
    EXPECT_EQ(ObjGivenKind(p), 4);
}

TEST_F(Queries, ReverseChainAndIntersectability)
{
    SketchObject* a = Point();
    SketchObject* b = Point();
    SketchObject* s = Make(kRowSegment, {a, b});
    a->chain = b;
    b->chain = s;
    s->chain = nullptr;
    SketchObject* head = a;
    ObjReverseChain(&head);
    EXPECT_EQ(head, s);
    EXPECT_EQ(s->chain, b);
    EXPECT_EQ(b->chain, a);
    EXPECT_EQ(a->chain, nullptr);
    EXPECT_FALSE(ObjCanIntersect(a));
    EXPECT_TRUE(ObjCanIntersect(s));
}

TEST_F(Queries, TextObjectsTakeTheClassColourInTheirStyle)
{
    sketch->prefs.colors[9] = 0x030201;
    SketchObject* caption = Make(kRowCaptionOf, {Point()});
    EXPECT_EQ(caption->style.red, 2);
    EXPECT_EQ(caption->style.green, 3);
    EXPECT_EQ(caption->style.blue, 4);
    SketchObject* p = Point();
    EXPECT_EQ(p->style.red, 0);  // a label style keeps inheriting its colour
}

TEST_F(Queries, RecomputingAButtonChangesNothing)
{
    EXPECT_EQ(ConstructionRow(kRowButton).compute, NoCompute);
    EXPECT_EQ(ConstructionRow(0).compute, FreeCompute);
    SketchObject* button = Make(kRowButton, {Point()});
    ASSERT_EQ(button->objClass, kClassButton);
    button->bounds = {1, 2, 3, 4};
    RecomputeObject(button, nullptr, true);
    EXPECT_EQ(button->defined, 1);
    EXPECT_EQ(button->bounds.right, 3);
    EXPECT_EQ(button->recomputeCount, 1);
}

}  // namespace
