// Sketch-change listeners: callbacks that the drawing pass runs after it has
// drawn. Stands in for the listener stack of the transform dialogs: with no
// listener registered, notifying calls nothing.
#pragma once

#include <cstdint>

#include "core/base/rect.h"

struct GraphicsPort;

// The number of listeners called.
int32_t SkNotifyListeners(const IntRect& rect, GraphicsPort* port);
