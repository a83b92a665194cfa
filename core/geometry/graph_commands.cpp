#include "core/geometry/graph_commands.h"

#include "core/model/object.h"
#include "core/model/object_list.h"

static bool Shown(const SketchObject* object)
{
    return object && object->visibility == kVisShown;
}

int32_t CoordSysVisible(const SketchObject* system)
{
    return Shown(system) || (Shown(ObjParent(system, 0)) && Shown(ObjParent(system, 1)));
}

void CoordSysShowHide(SketchObject* system, bool show)
{
    SetObjectHiddenIfChanged(system, show ? kVisShown : kVisHiddenByUser, true);
}

SketchObject* GraphDefineCoordSystem(int32_t, bool, bool, int32_t)
{
    return nullptr;
}
