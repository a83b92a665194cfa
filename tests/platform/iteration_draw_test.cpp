// Iterated images drawn on a Qt image through the point shape row: the whole
// orbit, then the final image only (written as iteration_images.png and
// iteration_final.png).
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/files/preferences.h"
#include "core/geometry/iteration.h"
#include "core/geometry/point.h"
#include "core/model/handles.h"
#include "core/model/draw.h"
#include "core/model/object.h"
#include "core/model/walk.h"
#include "platform/qt/draw_style.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "sketch_fixture.h"
#include "drawing_port.h"

namespace {

// Builds a small iteration with the core object calls, then draws its point images onto an
// offscreen Qt image and reads single pixels back. The fixture fixes the global iteration limit
// around each test and supplies helpers that create objects by row number. One rule and one images
// object serve both drawing passes; only the rule's final-only flag differs between them.
constexpr ColorRef kRed = 0x0000FF;
constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 120;

class IterDrawTest : public SketchFixture {
public:
    void SetUp() override
    {
        SketchFixture::SetUp();
        // The limit is a global preference, so the old value is kept here for TearDown to put
        // back.
        savedLimit = gPreferences.maxIterations;
        gPreferences.maxIterations = 2500;
        RenderSetBlendWeight(0);
    }

    void TearDown() override
    {
        gPreferences.maxIterations = savedLimit;
        SketchFixture::TearDown();
    }

    // Parents must already exist, as they are passed in by pointer. The new object is recomputed
    // at once, so objects built on it start from current values.
    static SketchObject* Make(int32_t row, std::initializer_list<const SketchObject*> parents)
    {
        SketchObject* o = CreateFromRow(row, HandleList(parents));
        EXPECT_NE(o, nullptr);
        if (o)
            RecomputeObject(o, nullptr, true);
        return o;
    }

    static SketchObject* Free(double x, double y)
    {
        SketchObject* p = Make(0, {});
        PointSetPosition(p, x, y, 1, nullptr, false);
        return p;
    }

    static GraphicsPort PortOn(Dc* dc) { return DrawingPortOn(dc, kWidth, kHeight); }

    int32_t savedLimit = 0;
};

TEST_F(IterDrawTest, ImagesAreDrawnWhereTheOrbitGoes)
{
    // A at (20, 60) moves to mid(A, B) with B at (180, 60): the midpoint's
    // images stand at x = 140, 160 and 170.
    SketchObject* a = Free(20, 60);
    SketchObject* segment = Make(2, {a, Free(180, 60)});
    SketchObject* mid = Make(1, {segment});
    std::vector<SketchObject*> objects = {a, mid};
    IterMade made{};
    // Depth 3 replaces A by the midpoint three times: A goes to 100, 140, 160, and the midpoint to
    // (100 + 180) / 2 = 140, then 160, then 170.
    IterCreateArgs args{.objects = objects, .depthParameter = nullptr, .preImageCount = 1, .mapCount = 1,
                        .depth = 3, .finalOnly = false, .nonPointOnly = false, .tabulate = false, .random = false,
                        .preview = false};
    SketchObject* rule = IterCreate(args, &made);
    ASSERT_NE(rule, nullptr);
    // The collecting call takes the address of head and may change it, so rule keeps its own
    // pointer for the later lookups.
    SketchObject* head = rule;
    ObjCollectDependents(&head, true);
    ObjRecomputeChain(head, true, nullptr);
    SketchObject* images = nullptr;
    // Two objects are iterated, so the midpoint's images are recognised by their first parent, not
    // by their place among the children.
    for (uint16_t i = 0; !images && i < 4; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(rule->children, i));
        images = child && ObjParent(child, 0) == mid ? child : nullptr;
    }
    ASSERT_NE(images, nullptr);
    images->color = static_cast<int32_t>(kRed);

    struct Pass {
        int32_t finalOnly;
        const char* file;
        std::vector<int32_t> drawn;
        std::vector<int32_t> blank;
    };
    // The midpoint itself at x = 100 must stay white, since only its images are drawn.
    const Pass passes[] = {
        {0, "iteration_images.png", {140, 160, 170}, {100, 120}},
        {1, "iteration_final.png", {170}, {140, 160}},
    };
    for (const Pass& pass : passes) {
        // A fresh white image for each pass keeps the first pass's red points at 140 and 160 out
        // of the second.
        Dc* dc = QtDcCreate(kWidth, kHeight);
        ASSERT_NE(dc, nullptr);
        DcFillRect(dc, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorWhite));
        GraphicsPort port = PortOn(dc);
        // Nothing is recomputed after this change, so the drawing call alone must respond to the
        // flag.
        IterRuleData(rule)->finalOnly = pass.finalOnly;
        IterImagesDraw(&port, images);
        QtDcSavePng(dc, pass.file);
        for (int32_t x : pass.drawn)
            EXPECT_EQ(QtDcPixel(dc, x, 60), kRed) << pass.file << " " << x;
        for (int32_t x : pass.blank)
            EXPECT_EQ(QtDcPixel(dc, x, 60), kColorWhite) << pass.file << " " << x;
        QtDcFree(dc);
    }
}

}  // namespace
