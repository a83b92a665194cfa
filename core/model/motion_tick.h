// The sketch's motion task. Stands in for the motion tick until it lands: no
// motion task is ever started, so stopping one does nothing.
#pragma once

struct Sketch;

void SkStopMotion(Sketch* sketch);
