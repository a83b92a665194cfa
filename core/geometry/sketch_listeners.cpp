/*
 * Answers each notification with a count of zero, ignoring both arguments.
 */
#include "core/geometry/sketch_listeners.h"

int32_t SkNotifyListeners(const IntRect&, GraphicsPort*)
{
    return 0;
}
