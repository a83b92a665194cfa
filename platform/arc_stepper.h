// Walks an elliptic arc in equal angle steps by incremental rotation, for arcs
// and ellipses too large for the device context's own ellipse calls. The walk
// gives n + 1 points: the first point and n more; a whole ellipse (end angle
// exactly 2pi) ends on its first point bit for bit.
#pragma once

#include <cstdint>

struct ArcStepper {
    double cx, cy;
    double firstX, firstY;
    double x, y;          // the current point
    double start, end;    // radians
    double sweep;         // start - end, less 2pi when positive: in (-2pi, 0]
    double cosDelta, sinDelta;
    double rx, ry;
    double minusSinPhi, cosPhi;
    int32_t n;
    int32_t k;
};

inline constexpr double kArcFullTurn = 6.2831853071796;

// Needs cx, cy, rx, ry, start and end.
void RenderArcStepBegin(ArcStepper* s);
void RenderArcStepNext(ArcStepper* s);
bool RenderArcStepDone(const ArcStepper* s);
