/*
 * Keeps a stack of callbacks and runs them for a rectangle and port, the oldest first. The nodes
 * belong to the callers and must stay in place until SkListenerRemove unlinks them; the stack only
 * links them.
 */
#include "core/model/sketch_listeners.h"

#include "core/model/sketch.h"

static SkListener* gSkListeners = nullptr;  // the top of the stack

SkListener* SkListenerAdd(SkListener* listener, SkListenerCallback callback, Sketch* sketch, void* data)
{
    *listener = {.next = gSkListeners, .callback = callback, .sketch = sketch, .data = data};
    gSkListeners = listener;
    return listener;
}

SkListener* SkListenerRemove(SkListener* listener)
{
    for (SkListener** link = &gSkListeners; *link; link = &(*link)->next) {
        if (*link == listener) {
            *link = listener->next;
            break;
        }
    }
    return listener->next;
}

static SkListener* ListenerAtDepth(int32_t depth)
{
    SkListener* node = gSkListeners;
    for (; node && depth > 0; --depth)
        node = node->next;
    return node;
}

int32_t SkNotifyListeners(const IntRect& rect, GraphicsPort* port)
{
    int32_t count = 0;
    for (const SkListener* node = gSkListeners; node; node = node->next)
        ++count;
    // From the top again for each one: a callback may change the stack.
    for (int32_t k = 1; k <= count; ++k) {
        // Of 3 listeners, depths 2, 1 and 0 are run. If the first call removes itself, depth 1 is
        // the next oldest; a depth past the end gives null and is skipped.
        SkListener* node = ListenerAtDepth(count - k);
        if (node && (!node->sketch || node->sketch == gCurrentSketch))
            node->callback(node, rect, port);
    }
    return count;
}
