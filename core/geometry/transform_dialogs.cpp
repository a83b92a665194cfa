#include "core/geometry/transform_dialogs.h"

void XformDialogStateInit(XformDialogState* state)
{
    *state = XformDialogState{};
}
