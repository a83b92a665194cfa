// Drawing one page of a print job. Kept apart from the layout arithmetic so
// that what every sketch needs of the print layout does not bring in the
// drawing pass.
#include "core/model/draw.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/hooks.h"

void PrintDrawPageGuides(Sketch* sketch, GraphicsPort* port, const PrintSettings& settings)
{
    kCoreHooks.endModesExcept(0);
    IntRect area;
    PrintPageRect(sketch, settings, &area);
    IntRect page;
    if (area.right <= area.left || !PrintLayoutPage(area, settings, settings.pageNumber, &page))
        return;
    gPrintOffset = {static_cast<int16_t>(-page.left), static_cast<int16_t>(-page.top)};
    BeginPageDrawing(port, settings);
    {
        PrintModeScope printing;
        SketchScope scope(sketch);
        SkDrawScaled(port, page, &settings);
    }
    EndPageDrawing(settings.pageNumber);
}
