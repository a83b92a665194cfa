// Calls of the text objects and the in-place editor into modules that are not
// built yet. Each stands where the state of its module is empty: no sketch listeners, no text palette, no
// selection analysis.
#pragma once

#include <cstdint>

#include "core/model/styles.h"

struct SketchObject;
struct LayoutNode;
struct GraphicsPort;
struct Sketch;

// Sketch listeners of the drawing pass.
struct SketchListener {
    void (*callback)(SketchListener* listener, Sketch* sketch, GraphicsPort* port);
    SketchListener* next;
};
void SkListenerAdd(SketchListener* listener);
void SkListenerRemove(SketchListener* listener);

// Commands and the text palette.
int32_t CmdToggleTextPalette(int32_t show);
