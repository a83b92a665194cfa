// The drawing metrics table: 43 32-bit entries (entries 14 to 21 hold four
// doubles) of line widths, point and marker sizes, distances and text offsets.
// The platform layer fills it with the screen values at start-up
// (SetupUIMetrics), measures the sample tick number "-0.123456" in the first
// interface font for entries 23 and 24, and rescales the table for printing and
// export (MetricsRescale). Until then it holds the screen values with the text
// extents 0. Entries the core reads have names; the others are known by number.
#pragma once

#include <cstddef>
#include <cstdint>

struct UIMetrics {
    int32_t e0, e1, e2, e3;
    int32_t pointHalfSize;  // 4: 3 on screen; from the stored resolution while printing
    int32_t e5, e6, e7;
    int32_t thickLineWidth;  // 8
    int32_t arrowSize;       // 9
    int32_t e10, e11, e12, e13;
    double minTickSpacing;  // 14-15: 3.5 px on screen
    double minGridStep;     // 16-17: 35 px on screen, square and rectangular grids
    double polarCellArea;   // 18-19: 500 px^2 on screen
    double minPolarStep;    // 20-21: 15 px on screen
    int32_t e22;
    int32_t tickNumberHeight;  // 23: of the sample tick number
    int32_t tickNumberWidth;   // 24
    int32_t e25;
    int32_t axisLabelGap;  // 26
    int32_t axisMargin;    // 27: 5 on screen
    int32_t gridDotSize;   // 28
    int32_t e29, e30, e31, e32, e33, e34, e35, e36, e37, e38, e39, e40, e41, e42;
};

static_assert(offsetof(UIMetrics, minTickSpacing) == 14 * 4);
static_assert(offsetof(UIMetrics, e22) == 22 * 4);
static_assert(offsetof(UIMetrics, e42) == 42 * 4);

// The screen values, text extents not measured.
inline constexpr UIMetrics kScreenUIMetrics = {
    .e0 = 1, .e1 = 2, .e2 = 3, .e3 = 5, .pointHalfSize = 3, .e5 = 1, .e6 = 3, .e7 = 5,
    .thickLineWidth = 4, .arrowSize = 8, .e10 = 3, .e11 = 5, .e12 = 5, .e13 = 2,
    .minTickSpacing = 3.5, .minGridStep = 35.0, .polarCellArea = 500.0, .minPolarStep = 15.0,
    .e22 = 0, .tickNumberHeight = 0, .tickNumberWidth = 0, .e25 = 0, .axisLabelGap = 2,
    .axisMargin = 5, .gridDotSize = 5, .e29 = 5, .e30 = 1, .e31 = 1, .e32 = 1, .e33 = 3,
    .e34 = 0, .e35 = 1, .e36 = 4, .e37 = 2, .e38 = 4, .e39 = 2, .e40 = 1, .e41 = 6, .e42 = 2,
};

extern UIMetrics gUIMetrics;
