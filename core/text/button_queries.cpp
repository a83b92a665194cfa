/*
 * Passes each question about an action button straight to its function in kCoreHooks and returns
 * that answer unchanged.
 */
#include "core/text/button_queries.h"

#include "core/model/hooks.h"

int32_t ButtonGetType(const SketchObject* button)
{
    return kCoreHooks.buttonKind(button);
}

int32_t ButtonMoveSpeed(const SketchObject* button)
{
    return kCoreHooks.buttonMoveSpeed(button);
}

int32_t ButtonAnimateTargets(const SketchObject* button, ButtonTarget* targets, int32_t capacity)
{
    return kCoreHooks.buttonAnimateTargets(button, targets, capacity);
}
