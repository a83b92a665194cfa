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

inline ListHandle HandleList(std::initializer_list<const SketchObject*> objects)
{
    ListHandle list = 0;
    for (const SketchObject* o : objects)
        EXPECT_TRUE(ListAppend(&list, o->handle));
    return list;
}

inline ListHandle RealsList(std::initializer_list<double> values)
{
    ListHandle list = 0;
    for (double v : values) {
        uint32_t words[2];
        std::memcpy(words, &v, sizeof v);
        EXPECT_TRUE(ListAppend(&list, words[0]));
        EXPECT_TRUE(ListAppend(&list, words[1]));
    }
    return list;
}

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakePlatformReset();
        sketch = SkCreate(0, nullptr);
        ASSERT_NE(sketch, nullptr);
        SetCurrentSketch(sketch, &previous);
        gCmdDirtyMask = 0;
    }

    void TearDown() override
    {
        SkFree(sketch);
        SetCurrentSketch(previous, nullptr);
    }

    SketchObject* Point()
    {
        uint16_t status = 0;
        return CreateObject(0, nullptr, 0, 0, true, false, &status);
    }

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

    Sketch* sketch = nullptr;
    Sketch* previous = nullptr;
};
