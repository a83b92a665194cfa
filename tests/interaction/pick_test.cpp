/*
 * Drives object picking the way a dialog would and checks what reaches its callbacks. PickBegin
 * registers a filter, a pick and an optional miss callback with one user pointer, and clicks and
 * pointer moves then run through them until PickEnd or PickCancel. The callbacks here only record
 * their arguments in a Dialog, which the tests read back. The hover highlight is tested as well,
 * including hidden and deleted objects.
 */
#include "core/interaction/pick.h"

#include <gtest/gtest.h>

#include <vector>

#include "../geometry/point_fixture.h"
#include "core/model/object_list.h"

namespace {

constexpr uint8_t kHover = 0x01;

// What the dialog side saw.
struct Dialog {
    SketchObject* refuse = nullptr;
    std::vector<SketchObject*> asked;  // filter calls; null for the notifications
    std::vector<SketchObject*> picked;
    std::vector<SketchObject*> missed;
};

// A null object is a notification, not a question. It is recorded like the others and answered
// with 0.
int32_t Filter(void* user, SketchObject* object)
{
    auto* d = static_cast<Dialog*>(user);
    d->asked.push_back(object);
    return object && object != d->refuse;
}

// The tests compare only the address of this function, to see that the pick's continuation is
// handed back.
int32_t After(void*)
{
    return 7;
}

PickAfterFn Pick(void* user, SketchObject* object)
{
    static_cast<Dialog*>(user)->picked.push_back(object);
    return After;
}

PickAfterFn Miss(void* user, SketchObject* object)
{
    static_cast<Dialog*>(user)->missed.push_back(object);
    return nullptr;
}

class PickTest : public PointFixture {
protected:
    void TearDown() override
    {
        // The highlight is held outside the fixture, so it is dropped while the objects still
        // exist.
        PickSetHoverObject(nullptr);
        PointFixture::TearDown();
    }
};

TEST_F(PickTest, ClicksReachTheCallbacks)
{
    SketchObject* p = Free(40, 40);
    SketchObject* refused = Free(120, 40);
    Dialog d;
    d.refuse = refused;
    PickBegin(&d, Filter, Pick, Miss);
    ASSERT_EQ(d.asked, std::vector<SketchObject*>{nullptr});  // the prompt

    PickAfterFn after = nullptr;
    // The click returns 1 when a callback ran, and a miss counts too.
    EXPECT_EQ(PickClick({40, 40}, &after), 1);
    EXPECT_EQ(d.picked, std::vector<SketchObject*>{p});
    EXPECT_EQ(after, After);
    EXPECT_EQ(PickUserData(), &d) << "what the continuation is run on";

    EXPECT_EQ(PickClick({300, 300}, &after), 1);  // empty space
    EXPECT_EQ(PickClick({120, 40}, &after), 1);   // refused
    // The miss callback can tell the two cases apart: null for empty space, the object itself when
    // the filter refused it.
    EXPECT_EQ(d.missed, (std::vector<SketchObject*>{nullptr, refused}));
    // The miss callback returned null, and that replaces the continuation left by the earlier
    // pick.
    EXPECT_EQ(after, nullptr);
    EXPECT_EQ(refused->objFlags & kHover, 0);
    PickEnd();
    EXPECT_EQ(d.asked.back(), nullptr);
    EXPECT_EQ(p->objFlags & kHover, 0);
    EXPECT_FALSE(PickTrack({40, 40}));  // picking is over
    EXPECT_EQ(PickUserData(), nullptr);

    Dialog quiet;
    PickBegin(&quiet, Filter, Pick, nullptr);
    EXPECT_EQ(PickClick({300, 300}, &after), 0);  // no miss callback: nothing ran
    PickCancel();
}

TEST_F(PickTest, TheCandidateHighlightComesAndGoesButKeepsABitSetBefore)
{
    SketchObject* p = Free(40, 40);
    SketchObject* q = Free(120, 40);
    q->objFlags |= kHover;  // highlighted by someone else
    Dialog d;
    PickBegin(&d, Filter, Pick, Miss);
    EXPECT_TRUE(PickTrack({40, 40}));
    EXPECT_EQ(p->objFlags & kHover, kHover);
    EXPECT_TRUE(PickTrack({120, 40}));
    EXPECT_EQ(p->objFlags & kHover, 0);
    EXPECT_EQ(q->objFlags & kHover, kHover);
    d.asked.clear();
    EXPECT_FALSE(PickTrack({300, 300}));
    EXPECT_EQ(q->objFlags & kHover, kHover);  // not ours to clear
    // Leaving the last candidate tells the filter once, with null.
    EXPECT_EQ(d.asked, std::vector<SketchObject*>{nullptr});
    d.asked.clear();
    EXPECT_FALSE(PickTrack({300, 300}));  // nothing before, nothing now: no call
    EXPECT_TRUE(d.asked.empty());
    PickCancel();
}

TEST_F(PickTest, AHoverHighlightShowsAHiddenObjectUntilTheNextOne)
{
    SketchObject* hidden = Free(40, 40);
    SetObjectHidden(hidden, kVisHiddenByUser, false);
    SketchObject* shown = Free(120, 40);
    // The call returns the object highlighted before, here none.
    EXPECT_EQ(PickSetHoverObject(hidden), nullptr);
    EXPECT_EQ(hidden->visibility, kVisShown);
    EXPECT_EQ(hidden->objFlags & kHover, kHover);
    EXPECT_EQ(PickSetHoverObject(hidden), hidden);  // already highlighted: nothing changes
    EXPECT_EQ(PickSetHoverObject(shown), hidden);
    // Moving on restores the visibility the object had, so a look at a hidden object does not
    // unhide it.
    EXPECT_EQ(hidden->visibility, kVisHiddenByUser);
    EXPECT_EQ(hidden->objFlags & kHover, 0);
    EXPECT_EQ(shown->objFlags & kHover, kHover);
    EXPECT_EQ(PickSetHoverObject(nullptr), shown);
    EXPECT_EQ(shown->objFlags & kHover, 0);
    EXPECT_EQ(shown->visibility, kVisShown);
}

TEST_F(PickTest, AnObjectDeletedWhileHighlightedIsForgotten)
{
    SketchObject* p = Free(40, 40);
    PickSetHoverObject(p);
    DeleteObject(p, true, true);
    // A null result shows that the deletion cleared the remembered pointer, which would otherwise
    // be used after the free.
    EXPECT_EQ(PickSetHoverObject(nullptr), nullptr);
}

}  // namespace
