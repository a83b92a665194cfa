// The drawing metrics table. The platform layer fills it for the screen at
// start-up (SetupUIMetrics) and rescales it for printing and export; until then
// it holds the screen values, and the text extents of the sample tick number
// are 0 because nothing has been measured. Holds only the entries the core
// reads so far.
#pragma once

#include <cstdint>

struct UIMetrics {
    int16_t axisMargin;        // 5 on screen
    double minTickSpacing;     // 3.5 px on screen
    int16_t tickNumberHeight;  // of the sample tick number "-0.123456" in the small interface font
    int16_t tickNumberWidth;
    double minGridStep;     // 35 px on screen: square and rectangular grids
    double polarCellArea;   // 500 px^2 on screen
    double minPolarStep;    // 15 px on screen
};

extern UIMetrics gUIMetrics;
