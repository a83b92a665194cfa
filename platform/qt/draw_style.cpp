/*
 * Turns an object's colour, flag byte and line style into pens, brushes and raster modes, and
 * keeps the globals that steer this. MakeObjectPen only returns a pen, while
 * RenderSelectInteriorStyle and RenderSelectHatch change the device context and leave restoring it
 * to the caller. Dimming goes through BlendWithWeight, with gBlendWeight or a fixed weight.
 * RenderSelectionPen works in begin and end pairs that share one saved slot.
 */
#include "platform/qt/draw_style.h"

#include <algorithm>
#include <cfenv>
#include <cstdlib>

#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/ui_metrics.h"
#include "platform/qt/graphics_port.h"

// Weights from 0 to 20 keep the mix between the two colours; a larger one would overshoot the
// background.
int32_t gBlendWeight = 0;
SketchObject* gDimObject = nullptr;

namespace {

bool gFamilyOwnColours = false;
int32_t gFamilyPenWidth = 0;
int32_t gFamilyPenStyle = kPenSolid;

// There is one slot, so a begin must be ended before the next, which would overwrite the saved pen
// and brush.
struct SelectionPenState {
    bool active;
    DcPen pen;
    DcBrush brush;
    bool ropSaved;
    int32_t rop;
};
SelectionPenState gSelectionPen = {};

}  // namespace

void RenderSetBlendWeight(int32_t level) { gBlendWeight = level; }
int32_t RenderGetBlendWeight() { return gBlendWeight; }
bool RenderFamilyOwnColours() { return gFamilyOwnColours; }
void RenderSetFamilyOwnColours(bool on) { gFamilyOwnColours = on; }
int32_t RenderFamilyPenWidth() { return gFamilyPenWidth; }
void RenderSetFamilyPenWidth(int32_t width) { gFamilyPenWidth = width; }
int32_t RenderFamilyPenStyle() { return gFamilyPenStyle; }
void RenderSetFamilyPenStyle(int32_t style) { gFamilyPenStyle = style; }

int32_t SelectionOffset(const SketchObject* object)
{
    return object->lineStyle == kLineThick ? 3 : 2;
}

ObjectStyle ObjectStyleOf(const SketchObject* object)
{
    return {.color = static_cast<ColorRef>(object->color) & 0xFFFFFF,
            .flags = object->objFlags,
            .lineStyle = object->lineStyle,
            .traceBlend = object->row != kParamColorRow};
}

void BlendWithWeight(ColorRef* color, int32_t weight)
{
    if (weight == 0)
        return;
    const ColorRef b = PortBackgroundColor();
    // Integer division truncates: weight 15 with a background channel of 255 and a colour channel
    // of 0 gives 3825 / 20 = 191.
    auto mix = [weight](int32_t t, int32_t c) { return (weight * t + (20 - weight) * c) / 20; };
    *color = ColorRgb(mix(ColorRed(b), ColorRed(*color)), mix(ColorGreen(b), ColorGreen(*color)),
                      mix(ColorBlue(b), ColorBlue(*color)));
}

void BlendTowardBackground(ColorRef* color)
{
    BlendWithWeight(color, gBlendWeight);
}

ColorRef ObjectDrawColor(const SketchObject* object)
{
    ColorRef color = static_cast<ColorRef>(object->color) & 0xFFFFFF;
    // kDrawDimStrong is not tested here; it takes effect once gDimObject and the weight are set,
    // as DimScope does.
    if ((object->objFlags & kDrawDimmed) || object == gDimObject)
        BlendTowardBackground(&color);
    return color;
}

ColorRef SelectionColor()
{
    return gCurrentSketch ? static_cast<ColorRef>(gCurrentSketch->prefs.colors[6]) & 0xFFFFFF : kColorBlack;
}

bool TracesFade()
{
    return gCurrentSketch && gCurrentSketch->prefs.traceFading > 0;
}

// Flag bits 3 and 2 dim a colour by the current weight or by 15.
static void DimByFlags(ColorRef* color, uint8_t flags)
{
    // With both bits set the current weight applies, even when it is 0 and changes nothing.
    if (flags & kDrawDimmed)
        BlendTowardBackground(color);
    else if (flags & kDrawDimStrong)
        BlendWithWeight(color, 15);
}

DcPen MakeObjectPen(GraphicsPort* port, const ObjectStyle& style)
{
    int32_t width = 0;
    if (gPrintMode && gPrintValue == 0)
        width = static_cast<int32_t>(gPrintScale / 3 + 1);
    if (style.lineStyle == kLineThick)
        width = gPrintMode ? gUIMetrics.thickLineWidth : 3;
    ColorRef color = style.color;
    DimByFlags(&color, style.flags);
    int32_t penStyle = kPenSolid;
    // Highlight is tested before dotted, so a highlighted dotted line comes out solid. On screen a
    // thick line grows from 3 to 5.
    if (style.flags & kDrawHighlight) {
        color = port->highlightColor;
        width += 2;
    } else if (style.lineStyle == kLineDotted) {
        width = 0;
        penStyle = gPrintMode && gPrintScale > 1.0 ? kPenDash : kPenDot;
    }
    // Runs last, so on a highlighted trace it mixes the highlight colour.
    if ((style.flags & kDrawTrace) && style.traceBlend && !TracesFade())
        BlendTowardContrast(&color, 128, true);
    return {.style = penStyle, .width = width, .color = color};
}

