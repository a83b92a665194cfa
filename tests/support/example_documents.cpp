#include "example_documents.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/random.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/graph_commands.h"
#include "core/geometry/path.h"
#include "core/interaction/buttons.h"
#include "core/interaction/tool_create.h"
#include "core/model/constructions.h"
#include "core/model/document.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "core/values/calc_commands.h"
#include "core/values/derivative.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"
#include "doc_builder.h"
#include "fake_platform.h"

namespace {

// An object of the row on the parents (and parameters, taken over), as a
// construct command makes it (with its duplicate search and the style of new
// objects), computed.
SketchObject* Construct(int32_t row, std::initializer_list<SketchObject*> parents, ListHandle params = 0)
{
    ListHandle list = 0;
    for (SketchObject* p : parents) {
        if (!p || !ListAppend(&list, p->handle)) {
            ListFree(&list);
            ListFree(&params);
            return nullptr;
        }
    }
    uint16_t status = 0;
    SketchObject* o = CreateObject(row, nullptr, list, params, true, false, &status);
    if (!o || status != 0)
        return nullptr;
    RecomputeObject(o, nullptr, true);
    return o;
}

// A free point; with a label, its label is shown.
SketchObject* Point(double x, double y, const char* label)
{
    SketchObject* p = BuilderPoint(x, y);
    if (!p || !label)
        return p;
    if (LabelSetUserText(p, label, false) != kStatusOk)
        return nullptr;
    LabelSetVisible(p, true, nullptr, false);
    return p;
}

SketchObject* Button(int32_t kind, std::initializer_list<SketchObject*> targets)
{
    ListHandle list = 0;
    for (SketchObject* t : targets) {
        if (!t || !ListAppend(&list, t->handle)) {
            ListFree(&list);
            return nullptr;
        }
    }
    return ButtonCreate(kind, list, static_cast<int32_t>(targets.size()), false, false);
}

// A free function y = f(x) of the tokens, named, and its plot on the system,
// as the Calculator's Plot makes them; the function, or null.
SketchObject* PlottedFunction(std::initializer_list<ExprToken> tokens, const char* name, SketchObject* system)
{
    auto* copy = static_cast<ExprToken*>(MemAlloc(sizeof(ExprToken) * tokens.size(), 0));
    if (!copy)
        return nullptr;
    ExprToken* at = copy;
    for (ExprToken t : tokens)
        *at++ = t;
    CalcRecord record{};
    record.expr = {.kind = kExprFormYofX, .tokenCount = static_cast<uint32_t>(tokens.size()), .tokens = copy};
    if (!MeasDefaultInit(&record.meas, kMeasRowCalculation)) {
        MemFree(copy);
        return nullptr;
    }
    CalcCreateState state{.record = &record, .parents = 0, .coordSystem = system, .name = name, .parameters = 0,
                          .made = nullptr};
    uint16_t status = 0;
    SketchObject* function = CalcCreateStep(0, &state, &status);
    if (!function || status != 0)
        return nullptr;
    SketchObject* plot = CalcCreateStep(1, &state, &status);
    if (!plot || status != 0)
        return nullptr;
    RecomputeObject(plot, nullptr, true);
    return function;
}

// A triangle ABC, its three medians and their common point, the centroid G.
bool TriangleMedians(Document* document)
{
    bool made = false;
    BuilderPage(document, [&](Sketch*) {
        SketchObject* a = Point(140, 360, "A");
        SketchObject* b = Point(460, 380, "B");
        SketchObject* c = Point(260, 110, "C");
        SketchObject* ab = Construct(kRowSegment, {a, b});
        SketchObject* bc = Construct(kRowSegment, {b, c});
        SketchObject* ca = Construct(kRowSegment, {c, a});
        SketchObject* toA = Construct(kRowSegment, {a, Construct(kRowMidpoint, {bc})});
        SketchObject* toB = Construct(kRowSegment, {b, Construct(kRowMidpoint, {ca})});
        SketchObject* toC = Construct(kRowSegment, {c, Construct(kRowMidpoint, {ab})});
        SketchObject* g = Construct(kRowIntersectStraights, {toA, toB});
        if (!toC || !g || LabelSetUserText(g, "G", false) != kStatusOk)
            return;
        LabelSetVisible(g, true, nullptr, false);
        made = true;
    });
    return made;
}

// A circle with its interior and the captions of its radius, circumference and area.
bool MeasuredCircle(Document* document)
{
    bool made = false;
    BuilderPage(document, [&](Sketch*) {
        SketchObject* circle = Construct(kRowCircleCentrePoint, {Point(300, 250, "O"), Point(420, 200, "P")});
        made = Construct(kRowCircleInterior, {circle}) && Construct(kRowRadius, {circle}) &&
               Construct(kRowCircumference, {circle}) && Construct(kRowArea, {circle});
    });
    return made;
}

// f(x) = x^3/8 - x and its derivative, both plotted on the coordinate system.
bool FunctionAndDerivative(Document* document)
{
    bool made = false;
    BuilderPage(document, [&](Sketch*) {
        SketchObject* system = GraphDefineCoordSystem(0, false, false, kGridSquare);
        if (!system)
            return;
        RecomputeObject(system, nullptr, true);
        SketchObject* f = PlottedFunction({kExprVariable, kExprPower, 3, kExprDivide, 8, kExprMinus, kExprVariable},
                                          "f", system);
        if (!f)
            return;
        DerivCommandState command{.functions = 0, .created = 0};
        if (!ListAppend(&command.functions, f->handle))
            return;
        uint16_t status = 0;
        SketchObject* derivative = DerivCreateStep(0, &command, &status);
        const bool exact = derivative && status == 0 && DerivCreateAll(command.created, true) == kStatusOk;
        ListFree(&command.functions);
        ListFree(&command.created);
        if (!exact)
            return;
        RecomputeObject(derivative, nullptr, true);
        made = Construct(kRowFunctionPlot, {derivative, system}) != nullptr;
    });
    return made;
}

// A custom tool for the tool folder: the perpendicular bisector of two points,
// with the construction it was made from on the page.
bool PerpendicularBisectorTool(Document* document)
{
    Sketch* tool = nullptr;
    BuilderPage(document, [&](Sketch*) {
        SketchObject* a = Point(180, 260, "A");
        SketchObject* b = Point(420, 220, "B");
        SketchObject* ab = Construct(kRowSegment, {a, b});
        SketchObject* middle = Construct(kRowMidpoint, {ab});
        SketchObject* bisector = Construct(kRowPerpendicular, {middle, ab});
        if (!bisector)
            return;
        SelClear();
        for (SketchObject* o : {a, b, ab, middle, bisector})
            SelAdd(o);
        if (ToolCreateFromSelection(&tool) != kStatusOk)
            tool = nullptr;
        SelClear();
    });
    if (!tool)
        return false;
    SkSetName(tool, "Perpendicular Bisector");
    if (BuilderAddTool(document, tool))
        return true;
    SkFree(tool);
    return false;
}

// A point running round a circle with its radius: an animation button, a
// button that hides and shows the radius, and a presentation of both.
bool AnimatedPresentation(Document* document)
{
    bool made = false;
    BuilderPage(document, [&](Sketch*) {
        SketchObject* centre = Point(320, 240, "O");
        SketchObject* circle = Construct(kRowCircleCentrePoint, {centre, Point(440, 240, nullptr)});
        // The point starts at the top of the circle, as Point On Object places it.
        const PathInterface* path = circle ? PathInterfaceOf(circle->kind) : nullptr;
        ListHandle at = 0;
        if (!path || !ListNew(static_cast<uint32_t>(path->paramWords), static_cast<uint32_t>(path->paramWords), &at))
            return;
        PathParam param{};
        RealPoint nearest{};
        path->nearestParam(circle, {320, 120}, &nearest, nullptr, &param);
        std::memcpy(ListEntries(at), &param, std::min<size_t>(4u * static_cast<size_t>(path->paramWords), sizeof param));
        SketchObject* runner = Construct(kRowPointOnPath, {circle}, at);
        SketchObject* radius = Construct(kRowSegment, {centre, runner});
        if (!radius)
            return;
        SketchObject* animate = Button(kButtonAnimate, {runner});
        SketchObject* hide = Button(kButtonHide, {radius});
        if (!animate || !hide)
            return;
        ButtonData(hide)->options |= kButtonToggle;
        made = Button(kButtonPresent, {animate, hide}) != nullptr;
    });
    return made;
}

constexpr ExampleDocument kExamples[] = {
    {"triangle-medians.vrk", TriangleMedians},
    {"measured-circle.vrk", MeasuredCircle},
    {"function-derivative.vrk", FunctionAndDerivative},
    {"perpendicular-bisector-tool.vrk", PerpendicularBisectorTool},
    {"animated-presentation.vrk", AnimatedPresentation},
};

}  // namespace

std::span<const ExampleDocument> ExampleDocuments()
{
    return kExamples;
}

std::vector<uint8_t> ExampleDocumentBytes(const ExampleDocument& example, StatusCode* status)
{
    // Captions and buttons are placed in a view of this size.
    FakePlatformReset();
    gFakePlatform.hasView = true;
    gFakePlatform.viewRect = {.left = 0, .top = 0, .right = 640, .bottom = 480};
    // Page ids are drawn as at program start, so every run writes the same bytes.
    const uint32_t seed = gRandSeed;
    gRandSeed = 1;
    Document* document = nullptr;
    *status = NewDocument(&document, nullptr);
    if (*status != kStatusOk) {
        gRandSeed = seed;
        return {};
    }
    std::vector<uint8_t> bytes;
    if (example.build(document))
        bytes = BuilderWrite(document, false, status);
    else
        *status = kStatusNoMemory;
    FreeDocument(document);
    FakePlatformReset();
    gRandSeed = seed;
    return bytes;
}
