// Transient feedback drawn during the sketch's redraw, never straight onto the
// window: the animation of marked objects and the selection marquee. The mark
// animation runs modally: it registers a sketch listener that draws its
// current frame, and lets the core keep updating between frames.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/rect.h"
#include "core/model/sketch_listeners.h"

struct GraphicsPort;
struct SketchObject;

struct MarkSegment {
    IntPoint start;
    IntPoint end;
};

struct MarkAnimation {
    int32_t type;    // the mark slot that completed the group
    int32_t frames;  // N
    int32_t half;    // N / 2
    int32_t frame;   // 1..N
    IntRect rect;    // the current frame's bounds; empty: nothing to draw
    SketchObject* objects[3];
    int32_t count;
    IntRect reference[2];  // outlined rectangles (centres, measures, the mirror's points)
    MarkSegment s;         // the interpolated dashes run from s towards t
    MarkSegment t;
    int32_t radius;  // the angle mark's, in pixels
    double startAngle;
    double endAngle;
    bool angleDefined;
    SkListener listener;
};

inline constexpr int32_t kMarkFrameMilliseconds = 50;

// Sets up the animation of the group's objects (null entries are absent).
void FeedbackMarkSetup(MarkAnimation* animation, std::span<SketchObject* const> objects, int32_t type);
// The outlines nested in frame i: 1, 2, ... up to N / 2, then down again.
int32_t FeedbackOutlineCount(const MarkAnimation* animation);
void FeedbackMarkFrame(MarkAnimation* animation);
void FeedbackDrawMark(SkListener* listener, const IntRect& rect, GraphicsPort* port);
// count outlines around the rectangle, each 4 pixels further out.
void FeedbackNestedOutlines(GraphicsPort* port, const IntRect& rect, int32_t count, bool circles);
