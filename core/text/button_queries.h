// What other modules ask of an action button before the button module answers
// for every button: they answer as for objects that are no action button.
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
    double speed;      // the packed real of its motion entry
    int32_t forward;   // direction bit
    int32_t mode;      // motion mode
};
// The targets of an animation button into targets; returns their count.
int32_t ButtonAnimateTargets(const SketchObject* button, ButtonTarget* targets, int32_t capacity);
