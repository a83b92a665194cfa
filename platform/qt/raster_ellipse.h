// Ellipses written straight into 32-bit pixel rows, for the shapes a sketch
// draws by the thousand (points, circles, interiors): outlined one pixel thin,
// filled, or both, in solid colours, under any binary raster mode.
//
// The outline is the ellipse through the centres of the box's edge pixels,
// traced as a thin pen would: the pixel nearest the curve in each column where
// it runs flatter than 45 degrees, in each row where it runs steeper. It is
// symmetric in the box and touches all four sides. The interior is what lies
// between the outline's pixels in each row; without a pen the outline's pixels
// take the brush. Every pixel is written once, so the raster modes that are not
// idempotent come out as a single application.
#pragma once

#include <cstdint>
#include <span>

#include "platform/dc.h"

// A 32-bit image's rows, 0xAARRGGBB, seen from outside Qt.
struct RasterTarget {
    uint8_t* bits;
    int64_t stride;  // bytes from one row to the next
    DcRect clip;     // the pixels that may be written, within the image
};

struct RasterEllipseStyle {
    bool outline;
    uint32_t penRgb;  // 0x00RRGGBB
    bool fill;
    uint32_t brushRgb;
    int32_t rop2;
};

// Boxes with sides beyond this are left to the painter.
inline constexpr int32_t kRasterEllipseMaxSide = 4096;

inline bool RasterEllipseFits(const DcRect& box)
{
    return int64_t{box.right} - box.left <= kRasterEllipseMaxSide && int64_t{box.bottom} - box.top <= kRasterEllipseMaxSide;
}

// A binary raster mode with its pen colour: each result bit is the set
// word's bit where the destination bit is 1, the clear word's where it is 0.
struct RasterRop {
    uint32_t set;
    uint32_t clear;
};

// GDI's binary raster mode for the pen colour 0x00RRGGBB.
RasterRop RasterRopMake(int32_t rop2, uint32_t pen);

// The destination pixel under the mode, opaque.
inline uint32_t RasterRopApply(RasterRop rop, uint32_t dest)
{
    return (((dest & rop.set) | (~dest & rop.clear)) & 0xFFFFFFu) | 0xFF000000u;
}

// Draws the ellipse of the device box (right and bottom outside); false, with
// nothing drawn, when the box is larger than kRasterEllipseMaxSide.
bool RasterEllipse(const RasterTarget& target, DcRect box, const RasterEllipseStyle& style);
