// Print layout: the print scale from the printer's page setup, the grid of pages
// that covers a sketch's extent grown by a margin, print mode, and the drawing of
// one page.
//
// Pages advance by their size less one margin, so neighbours overlap by a margin.
// The grid is counted, centred and wrapped with that same stride, so every part of
// the printed area lies on a page, page n sits in column (n - 1) mod across of row
// (n - 1) div across, and no page lies wholly outside the printed area.
//
// While print mode lasts, scaled drawing maps a sketch coordinate v to
// (v + gPrintOffset) * gPrintScale device units.
#pragma once

#include <cstdint>

#include "core/base/rect.h"

struct Sketch;
struct GraphicsPort;

struct PrintSettings {
    int16_t printableWidth;   // device units
    int16_t printableHeight;
    int32_t resolution;       // device dots per inch
    double scale;             // percent
    int32_t fitToPage;
    int32_t pageNumber;       // the page to draw, from 1
    int16_t pageWidth;        // sketch pixels (computed)
    int16_t pageHeight;
    uint16_t margin;          // sketch pixels (computed)
    int32_t noMargin;
    int32_t largePlotsOff;    // 1 from PrintSettingsInit; kept for the shell
    int16_t xOffset;          // centring of the page grid, sketch pixels (computed)
    int16_t yOffset;
};

extern int32_t gPrintMode;    // non-zero while drawing or measuring for print
extern int32_t gPrintValue;   // the value PrintBegin was given
extern double gPrintScale;    // device units per sketch pixel; 1.0 outside print mode
extern IntPoint gPrintOffset; // minus the top-left corner of the page being drawn

// Sets gPrintMode for the life of the scope and gives it its previous value back.
class PrintModeScope {
public:
    PrintModeScope() : previous(gPrintMode) { gPrintMode = 1; }
    ~PrintModeScope() { gPrintMode = previous; }
    PrintModeScope(const PrintModeScope&) = delete;
    PrintModeScope& operator=(const PrintModeScope&) = delete;

private:
    int32_t previous;
};

void PrintSettingsInit(PrintSettings* settings);

// With a null sketch only resets gPrintScale to 1.0.
void PrintComputeScale(const Sketch* sketch, PrintSettings* settings);
// With null settings leaves print mode.
void PrintFromPageSetup(PrintSettings* settings);
void PrintBegin(const Sketch* sketch, int32_t value, PrintSettings* settings);
void PrintEnd(Sketch* sketch);

void PrintPageRect(const Sketch* sketch, const PrintSettings& settings, IntRect* rect);
void PrintPageGrid(const Sketch* sketch, const PrintSettings& settings, int32_t* across, int32_t* down);
int32_t PrintPageCount(const Sketch* sketch, const PrintSettings& settings);
// Draws the page settings.pageNumber; a number outside 1..PrintPageCount draws nothing.
void PrintDrawPageGuides(Sketch* sketch, GraphicsPort* port, const PrintSettings& settings);

// The current sketch's page rectangle as printing measures it; false when empty.
bool PrintSketchExtent(bool clipLargeCurves);
// True when the extents without and with clipping of large curves are equal.
bool PrintCompareExtents(Sketch* sketch, IntRect* unclipped, IntRect* clipped);

// The arithmetic of the functions above over plain values: the sketch's page
// rectangle and the screen resolution are given rather than read.
void PrintLayoutCompute(const IntRect& pageRect, int32_t screenResolution, PrintSettings* settings);
void PrintLayoutFromPageSetup(int32_t screenResolution, PrintSettings* settings);
void PrintLayoutArea(const IntRect& pageRect, const PrintSettings& settings, IntRect* area);
void PrintLayoutGrid(const IntRect& area, const PrintSettings& settings, int32_t* across, int32_t* down);
// The rectangle of page `page` (from 1); false when the grid has no such page.
bool PrintLayoutPage(const IntRect& area, const PrintSettings& settings, int32_t page, IntRect* rect);
