// The core started with a front sketch, construction helpers, commands run as
// a menu choice runs them (bound, refreshed, executed), and a snapshot of the
// sketch to compare before and after an undo.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/geometry/marks.h"
#include "core/interaction/commands.h"
#include "core/interaction/current_tool.h"
#include "core/model/undo.h"
#include "core_fixture.h"
#include "fake_command_host.h"

// What an undo must bring back of each listed object.
struct ObjectShot {
    SketchObject* object;
    int32_t visibility;
    int32_t defined;
    int32_t traced;
    std::vector<uint32_t> parents;
    bool operator==(const ObjectShot&) const = default;
};

inline std::vector<ObjectShot> Shoot()
{
    std::vector<ObjectShot> shot;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        const auto parents = ObjParentEntries(o);
        shot.push_back({o, o->visibility, o->defined, o->traced, {parents.begin(), parents.end()}});
    }
    return shot;
}

// The same objects in the same states, in any list order: putting deleted
// objects back keeps parents before children but not the old order.
inline bool SameObjects(std::vector<ObjectShot> a, std::vector<ObjectShot> b)
{
    const auto byObject = [](const ObjectShot& x, const ObjectShot& y) { return x.object < y.object; };
    std::sort(a.begin(), a.end(), byObject);
    std::sort(b.begin(), b.end(), byObject);
    return a == b;
}

inline std::vector<SketchObject*> SelectionOldestFirst()
{
    std::vector<SketchObject*> selected;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        selected.insert(selected.begin(), o);
    return selected;
}

inline std::vector<SketchObject*> ParentsOf(const SketchObject* o)
{
    std::vector<SketchObject*> parents;
    for (uint32_t handle : ObjParentEntries(o))
        parents.push_back(ObjFromHandle(handle));
    return parents;
}

class ExecTest : public PointFixture {
public:
    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(core.started);
        FakeCommandHostReset();
        ActivateSketch();
        CmdPoolFree();
        CmdSetShiftMode(false);
        ToolSetKind(kToolTranslate);
        CmdFlush();
    }

    void TearDown() override
    {
        CmdFlush();
        CmdPoolFree();
        PointFixture::TearDown();
    }

    // Binds the command (once), refreshes it with the current selection and
    // runs it when enabled; the handler's status, or -1 when disabled.
    static StatusCode Run(int32_t code)
    {
        uint16_t record = Record(code);
        int32_t text = 0, state = 0, enabled = 0;
        uint32_t arg = 0;
        CmdRecordState(record, &text, &state, &enabled, &arg);
        return enabled ? CmdExecute(record) : -1;
    }

    // The command's record, refreshed.
    static uint16_t Record(int32_t code)
    {
        uint16_t record = 0;
        if (!CmdFindRecord(code, &record)) {
            const CmdItem item = {.ownerTag = 2, .menu = 7, .itemId = static_cast<uint32_t>(code)};
            EXPECT_EQ(CmdRegister(item, code, &record), kStatusOk);
        }
        CmdMarkDirty(kCommandDefs[code].bucket);
        CmdFlush();
        return record;
    }

    static int32_t UndoSteps()
    {
        int32_t n = 0;
        for (const UndoRecord* r = gCurrentSketch->undoNewest; r; r = r->previous)
            ++n;
        return n;
    }

    // The objects listed after the first count ones.
    static std::vector<SketchObject*> NewObjects(size_t count)
    {
        std::vector<SketchObject*> made;
        size_t i = 0;
        for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
            if (i++ >= count)
                made.push_back(o);
        return made;
    }

    SketchObject* Seg(RealPoint a, RealPoint b) { return Make(kRowSegment, {Free(a.x, a.y), Free(b.x, b.y)}); }
    SketchObject* LineThrough(RealPoint a, RealPoint b) { return Make(kRowLine, {Free(a.x, a.y), Free(b.x, b.y)}); }
    SketchObject* Round(RealPoint centre, double radius)
    {
        return Make(kRowCircleCentrePoint, {Free(centre.x, centre.y), Free(centre.x + radius, centre.y)});
    }
    // The sketch's coordinate system, made once.
    static SketchObject* System() { return MarkFindCoordSystem(kGridSquare, true, nullptr); }

    CoreScope core;
};
