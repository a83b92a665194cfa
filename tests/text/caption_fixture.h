// A caption made from markup, as the text-object and in-place editing tests
// create them: class 0, kind 19, size-12 text at (x, y) of the current sketch.
#pragma once

#include <string>

#include "core/model/classes.h"
#include "core/model/object.h"
#include "core/text/text_objects.h"
#include "text_fixture.h"

// Null when memory runs out.
inline SketchObject* MakeCaption(const std::string& markup, int32_t x = 10, int32_t y = 20)
{
    TextInitRecord init = {.root = ParseTree(markup).release(), .style = {}, .x = x, .y = y};
    if (!init.root)
        return nullptr;
    init.style.size = 12;
    uint16_t status = 0;
    CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kClassText, .lineStyle = 0,
                          .kind = 19, .color = 0};
    return CreateObjectFromRecord(record, &init, 0, 0, nullptr, true, false, &status, false);
}
