// Analytic measures: text objects (class 0) that show a point's coordinates, a
// straight's equation or a circle's equation in a coordinate system. One
// compute turns the measured object into up to four numbers and one of ten
// text forms; forms of one group are the alternatives of one choice node, so
// the text is built once and after that only its strings and the shown
// alternative change.
//
// The text's value-slot list keeps the built nodes, one pointer per entry in
// two 32-bit words: entry 0 the choice node, entries 3n + 1 (and the two after
// each for an exponent) the value runs of placeholders %a..%l, and for polar
// coordinates entry 7 the angle unit the text was built for.
#pragma once

#include <cstdint>
#include <span>

struct LayoutNode;
struct LayoutContext;
struct SketchObject;

inline constexpr int32_t kAnalyticFormCount = 10;
inline constexpr int32_t kAnalyticSlotCount = 37;  // entries the widest form needs
inline constexpr int32_t kAnalyticUnitEntry = 7;

// The work record of one compute.
struct AnalyticValues {
    double values[4];
    int32_t precisions[4];
    SketchObject* measured;
    SketchObject* system;
    int32_t form;
    SketchObject* text;
};

struct AnalyticForm {
    uint16_t templateEntry;  // string list 6
    int8_t kinds[4];         // value kinds for ValueTextFormat; 4 not shown
    int8_t alternative;      // 1-based within its group
    int8_t slots[4];         // text slot of each value; 0 not shown
};

extern const AnalyticForm kAnalyticForms[kAnalyticFormCount];

// Compute function of constructions 53, 54, 55 and 78: parents are the
// measured object and the coordinate system.
int32_t AnalyticCompute(SketchObject* text, std::span<const uint32_t> parents);
// Shows the form's alternative with the values written into their slots.
void AnalyticUpdateValues(const AnalyticValues& values);
// Builds the choice of the form's group as the text's new root; null, with
// the old text left in place, when a template fails or memory runs out.
LayoutNode* AnalyticBuildText(const AnalyticValues& values);
// The tree of one template entry with its value runs put into slots; null
// when the template fails.
LayoutNode* AnalyticBuildTemplate(const AnalyticValues& values, uint16_t templateEntry, std::span<LayoutNode*> slots);
// The template parser's placeholder callback: %a..%l value runs, %A the
// measured object's label, %X and %Y the axes' labels, %U the angle unit.
int32_t AnalyticPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                            LayoutContext* context);
// The first and last form of the form's group.
void AnalyticFormGroup(int32_t form, int32_t* first, int32_t* last);
// Graph coordinates of a sketch position in the system.
void AnalyticGraphPoint(const SketchObject* system, double x, double y, double* gx, double* gy);
