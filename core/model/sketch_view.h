// The sketch's relation to its views: the view-extent timer and trace erasing,
// which go through the platform layer and the shell.
#pragma once

#include "core/base/rect.h"

struct Sketch;

void SkUpdateViewRect(bool clipLargeCurves);
void SkResetView(Sketch* sketch);
