// The device context: everything the drawing code draws through. It keeps the
// Windows GDI semantics that the drawing rules are written in:
// - MoveTo/LineTo leave out the last pixel; a pen of width 0 is one pixel wide
//   whatever the mapping;
// - rectangles and ellipses cover left..right-1 and top..bottom-1;
// - arcs, pies and chords run counter-clockwise (as seen on the screen) from the
//   radial line through the start point to the one through the end point; equal
//   radial points give the whole ellipse;
// - pens and brushes combine with the destination by the raster mode (R2_*), the
//   block transfers by their three-operand raster operation;
// - a monochrome pattern brush paints its 0 bits in the text colour and its 1 bits
//   in the background colour.
//
// The state (pen, brush, modes, colours, font, clip, mapping, current position)
// lives in the Dc record; every selection hands back the old value. The calls
// convert logical to device coordinates through the mapping and give the drawing
// to the backend's methods, which work in device pixels. A Dc without methods
// draws nothing: with a log attached it is the recording Dc of the tests. A log
// attached to any Dc lists every call with its arguments, in logical units.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/base/colors.h"

inline constexpr ColorRef kColorBlack = 0x000000;
inline constexpr ColorRef kColorWhite = 0xFFFFFF;

inline constexpr int32_t ColorRed(ColorRef c) { return static_cast<int32_t>(c & 0xFF); }
inline constexpr int32_t ColorGreen(ColorRef c) { return static_cast<int32_t>((c >> 8) & 0xFF); }
inline constexpr int32_t ColorBlue(ColorRef c) { return static_cast<int32_t>((c >> 16) & 0xFF); }
inline constexpr ColorRef ColorRgb(int32_t r, int32_t g, int32_t b)
{
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct DcPoint {
    int32_t x;
    int32_t y;
    bool operator==(const DcPoint&) const = default;
};

// Right and bottom are outside.
struct DcRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    bool operator==(const DcRect&) const = default;
};

enum DcPenStyle : int32_t {
    kPenSolid = 0,
    kPenDash = 1,
    kPenDot = 2,
    kPenDashDot = 3,
    kPenDashDotDot = 4,
    kPenNull = 5,
    kPenInsideFrame = 6,
};

struct DcPen {
    int32_t style;
    int32_t width;  // logical units; 0 is one device pixel
    ColorRef color;
    bool operator==(const DcPen&) const = default;
};

enum DcBrushStyle : int32_t {
    kBrushSolid = 0,
    kBrushNull = 1,
    kBrushHatched = 2,
    kBrushPattern = 3,       // monochrome 8x8: bits
    kBrushColorPattern = 4,  // 8x8 colours: colors, row by row
};

enum DcHatch : int32_t {
    kHatchHorizontal = 0,
    kHatchVertical = 1,
    kHatchFDiagonal = 2,
    kHatchBDiagonal = 3,
    kHatchCross = 4,
    kHatchDiagCross = 5,
};

struct DcBrush {
    int32_t style;
    ColorRef color;
    int32_t hatch;
    std::array<uint8_t, 8> bits;  // row r, bit 7 - x is pixel x (as in a bitmap's bytes)
    std::array<ColorRef, 64> colors;
    bool operator==(const DcBrush&) const = default;
};

DcPen DcSolidPen(ColorRef color, int32_t width = 0);
DcBrush DcSolidBrush(ColorRef color);
DcBrush DcNullBrush();
DcBrush DcHatchBrush(int32_t hatch, ColorRef color);
DcBrush DcPatternBrush(const std::array<uint8_t, 8>& bits);
DcBrush DcColorPatternBrush(const std::array<ColorRef, 64>& colors);
// The 8x8 bits of a hatch style, in the form of a pattern brush: 0 marks the hatch.
std::array<uint8_t, 8> DcHatchBits(int32_t hatch);

struct DcFont {
    int32_t height;  // negative: character height in pixels
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    std::array<char, 32> faceName;  // empty: the default face of the family
    bool operator==(const DcFont&) const = default;
};

// Raster modes of pens and brushes.
enum DcRop2 : int32_t {
    kR2Black = 1,
    kR2NotMergePen = 2,
    kR2MaskNotPen = 3,
    kR2NotCopyPen = 4,
    kR2MaskPenNot = 5,
    kR2Not = 6,
    kR2XorPen = 7,
    kR2NotMaskPen = 8,
    kR2MaskPen = 9,
    kR2NotXorPen = 10,
    kR2Nop = 11,
    kR2MergeNotPen = 12,
    kR2CopyPen = 13,
    kR2MergePenNot = 14,
    kR2MergePen = 15,
    kR2White = 16,
};

