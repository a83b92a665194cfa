// The value interface of the class table: how captions and merged text quote
// the parts of an object that shows a value (its name, its value, its caption).
#pragma once

#include <cstdint>

#include "core/model/styles.h"

struct SketchObject;
struct LayoutNode;

struct ValueInterface {
    int32_t (*hasValue)(const SketchObject* object);
    int32_t (*partCount)(const SketchObject* object);
    void (*partFlags)(const SketchObject* object, int32_t part, int32_t* changes, int32_t* showsNames);
    // fresh 1: the node is new and the caller's; 0: it is the object's and is
    // copied with the two copy flags as the options of LayCopyForValue.
    LayoutNode* (*partLayout)(SketchObject* object, int32_t part, int32_t* dropFontAndSize, int32_t* stacksAsRows,
                              int32_t* wrapInStyle, TextStyle* style, int32_t* fresh);
};