void RenderInteriorStyle(GraphicsPort* port, ColorRef* color, uint8_t flags, int32_t* rop)
{
    DimByFlags(color, flags);
    if (flags & kDrawTrace) {
        *rop = kR2CopyPen;
        if (!TracesFade())
            BlendWithWeight(color, 10);
        return;
    }
    *rop = port->interiorRop;
}

bool RenderSelectInteriorStyle(GraphicsPort* port, const SketchObject* object)
{
    if (port->interiorRop == kR2CopyPen)
        return false;
    ColorRef color = static_cast<ColorRef>(object->color) & 0xFFFFFF;
    if (object == gDimObject)
        BlendTowardBackground(&color);
    int32_t rop = kR2CopyPen;
    RenderInteriorStyle(port, &color, object->objFlags, &rop);
    DcSelectBrush(port->dc, DcSolidBrush(color));
    DcSelectPen(port->dc, DcSolidPen(color));
    DcSetRop2(port->dc, rop);
    return true;
}

DcBrush RenderSelectionHatch(Dc* dc, ColorRef object, int32_t* oldRop)
{
    const ColorRef selection = SelectionColor();
    int32_t a = 0, eSum = 0, eMax = 0, g = 0, k = 0, oSum = 0;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const int32_t o = static_cast<int32_t>((object >> shift) & 0xFF);
        const int32_t s = static_cast<int32_t>((selection >> shift) & 0xFF);
        // a is the largest channel part the object has and the selection lacks; eSum and eMax
        // measure the reverse. g gains 255 for a channel at 0 or 255 and 1 at mid-grey. k is 0
        // when the object is the exact inverse of the selection.
        a = std::max(a, o - (o & s));
        eSum += s - (o & s);
        eMax = std::max(eMax, s - (o & s));
        g += 255 - 2 * std::min(o, 255 - o);
        k += std::abs(255 - s - o);
        oSum += o;
    }
    ColorRef color = kColorBlack;
    int32_t rop = kR2MergeNotPen;
    // Near the inverse, a black hatch in this mode inverts what it covers: 0x00FF00 under a
    // selection of 0xFF00FF has k = 0 and turns into the selection colour.
    if (g >= 129 && k <= 127) {
        rop = kR2NotXorPen;
    } else if (a >= 113) {
        // Masking strips the bits the selection lacks, so white becomes the selection colour.
        color = selection;
        rop = kR2MaskPen;
    } else if (eMax < 129 || eSum < 192) {
        // The colours are too close to tell apart, so black hatch lines come out white on a dark
        // object and black on a light one.
        rop = oSum < 385 ? kR2MergeNotPen : kR2MaskPen;
    } else {
        // The mode inverts the brush again, which ORs the selection colour into the interior;
        // black becomes the selection colour.
        color = selection ^ 0xFFFFFF;
    }
    *oldRop = DcSetRop2(dc, rop);
    return DcHatchBrush(kHatchDiagCross, color);
}

void RenderSelectHatch(GraphicsPort* port, const SketchObject* object, IntPoint reference)
{
    int32_t oldRop = 0;
    DcSelectBrush(port->dc, RenderSelectionHatch(port->dc, static_cast<ColorRef>(object->color) & 0xFFFFFF, &oldRop));
    // Tying the origin to the reference point keeps the hatch fixed to the object while the view
    // scrolls.
    DcSetBrushOrg(port->dc, {reference.x - port->scrollX, reference.y - port->scrollY});
    DcSelectPen(port->dc, {.style = kPenNull, .width = 0, .color = kColorBlack});
}

void RenderSelectionPen(GraphicsPort* port, int32_t kind, bool begin)
{
    Dc* dc = port->dc;
    if (!begin) {
        // A begin with an unhandled kind leaves the slot inactive, so its end does nothing.
        if (!gSelectionPen.active)
            return;
        DcSelectPen(dc, gSelectionPen.pen);
        DcSelectBrush(dc, gSelectionPen.brush);
        if (gSelectionPen.ropSaved)
            DcSetRop2(dc, gSelectionPen.rop);
        gSelectionPen = {};
        return;
    }
    int32_t width = 0;
    DcBrush brush = DcNullBrush();
    bool setBrush = true;
    switch (kind) {
    case 2: width = 0; setBrush = false; break;
    case 3: case 9: width = 3; break;
    case 5: case 6: width = 7; break;
    case 10: width = 7; brush = DcSolidBrush(kColorWhite); break;
    default: return;
    }
    gSelectionPen.active = true;
    gSelectionPen.pen = DcSelectPen(dc, DcSolidPen(SelectionColor(), width));
    gSelectionPen.brush = setBrush ? DcSelectBrush(dc, brush) : dc->state.brush;
    gSelectionPen.ropSaved = false;
}

void ResetFPUControl()
{
    // Clears the accumulated exception flags; the rounding mode is not touched.
    std::feclearexcept(FE_ALL_EXCEPT);
}

// The whole byte is saved, so changes to other flags within the scope are undone as well.
ObjectFlagScope::ObjectFlagScope(SketchObject* object, uint8_t bits) : object_(object), saved_(object->objFlags)
{
    object->objFlags = static_cast<uint8_t>(object->objFlags | bits);
}

ObjectFlagScope::~ObjectFlagScope()
{
    object_->objFlags = saved_;
}

PrintFpuScope::PrintFpuScope()
{
    if (gPrintMode)
        ResetFPUControl();
}

PrintFpuScope::~PrintFpuScope()
{
    if (gPrintMode)
        ResetFPUControl();
}
