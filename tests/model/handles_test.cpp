#include "core/model/handles.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/model/object.h"

namespace {

// Enough objects to make the table grow several times.
TEST(ObjHandles, EveryHandleFindsItsObjectAcrossGrowth)
{
    std::vector<SketchObject> objects(5000);
    for (SketchObject& o : objects)
        ASSERT_TRUE(ObjHandleAcquire(&o));
    for (const SketchObject& o : objects) {
        ASSERT_NE(o.handle, 0U);
        EXPECT_EQ(ObjFromHandle(o.handle), &o);
    }
    for (const SketchObject& o : objects)
        ObjHandleRelease(o.handle);
    for (const SketchObject& o : objects)
        EXPECT_EQ(ObjFromHandle(o.handle), nullptr);
    EXPECT_EQ(ObjFromHandle(0), nullptr);
    EXPECT_EQ(ObjFromHandle(gObjHandleCapacity), nullptr);
}

// A released handle is taken again only after every other free one: when it
// comes back, the table has no free slot left.
TEST(ObjHandles, AReleasedHandleComesBackLast)
{
    SketchObject first{};
    ASSERT_TRUE(ObjHandleAcquire(&first));
    const uint32_t released = first.handle;
    ObjHandleRelease(released);
    ObjHandleRelease(released);  // a second release changes nothing
    const uint32_t capacity = gObjHandleCapacity;
    std::vector<SketchObject> others(capacity + 1);
    size_t taken = 0;
    do
        ASSERT_TRUE(ObjHandleAcquire(&others[taken]));
    while (others[taken++].handle != released && taken < capacity);
    EXPECT_EQ(others[taken - 1].handle, released);
    EXPECT_EQ(gObjHandleCapacity, capacity);
    ASSERT_TRUE(ObjHandleAcquire(&others[taken++]));
    EXPECT_GT(gObjHandleCapacity, capacity);
    for (size_t i = 0; i < taken; ++i)
        ObjHandleRelease(others[i].handle);
}

}  // namespace