// Raster operations of the block transfers.
enum DcRop3 : uint32_t {
    kRopSrcCopy = 0xCC0020,
    kRopSrcPaint = 0xEE0086,
    kRopSrcAnd = 0x8800C6,
    kRopSrcInvert = 0x660046,
    kRopSrcErase = 0x440328,
    kRopNotSrcCopy = 0x330008,
    kRopNotSrcErase = 0x1100A6,
    kRopMergePaint = 0xBB0226,
    kRopPatCopy = 0xF00021,
    kRopPatInvert = 0x5A0049,
    kRopDstInvert = 0x550009,
    kRopBlackness = 0x000042,
    kRopWhiteness = 0xFF0062,
    kRopPatAndDst = 0xA000C9,     // D & P
    kRopPatOrDst = 0xFA0089,      // D | P
    kRopNotPatAndDst = 0x0A0329,  // D & ~P
};

enum DcBkMode : int32_t {
    kBkTransparent = 1,
    kBkOpaque = 2,
};

enum DcMapMode : int32_t {
    kMapText = 1,
    kMapIsotropic = 7,
    kMapAnisotropic = 8,
};

enum DcFillMode : int32_t {
    kFillAlternate = 1,
    kFillWinding = 2,
};

enum DcArcKind : int32_t {
    kArcOpen = 0,
    kArcPie = 1,
    kArcChord = 2,
};

struct DcState {
    DcPen pen;
    DcBrush brush;
    DcFont font;
    int32_t rop2;
    int32_t bkMode;
    ColorRef bkColor;
    ColorRef textColor;
    int32_t polyFillMode;
    bool clipped;
    DcRect clip;  // device pixels
    int32_t mapMode;
    DcPoint windowOrg;
    DcPoint viewportOrg;
    DcPoint windowExt;
    DcPoint viewportExt;
    DcPoint position;  // logical
    DcPoint brushOrg;  // device
    bool operator==(const DcState&) const = default;
};

struct Dc;

// A backend's drawing in device pixels, with the semantics listed at the top; the
// current state is read from the Dc. A transfer with an operation the backend
// cannot do returns false.
struct DcMethods {
    void (*line)(Dc* dc, DcPoint from, DcPoint to);
    void (*polyline)(Dc* dc, std::span<const DcPoint> points);
    void (*rectangle)(Dc* dc, DcRect rect);
    void (*ellipse)(Dc* dc, DcRect rect);
    // Angles in degrees of the ellipse's own parameter, counter-clockwise; span > 0.
    void (*arc)(Dc* dc, DcRect box, double startDegrees, double spanDegrees, DcArcKind kind);
    void (*polygon)(Dc* dc, std::span<const DcPoint> points);
    bool (*patBlt)(Dc* dc, DcRect rect, uint32_t rop);
    bool (*stretchBlt)(Dc* dc, DcRect to, Dc* source, DcRect from, uint32_t rop);
    // Pixels as 32-bit words 0x00RRGGBB (the bytes blue, green, red, unused), row by row.
    bool (*readPixels)(Dc* dc, DcRect rect, std::span<uint32_t> pixels);
    bool (*writePixels)(Dc* dc, DcRect rect, std::span<const uint32_t> pixels);
};

struct Dc {
    const DcMethods* methods;  // null draws nothing
    void* target;              // the backend's own record
    std::vector<std::string>* log;
    int32_t width;  // device size, 0 when unknown
    int32_t height;
    int32_t bitsPixel;
    int32_t dpi;
    DcState state;
};

// The state of a new context: black pen of width 0, white brush, copy mode,
// opaque white background, black text, no clip, text mapping.
DcState DcDefaultState();
// A context with no backend: draws nothing, logs into log when it is given.
Dc DcRecordingMake(std::vector<std::string>* log, int32_t width = 0, int32_t height = 0);

