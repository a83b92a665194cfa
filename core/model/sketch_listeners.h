// Sketch-change listeners: callbacks that the drawing pass runs after it has
// drawn, so that transient feedback (mark animations, the marquee, dialogs'
// previews) is drawn into every redraw and removed by the next one. The
// listeners form one stack of caller-owned nodes; a node stays on it from
// SkListenerAdd to SkListenerRemove.
#pragma once

#include <cstdint>

#include "core/base/rect.h"

struct GraphicsPort;
struct Sketch;
struct SkListener;

using SkListenerCallback = void (*)(SkListener* listener, const IntRect& rect, GraphicsPort* port);

struct SkListener {
    SkListener* next;  // pushed before this one
    SkListenerCallback callback;
    Sketch* sketch;    // null: every sketch
    void* data;        // the caller's
};

// Fills the node and pushes it; the node.
SkListener* SkListenerAdd(SkListener* listener, SkListenerCallback callback, Sketch* sketch, void* data);
// Unlinks the node wherever it is on the stack; the node that was below it.
SkListener* SkListenerRemove(SkListener* listener);
// Calls the listeners of the current sketch (or of any), oldest first, with the
// drawn rectangle and the port; the number of listeners on the stack.
int32_t SkNotifyListeners(const IntRect& rect, GraphicsPort* port);
