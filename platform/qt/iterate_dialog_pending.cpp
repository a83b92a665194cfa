// The Iterate dialog's map-table drawing until the dialog exists: no table is
// shown, so nothing is drawn.
#include "core/geometry/iterate_dialog.h"

void DrawIterationMapItem(GraphicsPort*, const IntRect&, bool, bool, bool) {}

void EmptyDrawHook() {}
