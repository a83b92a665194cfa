// The rules every object drawing entry shares: how an object's colour, flags and
// line style become a pen or brush, the dimmed, hover-highlighted, traced and
// selected looks with their raster modes, and the small global state the
// drawing pass and the shape families set around one draw.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "platform/dc.h"
#include "core/model/kind_table.h"

struct GraphicsPort;
struct SketchObject;

// Bits of the object flags byte as the drawing reads them.
enum : uint8_t {
    kDrawHighlight = 0x01,
    kDrawDimStrong = 0x04,
    kDrawDimmed = 0x08,
    kDrawSelectionMark = 0x40,
    kDrawTrace = 0x80,
};

enum : int32_t {
    kLineDotted = 0,
    kLineThin = 1,
    kLineThick = 2,
};

// The parametric-colour construction: its traces keep their colour.
inline constexpr int32_t kParamColorRow = 79;

// How far selection copies lie from a line: 3 for a thick one, else 2.
int32_t SelectionOffset(const SketchObject* object);

// Weight of the background in dimmed colours, out of 20; 0 is off.
extern int32_t gBlendWeight;
// While set, this object's colours are dimmed whatever its flags say.
extern SketchObject* gDimObject;

void RenderSetBlendWeight(int32_t level);
int32_t RenderGetBlendWeight();
bool RenderFamilyOwnColours();
void RenderSetFamilyOwnColours(bool on);
int32_t RenderFamilyPenWidth();
void RenderSetFamilyPenWidth(int32_t width);
int32_t RenderFamilyPenStyle();
void RenderSetFamilyPenStyle(int32_t style);

struct ObjectStyle {
    ColorRef color;
    uint8_t flags;
    int32_t lineStyle;
    bool traceBlend;  // traces mix toward the extreme colour; off for parametric colours
};
ObjectStyle ObjectStyleOf(const SketchObject* object);

// Channels become (w * background + (20 - w) * channel) / 20 with gBlendWeight w.
void BlendTowardBackground(ColorRef* color);
// BlendTowardBackground with the weight given for the call.
void BlendWithWeight(ColorRef* color, int32_t weight);
ColorRef ObjectDrawColor(const SketchObject* object);
// The current sketch's selection colour.
ColorRef SelectionColor();
// Whether the current sketch's traces fade.
bool TracesFade();
DcPen MakeObjectPen(GraphicsPort* port, const ObjectStyle& style);
// The colour and raster mode of an interior.
void RenderInteriorStyle(GraphicsPort* port, ColorRef* color, uint8_t flags, int32_t* rop);
// Selects the interior brush and a width-0 pen of the style's colour with its
// raster mode; false in the pre-paint pass, where the selected brush stays.
bool RenderSelectInteriorStyle(GraphicsPort* port, const SketchObject* object);
// Makes the selection hatch over an interior of the colour and sets its raster
// mode; gives the old raster mode.
DcBrush RenderSelectionHatch(Dc* dc, ColorRef object, int32_t* oldRop);
// Selects the hatch and the null pen, the brush origin at the reference pixel
// less the scroll origin.
void RenderSelectHatch(GraphicsPort* port, const SketchObject* object, IntPoint reference);
void RenderSelectionPen(GraphicsPort* port, int32_t kind, bool begin);
// Masks all floating-point exceptions again.
void ResetFPUControl();

// Raises flag bits on an object for the life of the scope.
class ObjectFlagScope {
public:
    ObjectFlagScope(SketchObject* object, uint8_t bits);
    ~ObjectFlagScope();
    ObjectFlagScope(const ObjectFlagScope&) = delete;
    ObjectFlagScope& operator=(const ObjectFlagScope&) = delete;

private:
    SketchObject* object_;
    uint8_t saved_;
};

// Gives back the pen and the raster mode at its end: for drawing entries that
// change nothing else of the context. A DcScope copies the whole state in and
// out, which costs more than drawing a point.
class PenScope {
public:
    explicit PenScope(Dc* dc) : dc_(dc), pen_(dc->state.pen), rop2_(dc->state.rop2) {}
    ~PenScope()
    {
        dc_->state.pen = pen_;
        dc_->state.rop2 = rop2_;
    }
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    Dc* dc_;
    DcPen pen_;
    int32_t rop2_;
};

// Selects a plain brush (see DcSelectPlainBrush) for the life of the scope;
// the one it replaced comes back.
class PlainBrushScope {
public:
    PlainBrushScope(Dc* dc, int32_t style, ColorRef color) : dc_(dc), replaced_(DcSelectPlainBrush(dc, style, color))
    {
    }
    ~PlainBrushScope() { DcPutBackBrush(dc_, replaced_); }
    PlainBrushScope(const PlainBrushScope&) = delete;
    PlainBrushScope& operator=(const PlainBrushScope&) = delete;

private:
    Dc* dc_;
    DcReplacedBrush replaced_;
};

// Calls ResetFPUControl on entry and exit of a drawing entry in print mode.
class PrintFpuScope {
public:
    PrintFpuScope();
    ~PrintFpuScope();
    PrintFpuScope(const PrintFpuScope&) = delete;
    PrintFpuScope& operator=(const PrintFpuScope&) = delete;
};
