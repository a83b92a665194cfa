#include "core/model/motion_tick.h"

void SkStopMotion(Sketch*) {}