DcPen DcSelectPen(Dc* dc, const DcPen& pen);
DcBrush DcSelectBrush(Dc* dc, const DcBrush& brush);
// What a plain brush's selection replaced: the style and colour alone when the
// brush was plain, the whole record besides otherwise.
struct DcReplacedBrush {
    int32_t style;
    ColorRef color;
    std::unique_ptr<DcBrush> whole;
};
// A plain brush is solid or null with no hatch or pattern bits, as
// DcSolidBrush and DcNullBrush make them (colour words belong to colour
// patterns alone). Selects the plain brush of the style and colour as
// DcSelectBrush does, logged alike, without copying whole brush records when
// the old brush is plain too: a sketch selects a brush for each point and
// circle it draws.
DcReplacedBrush DcSelectPlainBrush(Dc* dc, int32_t style, ColorRef color);
// Puts the replaced brush back, unlogged, whatever was selected since.
void DcPutBackBrush(Dc* dc, const DcReplacedBrush& replaced);
DcFont DcSelectFont(Dc* dc, const DcFont& font);
int32_t DcSetRop2(Dc* dc, int32_t rop2);
int32_t DcSetBkMode(Dc* dc, int32_t mode);
ColorRef DcSetBkColor(Dc* dc, ColorRef color);
ColorRef DcSetTextColor(Dc* dc, ColorRef color);
int32_t DcSetPolyFillMode(Dc* dc, int32_t mode);
DcPoint DcSetBrushOrg(Dc* dc, DcPoint origin);
// Clips to the logical rectangle, or removes the clip with null. Returns the old
// clip state (the whole state, so that DcRestoreClip can put it back).
struct DcClip {
    bool clipped;
    DcRect rect;
};
DcClip DcSetClipRect(Dc* dc, const DcRect* rect);
void DcRestoreClip(Dc* dc, DcClip clip);

int32_t DcSetMapMode(Dc* dc, int32_t mode);
DcPoint DcSetWindowOrg(Dc* dc, DcPoint origin);
DcPoint DcSetViewportOrg(Dc* dc, DcPoint origin);
DcPoint DcSetWindowExt(Dc* dc, DcPoint extent);
DcPoint DcSetViewportExt(Dc* dc, DcPoint extent);
DcPoint DcLPtoDP(const Dc* dc, DcPoint point);
DcPoint DcDPtoLP(const Dc* dc, DcPoint point);
DcRect DcLPtoDPRect(const Dc* dc, DcRect rect);
DcRect DcDPtoLPRect(const Dc* dc, DcRect rect);
// The pen's width in device pixels: 0 stays 0 (one pixel), others follow the
// horizontal scale of the mapping.
int32_t DcDevicePenWidth(const Dc* dc);

DcPoint DcMoveTo(Dc* dc, int32_t x, int32_t y);
void DcLineTo(Dc* dc, int32_t x, int32_t y);
void DcPolyline(Dc* dc, std::span<const DcPoint> points);
void DcPolygon(Dc* dc, std::span<const DcPoint> points);
void DcRectangle(Dc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
void DcEllipse(Dc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
void DcArc(Dc* dc, DcRect box, DcPoint start, DcPoint end);
void DcPie(Dc* dc, DcRect box, DcPoint start, DcPoint end);
void DcChord(Dc* dc, DcRect box, DcPoint start, DcPoint end);
// Fills with the brush, no outline, whatever the raster mode (FillRect).
void DcFillRect(Dc* dc, DcRect rect, const DcBrush& brush);
bool DcPatBlt(Dc* dc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop);
bool DcBitBlt(Dc* dc, int32_t x, int32_t y, int32_t w, int32_t h, Dc* source, int32_t sx, int32_t sy, uint32_t rop);
bool DcStretchBlt(Dc* dc, DcRect to, Dc* source, DcRect from, uint32_t rop);
// Device rectangles; pixels as in DcMethods.
bool DcReadPixels(Dc* dc, DcRect rect, std::span<uint32_t> pixels);
bool DcWritePixels(Dc* dc, DcRect rect, std::span<const uint32_t> pixels);

// Leaves the context as it found it: the whole state comes back at the end of
// the scope, whatever the drawing in it selected.
class DcScope {
public:
    explicit DcScope(Dc* dc) : dc_(dc), saved_(dc->state) {}
    ~DcScope() { dc_->state = saved_; }
    DcScope(const DcScope&) = delete;
    DcScope& operator=(const DcScope&) = delete;

private:
    Dc* dc_;
    DcState saved_;
};
