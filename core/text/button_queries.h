// What the floors below the button module ask of an action button; the
// answers come from the button module through the core hooks.
#pragma once

#include <cstdint>

struct SketchObject;

// An action button's type (0 hide, 1 show, 2 animate, 3 move, ...); -1 for none.
int32_t ButtonGetType(const SketchObject* button);
// A move button's speed setting.
int32_t ButtonMoveSpeed(const SketchObject* button);
// One moving point of an animation button.
struct ButtonTarget {
    SketchObject* point;
    double speed;      // the speed of its motion record
    int32_t forward;   // the direction bit of its record (bit 28: backward or random)
    int32_t mode;      // the direction mode of its record
};
// The targets of an animation button into targets; returns their count.
int32_t ButtonAnimateTargets(const SketchObject* button, ButtonTarget* targets, int32_t capacity);
