// The host services of the command layer until the bars exist: no bar is
// shown and no document is write-protected.
#include "core/interaction/command_host.h"

bool HostIsToolboxVisible()
{
    return false;
}

bool HostIsMotionControllerVisible()
{
    return false;
}

bool HostIsTextPaletteVisible()
{
    return false;
}

bool HostCurrentDocReadOnly()
{
    return false;
}
