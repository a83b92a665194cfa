// Objects to name and describe: the point fixture's sketch with the string
// globals loaded, and names given through the label module. Tests that need
// names skip while the label module keeps no text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/memory.h"
#include "core/base/text.h"
#include "core/text/labels.h"

class NameFixture : public PointFixture {
public:
    void SetUp() override
    {
        PointFixture::SetUp();
        TextLoadStringGlobals();
    }

    // Types each name; false when one does not read back as typed.
    static bool Name(std::initializer_list<std::pair<SketchObject*, const char*>> names)
    {
        for (const auto& [object, text] : names) {
            LabelSetUserText(object, text, false);
            int32_t length = 0;
            const char* label = GetObjectLabel(object, 0, &length);
            if (std::string(label, static_cast<size_t>(length)) != text)
                return false;
        }
        return true;
    }

    // Replaces the object's parameter block by the words.
    static void SetParams(SketchObject* object, const std::vector<uint32_t>& words)
    {
        ListFree(&object->params);
        for (uint32_t w : words)
            ASSERT_TRUE(ListAppend(&object->params, w));
    }

    // A block of byteCount zero bytes with reals and words at byte offsets.
    static std::vector<uint32_t> Block(size_t byteCount, std::initializer_list<std::pair<size_t, double>> reals,
                                       std::initializer_list<std::pair<size_t, int32_t>> ints = {})
    {
        std::vector<uint32_t> words((byteCount + 3) / 4, 0);
        auto* bytes = reinterpret_cast<uint8_t*>(words.data());
        for (const auto& [at, value] : reals)
            std::memcpy(bytes + at, &value, sizeof value);
        for (const auto& [at, value] : ints)
            std::memcpy(bytes + at, &value, sizeof value);
        return words;
    }

    SketchObject* Segment(SketchObject* a, SketchObject* b) { return Make(kRowSegment, {a, b}); }
};

