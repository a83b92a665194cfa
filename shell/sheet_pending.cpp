// The sheets' runners until the property sheets are built: every sheet is
// cancelled at once.
#include "core/model/dialog_host.h"

bool RunSheetDialog(int32_t, PropertySet*, SheetApplyFn, int32_t, int32_t)
{
    return false;
}

bool RunOptionsDialog(int32_t, int32_t*, int32_t, int32_t)
{
    return false;
}
