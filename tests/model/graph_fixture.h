// A current sketch to build small constructions in, with helpers that make
// points and constructions from handle lists.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "core/base/list.h"
#include "core/interaction/commands.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/sketch.h"
#include "fake_platform.h"
#include "sketch_fixture.h"

class GraphTest : public SketchFixture {
protected:
    void SetUp() override
    {
        SketchFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be looked for here before going on.
        if (HasFatalFailure())
            return;
        // Cleared after the base setup, so bits left over from it are not mistaken for ones a test
        // caused.
        gCmdDirtyMask = 0;
    }

    SketchObject* Point()
    {
        uint16_t status = 0;
        return CreateObject(0, nullptr, 0, 0, true, false, &status);
    }

    // Without a status pointer the code goes to a local, so CreateObject still gets a valid
    // address and the caller sees only the returned object.
    SketchObject* Make(int32_t row, std::initializer_list<const SketchObject*> parents, ListHandle params = 0,
                       uint16_t* status = nullptr, bool recordUndo = false)
    {
        uint16_t ignored = 0;
        return CreateObject(row, nullptr, HandleList(parents), params, true, recordUndo, status ? status : &ignored);
    }

    int32_t ObjectCount() const
    {
        int32_t n = 0;
        for (SketchObject* o = sketch->firstObject; o; o = o->next)
            ++n;
        return n;
    }
};
