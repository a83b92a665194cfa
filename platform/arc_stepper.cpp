/*
 * Yields the points of an elliptic arc one by one: set up once, then use x and y and step on until
 * the counter passes n.
 */
#include "platform/arc_stepper.h"

#include <algorithm>
#include <cmath>

void RenderArcStepBegin(ArcStepper* s)
{
    s->sweep = s->start - s->end;
    // Start 3 and end 1 give 2, which wraps to about -4.28.
    if (s->sweep > 0)
        s->sweep = -(kArcFullTurn - s->sweep);
    // A full circle of radius 100 gets 157 steps.
    const double steps = std::trunc(std::fabs(s->sweep) * (s->rx + s->ry) / 8);
    s->n = static_cast<int32_t>(std::clamp(steps, 4.0, 1024.0));
    s->k = 0;
    const double delta = s->sweep / s->n;
    s->cosDelta = std::cos(delta);
    s->sinDelta = std::sin(delta);
    s->minusSinPhi = -std::sin(s->start);
    s->cosPhi = std::cos(s->start);
    s->firstX = s->cx + s->rx * std::cos(s->start);
    s->firstY = s->cy + s->ry * std::sin(s->start);
    s->x = s->firstX;
    s->y = s->firstY;
}

void RenderArcStepNext(ArcStepper* s)
{
    if (s->n == s->k + 1 && s->end == kArcFullTurn) {
        s->x = s->firstX;
        s->y = s->firstY;
        ++s->k;
        return;
    }
    ++s->k;
    // This is cos(phi - delta), and delta is never positive, so phi grows. Both results need the
    // old pair, hence the locals.
    const double cosPhi = s->cosPhi * s->cosDelta - s->sinDelta * s->minusSinPhi;
    const double minusSinPhi = s->cosPhi * s->sinDelta + s->cosDelta * s->minusSinPhi;
    s->cosPhi = cosPhi;
    s->minusSinPhi = minusSinPhi;
    s->x = s->cx + s->rx * cosPhi;
    s->y = s->cy - s->ry * minusSinPhi;
}

bool RenderArcStepDone(const ArcStepper* s)
{
    return s->k > s->n;
}
