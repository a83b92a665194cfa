// The drawing metrics table: 43 32-bit entries (entries 14 to 21 hold four
// doubles) of line widths, point and marker sizes, distances and text offsets.
// The platform layer fills it with the screen values at start-up
// (SetupUIMetrics), measures the sample tick number "-0.123456" in the first
// interface font for entries 23 and 24, and rescales the table for printing and
// export (MetricsRescale). Until then it holds the screen values with the text
// extents 0. Each entry is named by its use; the entries nothing reads say so.
#pragma once

#include <cstddef>
#include <cstdint>

struct UIMetrics {
    int32_t fractionBar;         // 0: the fraction bar's thickness below size 25
    int32_t fractionSideMargin;  // 1: the fraction's side margin base
    int32_t fractionGap;         // 2: between the bar and the fraction's parts
    int32_t unused3;             // 3
    int32_t pointHalfSize;       // 4: 3 on screen; from the stored resolution while printing
    int32_t dottedSampleSide;    // 5: the square of a sample drawn as a point, dotted owner
    int32_t thinSampleSide;      // 6: thin owner
    int32_t thickSampleSide;     // 7: thick owner
    int32_t thickLineWidth;      // 8
    int32_t arrowSize;           // 9
    int32_t endSquareSide;       // 10: the square end marker of a locus
    int32_t thickEndSquareSide;  // 11: of a thick locus
    int32_t tickHalfLength;      // 12: an axis tick mark reaches this far to each side
    int32_t unused13;            // 13
    double minTickSpacing;  // 14-15: 3.5 px on screen
    double minGridStep;     // 16-17: 35 px on screen, square and rectangular grids
    double polarCellArea;   // 18-19: 500 px^2 on screen
    double minPolarStep;    // 20-21: 15 px on screen
    int32_t unused22;          // 22: written only by the rescale
    int32_t tickNumberHeight;  // 23: of the sample tick number
    int32_t tickNumberWidth;   // 24
    int32_t unused25;          // 25: written only by the rescale
    int32_t axisLabelGap;  // 26
    int32_t axisMargin;    // 27: 5 on screen
    int32_t gridDotSize;   // 28
    // A button: its colour box left of the face, the face's top, the room below
    // and right of the face, the caption's padding inside it and what the face
    // adds to both sides.
    int32_t buttonBoxWidth;   // 29
    int32_t buttonFaceTop;    // 30
    int32_t buttonBottomGap;  // 31
    int32_t buttonRightGap;   // 32
    int32_t buttonPadX;       // 33
    int32_t buttonPadY;       // 34
    int32_t buttonFaceExtra;  // 35
    int32_t valueMarginX;     // 36: measurements and calculations
    int32_t valueMarginY;     // 37
    int32_t captionMarginX;   // 38: captions (class 0)
    int32_t captionMarginY;   // 39
    int32_t tableGridLine;    // 40: a table's grid line and the gap between cells
    int32_t tableCellPadX;    // 41
    int32_t tableCellPadY;    // 42
};

static_assert(offsetof(UIMetrics, pointHalfSize) == 4 * 4);
static_assert(offsetof(UIMetrics, minTickSpacing) == 14 * 4);
static_assert(offsetof(UIMetrics, unused22) == 22 * 4);
static_assert(offsetof(UIMetrics, buttonBoxWidth) == 29 * 4);
static_assert(offsetof(UIMetrics, tableCellPadY) == 42 * 4);

// The screen values, text extents not measured.
inline constexpr UIMetrics kScreenUIMetrics = {
    .fractionBar = 1, .fractionSideMargin = 2, .fractionGap = 3, .unused3 = 5, .pointHalfSize = 3,
    .dottedSampleSide = 1, .thinSampleSide = 3, .thickSampleSide = 5, .thickLineWidth = 4, .arrowSize = 8,
    .endSquareSide = 3, .thickEndSquareSide = 5, .tickHalfLength = 5, .unused13 = 2,
    .minTickSpacing = 3.5, .minGridStep = 35.0, .polarCellArea = 500.0, .minPolarStep = 15.0,
    .unused22 = 0, .tickNumberHeight = 0, .tickNumberWidth = 0, .unused25 = 0, .axisLabelGap = 2,
    .axisMargin = 5, .gridDotSize = 5, .buttonBoxWidth = 5, .buttonFaceTop = 1, .buttonBottomGap = 1,
    .buttonRightGap = 1, .buttonPadX = 3, .buttonPadY = 0, .buttonFaceExtra = 1, .valueMarginX = 4,
    .valueMarginY = 2, .captionMarginX = 4, .captionMarginY = 2, .tableGridLine = 1, .tableCellPadX = 6,
    .tableCellPadY = 2,
};

extern UIMetrics gUIMetrics;
