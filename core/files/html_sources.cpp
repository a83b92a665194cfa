// Stand-ins for the services of Parts not built yet that the web page reads:
// text layouts, values and calculations, action buttons and curves. Each
// answers as for an object that has none of them; the owning module replaces
// its functions here when it lands.
#include "core/base/units.h"
#include "core/files/html_export.h"
#include "core/model/object.h"

int32_t LayObjectTemplate(const SketchObject*, char* buffer, int32_t capacity)
{
    if (buffer && capacity > 0)
        buffer[0] = 0;
    return 0;
}

int32_t TextObjectAscent(const SketchObject*)
{
    return 0;
}

int32_t MeasValueInset()
{
    return 0;
}

const CompiledExpr* CalcGetExpression(const SketchObject*)
{
    return nullptr;
}

int32_t ButtonGetType(const SketchObject*)
{
    return -1;
}

int32_t ButtonMoveSpeed(const SketchObject*)
{
    return 0;
}

int32_t ButtonAnimateTargets(const SketchObject*, ButtonTarget*, int32_t)
{
    return 0;
}
