#include "core/text/tables.h"

#include "core/data/classes.h"
#include "core/model/object.h"

int32_t TableRelayout(SketchObject*)
{
    return 0;
}

bool TableCanTabulate(const SketchObject* object)
{
    return kClassTable[object->objClass].textCategory == 2;
}

int32_t TableSetRowCount(SketchObject*, int32_t)
{
    return 1;
}

void TableUpdateColumns(SketchObject*, int32_t, int32_t) {}
void TableDraw(GraphicsPort*, SketchObject*, int32_t) {}
