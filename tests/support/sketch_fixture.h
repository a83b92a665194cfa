// A fresh current sketch for each test, freed and the previous one restored
// afterwards, plus small helpers the sketch tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/model/constructions.h"
#include "core/geometry/path.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "fake_platform.h"

template <typename Objects>
inline ListHandle HandleListOf(const Objects& objects)
{
    ListHandle list = 0;
    for (const SketchObject* o : objects)
        EXPECT_TRUE(ListAppend(&list, o->handle));
    return list;
}

inline ListHandle HandleList(std::initializer_list<const SketchObject*> objects) { return HandleListOf(objects); }

inline ListHandle HandleList(const std::vector<SketchObject*>& objects) { return HandleListOf(objects); }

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

// A kind that objects of the class carry, for free objects of any class.
inline int32_t KindOfClass(int32_t objClass)
{
    static constexpr int32_t kKinds[] = {19, 4, 14, 22, 15, 16, 37, 43, 34, 33, 20, 28, 24, 25, 51, 52, 61, 66};
    return kKinds[objClass];
}

// Puts a free point at (x, y) without recomputing anything.
inline void Move(SketchObject* point, double x, double y)
{
    *ObjClassPart<PointClassData>(point) = {.x = x, .y = y};
}

inline void Move(SketchObject* point, RealPoint at) { Move(point, at.x, at.y); }

inline bool SameRect(const IntRect& a, const IntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Record transfer sides: an object's class record, and a byte buffer read or
// written in the given mode at version 2.
inline TransferSide ObjectSide(SketchObject* object)
{
    TransferSide side{};
    side.mode = kTransferObject;
    side.addressing = kTransferObjectRecord;
    side.base = reinterpret_cast<uint8_t*>(object);
    return side;
}

inline TransferSide BytesSide(TransferMode mode, std::vector<uint8_t>& bytes)
{
    TransferSide side{};
    side.mode = mode;
    side.cursor = bytes.data();
    side.length = static_cast<uint32_t>(bytes.size());
    side.version = 2;
    return side;
}

inline TransferSide StoredSide(std::vector<uint8_t>& bytes) { return BytesSide(kTransferStored, bytes); }

class SketchFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        FakePlatformReset();
        sketch = SkCreate(0, nullptr);
        ASSERT_NE(sketch, nullptr);
        SetCurrentSketch(sketch, &previous);
    }

    void TearDown() override
    {
        SkFree(sketch);
        SetCurrentSketch(previous, nullptr);
    }

    // An object of the construction row on the parents, made without a
    // duplicate search and not yet recomputed.
    static SketchObject* CreateFromRow(int32_t row, ListHandle parents, void* extra = nullptr, ListHandle params = 0)
    {
        uint16_t status = 0;
        const Construction& c = kConstructionTable[row];
        CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = c.resultClass,
                              .lineStyle = 0, .kind = c.resultKind, .color = 0};
        return CreateObjectFromRecord(record, extra, parents, params, nullptr, true, false, &status, false);
    }

    // A defined free point at (x, y).
    static SketchObject* PointAt(double x, double y)
    {
        uint16_t status = 0;
        SketchObject* p = CreateObject(0, nullptr, 0, 0, true, false, &status);
        EXPECT_NE(p, nullptr);
        Move(p, x, y);
        p->defined = 1;
        return p;
    }

    // An object of the row on the parents, computed.
    static SketchObject* Made(int32_t row, std::initializer_list<const SketchObject*> parents)
    {
        SketchObject* o = CreateFromRow(row, HandleList(parents));
        EXPECT_NE(o, nullptr);
        if (o)
            RecomputeObject(o, nullptr, true);
        return o;
    }

    Sketch* sketch = nullptr;
    Sketch* previous = nullptr;
};
