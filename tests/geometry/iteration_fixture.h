// Iteration rules over the point fixture: a pre-image A with segments to fixed
// points, whose midpoints are the images, so that every image can be worked
// out by hand and compared with what a rule stores.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/files/preferences.h"
#include "core/geometry/iteration.h"
#include "core/model/handles.h"
#include "core/values/expr_record.h"
#include "core_fixture.h"
#include "point_fixture.h"
#include "core/model/kind_table.h"
#include "core/model/constructions.h"

// Builds small sketches, creates iteration rules on them and reads back what the rules stored. A
// test makes a pre-image and its midpoints, hands them to Rule, runs Recompute so that the images
// are worked out, finds the rule's child with ImagesOf and reads its instances with Shown. The
// global iteration limit is pinned for the length of a test and then put back, so expected depths
// do not hang on the preference in force.
class IterFixture : public PointFixture {
public:

    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(core.started);
        savedLimit = gPreferences.maxIterations;
        gPreferences.maxIterations = 2500;
    }

    void TearDown() override
    {
        gPreferences.maxIterations = savedLimit;
        PointFixture::TearDown();
    }

    // The midpoint of a segment from a to a new free point at target.
    SketchObject* MidpointTo(SketchObject* a, RealPoint target)
    {
        SketchObject* b = Free(target.x, target.y);
        SketchObject* segment = Make(kRowSegment, {a, b});
        // Kept in creation order, so segments[0] is the segment behind the first midpoint made.
        segments.push_back(segment);
        return Make(kRowMidpoint, {segment});
    }

    // A free value (class 11) holding v.
    SketchObject* Value(double v, bool valid = true)
    {
        uint16_t status = 0;
        CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kCalcClass,
                              .lineStyle = 0, .kind = kKindMeasurement, .color = 0};
        SketchObject* value = CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
        EXPECT_NE(value, nullptr);
        // Written straight into the object, so a test can also set up an invalid measurement or a
        // NaN.
        value->defined = 1;
        CalcData(value)->meas.valid = valid;
        CalcData(value)->meas.value = v;
        return value;
    }

    // The list holds n pre-images first, then m groups of n images, one group per map. {a, b, c,
    // b, b, a} with n = 2 and m = 2 sends (a, b) to (c, b) and to (b, a).
    SketchObject* Rule(std::vector<SketchObject*> objects, int32_t n, int32_t m, int32_t depth,
                       IterMade* made = nullptr, SketchObject* depthParameter = nullptr, bool preview = true)
    {
        IterMade ignored{};
        IterCreateArgs args{.objects = objects, .depthParameter = depthParameter, .preImageCount = n,
                            .mapCount = m, .depth = depth, .finalOnly = false, .nonPointOnly = false,
                            .tabulate = false, .random = false, .preview = preview};
        return IterCreate(args, made ? made : &ignored);
    }

    // The rule's iterated-images child whose kept object is o.
    static SketchObject* ImagesOf(SketchObject* rule, const SketchObject* o)
    {
        uint16_t count = 0;
        ListEntriesAndCount(rule->children, &count);
        for (uint16_t i = 0; i < count; ++i) {
            SketchObject* child = ObjFromHandle(ListGet(rule->children, i));
            if (child && child->objClass == kClassIteratedImage && ObjParent(child, 0) == o)
                return child;
        }
        return nullptr;
    }

    static std::vector<PointShapeInstance> Shown(SketchObject* images)
    {
        std::vector<PointShapeInstance> out;
        // The lambda captures nothing so that it can serve as a plain callback; the vector travels
        // through user. The cast fits point images only, so a segment's images must not be read
        // this way.
        IterWalkInstances(images, [](void* user, const void* instance, int32_t) -> int32_t {
            static_cast<std::vector<PointShapeInstance>*>(user)->push_back(
                *static_cast<const PointShapeInstance*>(instance));
            return 1;
        }, &out);
        return out;
    }

    static void Recompute(SketchObject* rule)
    {
        SketchObject* head = rule;
        // The call takes head by address, and the recompute then starts from whatever head holds
        // afterwards.
        ObjCollectDependents(&head, true);
        ObjRecomputeChain(head, true, nullptr);
    }

    static int32_t ObjectCount()
    {
        int32_t count = 0;
        for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
            ++count;
        return count;
    }

    CoreScope core;
    std::vector<SketchObject*> segments;
    int32_t savedLimit = 0;
};
