#include "core/geometry/transform_dialogs.h"

void XformDialogStateInit(XformDialogState* state)
{
    *state = XformDialogState{};
}

void XformMarkChanged(int32_t, int32_t) {}
