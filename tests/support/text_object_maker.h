// A defined text object of class 0 made from a tree, for the programs that
// need merged text without the test fixtures: size-12 text at (10, 10).
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/model/classes.h"
#include "core/model/object.h"
#include "core/text/text_objects.h"

// Takes over the parents and the tree; null when the object cannot be made.
inline SketchObject* MakeTextObject(int32_t row, int32_t kind, ListHandle parents, LayoutNode* root)
{
    TextInitRecord init = {.root = root, .style = {}, .x = 10, .y = 10};
    init.style.size = 12;
    CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = kClassText, .lineStyle = 0,
                          .kind = kind, .color = 0};
    uint16_t status = 0;
    SketchObject* object = CreateObjectFromRecord(record, &init, parents, 0, nullptr, true, false, &status, false);
    if (object)
        object->defined = 1;
    return object;
}
