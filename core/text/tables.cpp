#include "core/text/tables.h"

int32_t TableRelayout(SketchObject*)
{
    return 0;
}

void TableDraw(GraphicsPort*, SketchObject*, int32_t) {}
