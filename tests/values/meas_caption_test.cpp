// Measurement captions: the text built from the caption templates, its
// refresh, the name modes, the value interface and the stored record with its
// text part. Names of parents come from the label module, so expected texts
// are made from the labels the objects have.
#include "core/values/measurements.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../geometry/point_fixture.h"
#include "../text/text_fixture.h"
#include "core/base/units.h"
#include "core/model/classes.h"
#include "core/files/preferences.h"
#include "core/geometry/polygon.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "core/text/layout_symbol.h"
#include "core/text/value_interface.h"
#include "core/values/expr_record.h"
#include "core/values/parameters.h"
#include "fail_heap.h"
#include "fake_text.h"
#include "free_calc.h"
#include "core/model/kind_table.h"
#include "core/model/constructions.h"

namespace {

// Pixels the bounds leave free to the left and to the right of the caption, so 8 across in all.
constexpr int32_t kValueMarginX = 4;
// The same above and below the caption, so 4 in height.
constexpr int32_t kValueMarginY = 2;

// Builds the string from the returned length, so it does not rely on a terminator, and copies it,
// so that the expected text outlives later label changes.
std::string Label(SketchObject* object)
{
    int32_t length = 0;
    const char* text = GetObjectLabel(object, 2, &length);
    return std::string(text, static_cast<size_t>(length));
}

// The automatic name of a length: its segment's name is made from the
// endpoints' names, so it follows "m ".
std::string LengthName(SketchObject* segment)
{
    return "m " + Label(segment);
}

std::string Caption(const SketchObject* m)
{
    const LayoutNode* root = TextData(m)->root;
    return root ? Plain(root) : std::string("<none>");
}

// Gives each test a sketch with known units and precision, and short ways to build the points,
// segments and polygons to be measured. Captions are then read from the layout tree with Caption.
class MeasCaptionTest : public PointFixture {
public:
    // The base class goes first because the settings are written through gCurrentSketch. They must
    // be in place before a test makes a measurement: with a precision of 2 a length of 3 shows as
    // "3.00".
    void SetUp() override
    {
        PointFixture::SetUp();
        FakeTextReset();
        Units(kUnitCentimetres, kUnitDegrees);
        for (int32_t& p : gCurrentSketch->prefs.precisions)
            p = 2;
    }

    // Changes the settings alone. A caption that exists already follows at its next recompute, so
    // tests that switch units call Refresh afterwards.
    static void Units(int32_t distance, int32_t angle)
    {
        gCurrentSketch->prefs.distanceUnit = distance;
        gCurrentSketch->prefs.angleUnit = angle;
    }

    // Pixels in a centimetre. Coordinates are in pixels, so a segment of 3 * Cm() must show as
    // "3.00 cm".
    static double Cm() { return gPreferences.unitFactors[kUnitCentimetres]; }

    SketchObject* Segment(RealPoint a, RealPoint b) { return Straight(kRowSegment, a, b); }

    // Makes a free point for each vertex and joins them in the order given. The polygon is
    // recomputed before it is returned, so that an area built on it finds its shape up to date.
    SketchObject* Polygon(std::initializer_list<RealPoint> vertices)
    {
        std::vector<const SketchObject*> points;
        for (const RealPoint& v : vertices)
            points.push_back(Free(v.x, v.y));
        SketchObject* polygon = CreateFromRow(kRowPolygon, HandleListOf(points));
        RecomputeObject(polygon, nullptr, true);
        return polygon;
    }

    // Recomputes the object, which also brings its caption up to date. Needed after a test has
    // written to a field directly, as that triggers nothing.
    static void Refresh(SketchObject* m) { RecomputeObject(m, nullptr, true); }
};

// ---- Captions read as their templates say

struct CaptionCase {
    const char* name;
    // Both units are set before build runs, since the caption takes them when the measurement is
    // made.
    int32_t distanceUnit;
    int32_t angleUnit;
    // Builds the measurement and the caption it must show.
    std::function<SketchObject*(MeasCaptionTest&, std::string*)> build;
};

using F = MeasCaptionTest;

// The cases hold functions and not finished texts, because the labels in a wanted caption exist
// only once the case has made its objects.
std::vector<CaptionCase> CaptionCases()
{
    return {
        {"length in cm", kUnitCentimetres, kUnitDegrees,
         [](F& f, std::string* want) {
             SketchObject* s = f.Segment({0, 0}, {3 * F::Cm(), 0});
             *want = LengthName(s) + " = 3.00 cm";
             return f.Make(kRowLength, {s});
         }},
        {"length in inches", kUnitInches, kUnitDegrees,
         [](F& f, std::string* want) {
             // 48 pixels show as 0.50 in., which makes an inch 96 pixels.
             SketchObject* s = f.Segment({0, 0}, {0, 48});
             *want = LengthName(s) + " = 0.50 in.";
             return f.Make(kRowLength, {s});
         }},
        {"distance between points", kUnitPixels, kUnitDegrees,
         [](F& f, std::string* want) {
             // The points lie 3 apart across and 4 down, so the distance is the square root of 9 +
             // 16, which is 5.
             SketchObject* a = f.Free(1, 1);
             SketchObject* b = f.Free(4, 5);
             *want = Label(a) + Label(b) + " = 5.00 pixels";
             return f.Make(kRowDistance, {a, b});
         }},
        {"angle in degrees", kUnitCentimetres, kUnitDegrees,
         [](F& f, std::string* want) {
             // From the vertex b at the origin one side runs to the right and the other straight
             // up or down, so the angle is 90 degrees.
             SketchObject* a = f.Free(100, 0);
             SketchObject* b = f.Free(0, 0);
             SketchObject* c = f.Free(0, -100);
             *want = "mAngle " + Label(a) + Label(b) + Label(c) + " = 90.00deg";
             return f.Make(kRowAngle, {a, b, c});
         }},
        {"area of a polygon", kUnitCentimetres, kUnitDegrees,
         [](F& f, std::string* want) {
             const double cm = F::Cm();
             // A rectangle of 2 cm by 3 cm: the area must be divided by the unit's factor twice,
             // once for each dimension, to come out as 6.00.
             SketchObject* p = f.Polygon({{0, 0}, {2 * cm, 0}, {2 * cm, 3 * cm}, {0, 3 * cm}});
             *want = "Area " + Label(p) + " = 6.00 (cm^2)";  // the plain form of a superscript
             return f.Make(kRowArea, {p});
         }},
        {"slope has no unit", kUnitCentimetres, kUnitDegrees,
         [](F& f, std::string* want) {
             // Screen coordinates grow downwards, so a rise is a fall in y: from (0, 0) to (10,
             // -20) the slope is 20 / 10 = 2 and not -2.
             SketchObject* s = f.Segment({0, 0}, {10, -20});
             *want = "Slope " + Label(s) + " = 2.00";
             return f.Make(kRowSlope, {s});
         }},
        {"ratio of two segments", kUnitCentimetres, kUnitDegrees,
         [](F& f, std::string* want) {
             // The first segment is 10 long (6, 8, 10) and the second 5, so the ratio is 2. Both
             // are in the same unit, which cancels out.
             SketchObject* s = f.Segment({0, 0}, {6, 8});
             SketchObject* t = f.Segment({0, 0}, {0, 5});
             *want = "(m " + Label(s) + "/m " + Label(t) + ") = 2.00";  // and of a fraction
             return f.Make(kRowRatio, {s, t});
         }},
    };
}

// Renaming an endpoint renames the segment and rewrites the caption that
// shows it; a measurement of another segment is left as it was.
TEST_F(MeasCaptionTest, RenamingAnEndpointRewritesTheCaption)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(3 * Cm(), 0);
    SketchObject* m = Make(kRowLength, {Make(kRowSegment, {a, b})});
    SketchObject* other = Make(kRowLength, {Segment({0, 10}, {2 * Cm(), 10})});
    const std::string untouched = Caption(other);
    EXPECT_EQ(Caption(m), "m AB = 3.00 cm");
    // No Refresh follows: setting the label must itself carry the new name through the segment to
    // the caption.
    ASSERT_EQ(LabelSetUserText(a, "P", true), kStatusOk);
    EXPECT_EQ(Caption(m), "m PB = 3.00 cm");
    EXPECT_EQ(Caption(other), untouched);
}

TEST_F(MeasCaptionTest, CaptionsReadAsTheirTemplates)
{
    // The cases share one sketch, so labels run on from one to the next and cannot be written down
    // in advance.
    for (const CaptionCase& c : CaptionCases()) {
        SCOPED_TRACE(c.name);
        Units(c.distanceUnit, c.angleUnit);
        std::string want;
        SketchObject* m = c.build(*this, &want);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Caption(m), want);
    }
}

// Every character of a caption of plain runs advances 7 pixels; the bounds
// add the value margins on both sides.
TEST_F(MeasCaptionTest, BoundsFitTheCaptionWithTheValueMargins)
{
    SketchObject* m = Make(kRowDistance, {Free(0, 0), Free(3 * Cm(), 0)});  // names with no bar above
    const std::string caption = Caption(m);
    const IntRect& b = m->bounds;
    // Twelve characters, as in "AB = 3.00 cm", give a width of 2 * 4 + 7 * 12 = 92.
    EXPECT_EQ(b.right - b.left, 2 * kValueMarginX + 7 * static_cast<int32_t>(caption.size()));
    EXPECT_EQ(b.bottom - b.top, 2 * kValueMarginY + gFakeText.ascent + gFakeText.descent);
}

// The precision is the measurement's own, so changing it here leaves the sketch's setting at 2.
// With 0 decimals the point goes too: "3", not "3.".
TEST_F(MeasCaptionTest, PrecisionChangesTheDigits)
{
    SketchObject* s = Segment({0, 0}, {3 * Cm(), 0});
    SketchObject* m = Make(kRowLength, {s});
    const struct {
        int32_t precision;
        const char* value;
    } cases[] = {{0, "3"}, {1, "3.0"}, {4, "3.0000"}, {5, "3.00000"}};
    for (const auto& c : cases) {
        MeasData(m)->precision = c.precision;
        Refresh(m);
        EXPECT_EQ(Caption(m), LengthName(s) + " = " + c.value + " cm") << c.precision;
    }
}

TEST_F(MeasCaptionTest, NameModesChooseTheName)
{
    SketchObject* s = Segment({0, 0}, {3 * Cm(), 0});
    SketchObject* m = Make(kRowLength, {s});
    // Released from its owner because the measurement takes the tree over and frees it on leaving
    // the custom mode. The test must not free it as well.
    LayoutNode* custom = ParseTree("<T'side'>").release();
    struct Case {
        const char* name;
        std::function<void()> set;
        std::string want;
    };
    // The order matters: the custom case comes before two others, so that the last check can see
    // the tree given up. The setters rewrite the caption themselves, so no Refresh is called.
    const Case cases[] = {
        {"value only", [&] { MeasSetNameNone(m); }, "3.00 cm"},
        {"custom", [&] { MeasSetNameMode(m, kMeasNameCustom, custom); }, "side = 3.00 cm"},
        {"label", [&] { MeasSetNameFromLabel(m); }, Label(m) + " = 3.00 cm"},
        {"automatic", [&] { MeasSetNameAuto(m); }, LengthName(s) + " = 3.00 cm"},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(Caption(m), c.want) << c.name;
    }
    EXPECT_EQ(MeasData(m)->customName, nullptr);  // freed when the mode left 2
}

// A given of a custom tool is named by its label, whatever its mode.
TEST_F(MeasCaptionTest, AToolGivenIsNamedByItsLabel)
{
    SketchObject* s = Segment({0, 0}, {3 * Cm(), 0});
    SketchObject* m = Make(kRowLength, {s});
    // Index 0 makes m a given, -1 an ordinary measurement again. The direct write triggers
    // nothing, so the value references are reset and the layout is rebuilt by hand, in that order.
    m->givenIndex = 0;
    CaptionResetValueRefs(m);
    MeasRebuildLayout(m);
    EXPECT_EQ(Caption(m), Label(m) + " =  cm");  // its value text is not kept, so never written
    // The label stands where the automatic name would be, so the template yields no name part and
    // its slot stays null.
    EXPECT_EQ(MeasData(m)->slots[kMeasSlotName], nullptr);
    m->givenIndex = -1;
}

TEST_F(MeasCaptionTest, ADragRewritesOnlyTheValue)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(3 * Cm(), 0);
    SketchObject* s = Make(kRowSegment, {a, b});
    SketchObject* m = Make(kRowLength, {s});
    // The root and the first slots are kept as addresses. If they are the same after the drag, the
    // value was changed in place and the caption was not rebuilt.
    const LayoutNode* root = TextData(m)->root;
    std::vector<LayoutNode*> slots(std::begin(MeasData(m)->slots), std::begin(MeasData(m)->slots) + 4);
    // With a at the origin, b at (0, 5 cm) makes the segment 5 cm long; its direction does not
    // matter.
    MoveFree(b, 0, 5 * Cm());
    EXPECT_EQ(Caption(m), LengthName(s) + " = 5.00 cm");
    EXPECT_EQ(TextData(m)->root, root);
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(MeasData(m)->slots[i], slots[i]) << i;
    const int16_t right = m->bounds.right;
    MoveFree(b, 0, 50 * Cm());  // one more digit: the bounds grow
    EXPECT_EQ(Caption(m), LengthName(s) + " = 50.00 cm");
    // "50.00" has one character more than "5.00", and a character is 7 pixels wide in the fake
    // text, so the right edge moves by 7.
    EXPECT_EQ(m->bounds.right, right + 7);
}

// A change of units is noticed at the next recompute. A caption with a unit part has to be built
// anew, while one without, such as a slope, keeps its tree.
TEST_F(MeasCaptionTest, AChangeOfUnitsRebuildsACaptionWithAUnit)
{
    SketchObject* a = Free(100, 0);
    SketchObject* v = Free(0, 0);
    SketchObject* c = Free(0, -100);
    SketchObject* angle = Make(kRowAngle, {a, v, c});
    SketchObject* slope = Make(kRowSlope, {Segment({0, 0}, {10, -20})});
    const LayoutNode* slopeRoot = TextData(slope)->root;
    const std::string names = Label(a) + Label(v) + Label(c);
    Units(kUnitCentimetres, kUnitRadians);
    Refresh(angle);
    Refresh(slope);
    // In radians a right angle shows half of pi.
    EXPECT_EQ(Caption(angle), "mAngle " + names + " = 0.50pi radians");
    // This flag records that the number shown is a factor of pi: 90 degrees is pi / 2, so the text
    // reads 0.50 followed by pi.
    EXPECT_EQ(MeasData(angle)->multipleOfPi, 1);
    EXPECT_EQ(TextData(slope)->root, slopeRoot);  // no unit part: nothing to rebuild
    // On the way back to degrees the pi flag must be cleared along with the change of unit, or the
    // caption would not match the plain number 90.00.
    Units(kUnitCentimetres, kUnitDegrees);
    Refresh(angle);
    EXPECT_EQ(Caption(angle), "mAngle " + names + " = 90.00deg");
    EXPECT_EQ(MeasData(angle)->multipleOfPi, 0);
}

TEST_F(MeasCaptionTest, AnUndefinedValueShowsTheWordWithoutAUnit)
{
    // The point a is only 0.01 pixels from the vertex, too near to give the side a direction, so
    // the angle has no value.
    SketchObject* a = Free(0, 0.01);
    SketchObject* v = Free(0, 0);
    SketchObject* c = Free(0, -100);
    SketchObject* m = Make(kRowAngle, {a, v, c});
    EXPECT_EQ(Caption(m), "mAngle " + Label(a) + Label(v) + Label(c) + " = undefined");
    // Once a is well away from the vertex the angle is defined again, and the number and its unit
    // must both return.
    MoveFree(a, 100, 0);
    EXPECT_EQ(Caption(m), "mAngle " + Label(a) + Label(v) + Label(c) + " = 90.00deg");
}

TEST_F(MeasCaptionTest, ARatioToAZeroLengthShowsInfinity)
{
    SketchObject* s = Segment({0, 0}, {6, 8});
    SketchObject* t = Segment({0, 0}, {0, 5});
    SketchObject* m = Make(kRowRatio, {s, t});
    // Both ends of t fall on one point, so the ratio becomes 10 / 0.
    SetStraight(t, {1, 1}, {1, 1});
    Refresh(m);
    // The slot after the value is a choice between several forms. Its shown form tells how the
    // number ends, here with infinity in place of digits, so the value's own text must be empty.
    LayoutNode* exponent = MeasData(m)->slots[kMeasSlotValue + 1];
    ASSERT_NE(exponent, nullptr);
    int32_t shown = 0;
    LayChoiceGetShown(exponent, &shown);
    EXPECT_EQ(shown, 2);  // the infinity symbol
    EXPECT_EQ(Text(MeasData(m)->slots[kMeasSlotValue]), "");
    // With t back at length 5 the ratio is 10 / 5, and the infinity symbol must give way to
    // digits.
    SetStraight(t, {0, 0}, {0, 5});
    Refresh(m);
    EXPECT_EQ(Caption(m), "(m " + Label(s) + "/m " + Label(t) + ") = 2.00");
}

// A name mode beyond 3 does not parse: the caption and its slots stay.
TEST_F(MeasCaptionTest, ACaptionThatDoesNotParseKeepsTheOldOne)
{
    SketchObject* m = Make(kRowLength, {Segment({0, 0}, {3 * Cm(), 0})});
    const LayoutNode* root = TextData(m)->root;
    // The addresses of all slots are kept, since a failed rebuild must leave none of them cleared
    // or pointing into a tree that was given up.
    std::vector<LayoutNode*> slots(std::begin(MeasData(m)->slots), std::end(MeasData(m)->slots));
    MeasData(m)->nameMode = 4;
    EXPECT_EQ(MeasRebuildLayout(m), kLayParseSyntax);
    EXPECT_EQ(TextData(m)->root, root);
    EXPECT_EQ(std::vector<LayoutNode*>(std::begin(MeasData(m)->slots), std::end(MeasData(m)->slots)), slots);
    // The mark set during a rebuild must be taken back on the error path too, not just after a
    // success.
    EXPECT_EQ(TextData(m)->rebuilding, 0);
    MeasData(m)->nameMode = kMeasNameAuto;
}

// Templates 30 and 31 are no entries of the list: the automatic name is empty.
TEST_F(MeasCaptionTest, ATemplateBeyondTheListGivesAnEmptyName)
{
    SketchObject* m = Make(kRowLength, {Segment({0, 0}, {3 * Cm(), 0})});
    for (uint16_t index : {uint16_t{30}, uint16_t{31}}) {
        MeasData(m)->templateIndex = index;
        // The template index is written directly, so the references made for the old template are
        // reset before the refresh builds the caption again.
        CaptionResetValueRefs(m);
        Refresh(m);
        // Only the name is empty. The equals sign belongs to the caption around it and stays, with
        // its leading space.
        EXPECT_EQ(Caption(m), " = 3.00 cm") << index;
    }
}

TEST_F(MeasCaptionTest, NameTextQuotesTheNameAndKeepsTheCaption)
{
    SketchObject* s = Segment({0, 0}, {3 * Cm(), 0});
    SketchObject* m = Make(kRowLength, {s});
    // The slot's address is compared after the call, to show that the name is handed out as a tree
    // of its own and not taken from the caption.
    LayoutNode* slot = MeasData(m)->slots[kMeasSlotName];
    Tree name(MeasGetNameText(m, nullptr));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Plain(name.get()), LengthName(s));
    EXPECT_EQ(MeasData(m)->slots[kMeasSlotName], slot);
    // With only the value shown there is no name to quote, so the label is given in its stead.
    MeasSetNameNone(m);
    Tree label(MeasGetNameText(m, nullptr));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Plain(label.get()), Label(m));
}

// Renaming a parent rebuilds only texts that show it: a measurement shows its
// parents' names in its automatic name alone.
TEST_F(MeasCaptionTest, OnlyAnAutomaticNameShowsTheParentsNames)
{
    SketchObject* m = Make(kRowLength, {Segment({0, 0}, {3 * Cm(), 0})});
    const struct {
        int32_t mode;
        int32_t asParent;
    } cases[] = {{kMeasNameAuto, 1}, {kMeasNameValueOnly, 0}, {kMeasNameCustom, 0}, {kMeasNameLabel, 0}};
    // The mode is written directly and no caption is rebuilt, so the custom mode has no custom
    // name here. That is enough, as the answer depends on the mode; the automatic mode is put back
    // at the end.
    for (const auto& c : cases) {
        MeasData(m)->nameMode = c.mode;
        EXPECT_EQ(TextShowsNames(m, 0), 1) << c.mode;
        EXPECT_EQ(TextShowsNames(m, 1), c.asParent) << c.mode;
        EXPECT_EQ(TextShowsNames(m, 2), c.asParent) << c.mode;
    }
    MeasData(m)->nameMode = kMeasNameAuto;
}

// Parameters are captioned by the same code: named by their label, with the
// unit their literal carries.
TEST_F(MeasCaptionTest, AParameterIsCaptionedByItsLabel)
{
    SketchObject* p = NewFreeCalc(kKindDistanceParameter, 0, false);
    ASSERT_NE(p, nullptr);
    // The object was made outside the usual creation, so its kind is set by hand before
    // ParamSetValue stores the literal.
    CalcData(p)->kind = kExprCalculation;
    MeasData(p)->precision = 2;  // free objects of the class are made without the creation hook
    ASSERT_EQ(ParamSetValue(p, 2.5, false), 1);
    RecomputeObject(p, nullptr, true);
    // The kind is brought up to date after the value has been computed; from then on the caption
    // is named by the label and carries the unit.
    ParamUpdateKind(p, true, false);
    EXPECT_EQ(MeasData(p)->nameMode, kMeasNameLabel);
    EXPECT_EQ(Caption(p), Label(p) + " = 2.50 cm");
    // A further value needs only the recompute: the name mode and the unit are already settled.
    ASSERT_EQ(ParamSetValue(p, 4, false), 1);
    RecomputeObject(p, nullptr, true);
    EXPECT_EQ(Caption(p), Label(p) + " = 4.00 cm");
}

// ---- The value interface

TEST_F(MeasCaptionTest, ValueInterfaceParts)
{
    SketchObject* s = Segment({0, 0}, {3 * Cm(), 0});
    SketchObject* m = Make(kRowLength, {s});
    const ValueInterface* ops = kClassTable[kClassMeasurement].valueOps;
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->hasValue(m), 1);
    EXPECT_EQ(ops->partCount(m), 4);
    // Part 0 is the value, 1 the whole caption, 2 the name and 3 the label. The first two change
    // with the measured value. Part 7, past the four, is answered like the caption.
    const struct {
        int32_t part, changes, showsNames;
    } flags[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 1}, {3, 0, 1}, {7, 1, 1}};
    for (const auto& f : flags) {
        int32_t changes = -1, shows = -1;
        ops->partFlags(m, f.part, &changes, &shows);
        EXPECT_EQ(changes, f.changes) << f.part;
        EXPECT_EQ(shows, f.showsNames) << f.part;
    }
    // The caption is the one part returned as the measurement's own layout (fresh 0), and the one
    // that may wrap. The others are built for the call.
    const struct {
        int32_t part;
        std::string text;
        int32_t fresh, wrap;
    } parts[] = {{0, "3.00 cm", 1, 0}, {1, LengthName(s) + " = 3.00 cm", 0, 1}, {2, LengthName(s), 1, 0}, {3, Label(m), 1, 0}};
    for (const auto& p : parts) {
        int32_t a = -1, b = -1, wrap = -1, fresh = -1;
        TextStyle style{};
        LayoutNode* node = ops->partLayout(m, p.part, &a, &b, &wrap, &style, &fresh);
        ASSERT_NE(node, nullptr) << p.part;
        EXPECT_EQ(Plain(node), p.text) << p.part;
        EXPECT_EQ(fresh, p.fresh) << p.part;
        EXPECT_EQ(wrap, p.wrap) << p.part;
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        EXPECT_TRUE(TextStyleEqual(style, m->detail->style));
        // Only a fresh tree belongs to the caller. Freeing the caption as well would take the
        // layout away from m.
        if (fresh)
            LayNodeFree(node);
    }
    // Both ends of the segment move to (5, 5). The length is then 0, which is a value and not
    // "undefined".
    MoveFree(ObjParent(s, 0), 5, 5);
    MoveFree(ObjParent(s, 1), 5, 5);
    int32_t a = 0, b = 0, wrap = 0, fresh = 0;
    Tree undefined(ops->partLayout(m, 0, &a, &b, &wrap, nullptr, &fresh));
    EXPECT_EQ(Plain(undefined.get()), "0.00 cm");  // coinciding ends measure 0
}

// ---- The class extension record

// A record written from the object at a format level: size query, then move.
std::vector<uint8_t> WriteRecord(SketchObject* m, int32_t level)
{
    // The same context is used twice: the size pass leaves the needed length in the destination,
    // and the move pass then fills a buffer of just that size. With advance set, the length counts
    // down and must end at 0.
    TransferContext context{};
    context.operation = kTransferSize;
    context.source = ObjectSide(m);
    context.destination.mode = kTransferStored;
    context.destination.version = level;
    context.destination.option = 3;
    EXPECT_EQ(MeasValueBlockIO(&context), kStatusOk);
    std::vector<uint8_t> bytes(context.destination.length);
    context.operation = kTransferMove;
    context.advance = true;
    context.destination.cursor = bytes.data();
    context.destination.length = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(MeasValueBlockIO(&context), kStatusOk);
    EXPECT_EQ(context.destination.length, 0u);
    return bytes;
}

StatusCode ReadRecord(std::vector<uint8_t>& bytes, int32_t level, int32_t option, MeasInitRecord* init)
{
    *init = {};
    // init is emptied first, so null pointers after a failure mean that the read left nothing.
    // After a success the caller owns the trees in init and either creates an object from it or
    // passes it to MeasCreateHook.
    TransferContext context{};
    context.operation = kTransferMove;
    context.advance = true;
    context.source = BytesSide(kTransferStored, bytes);
    context.source.version = level;
    context.source.option = option;
    context.destination.mode = kTransferObject;
    context.destination.base = reinterpret_cast<uint8_t*>(init);
    return MeasValueBlockIO(&context);
}

// An older record: a headed text chunk with the old caption, then the block.
std::vector<uint8_t> OlderRecord(const std::string& caption, std::vector<uint8_t> block)
{
    // The text part is a 2-byte length, the characters and a terminator, rounded up to even; the
    // chunk around it is rounded up to 4. For "AB = 3 cm" that is 12 bytes of text and a total of
    // 12 + 4 + 12 = 28.
    const uint32_t text = static_cast<uint32_t>(2 + caption.size() + 1 + 1) & ~1u;
    const uint32_t total = (12 + 4 + text + 3) & ~3u;
    std::vector<uint8_t> bytes(total, 0);
    // Writes the lowest n bytes of v in little-endian order, whatever the machine's own order is.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 2300, 4);
    put(4, total, 4);
    put(8, 4, 4);
    put(16, static_cast<uint32_t>(caption.size()), 2);
    std::copy(caption.begin(), caption.end(), bytes.begin() + 18);
    bytes.insert(bytes.end(), block.begin(), block.end());
    // The block follows the chunk, and the record is padded to a multiple of 4: 28 + 10 = 38
    // becomes 40.
    bytes.resize((bytes.size() + 3) & ~size_t{3});
    return bytes;
}

// The block is the last thing in a record, so its bytes are found from the end, whatever the
// length of the text before it.
std::vector<uint8_t> Tail(const std::vector<uint8_t>& bytes, size_t n)
{
    return {bytes.end() - static_cast<std::ptrdiff_t>(n), bytes.end()};
}

TEST_F(MeasCaptionTest, ACustomNameTravelsAsTheRecordsText)
{
    SketchObject* s = Segment({0, 0}, {3 * Cm(), 0});
    SketchObject* m = Make(kRowLength, {s});
    MeasSetNameMode(m, kMeasNameCustom, ParseTree("<T'side'>").release());
    MeasData(m)->precision = 3;
    const LayoutNode* root = TextData(m)->root;
    std::vector<uint8_t> bytes = WriteRecord(m, 4);
    EXPECT_EQ(TextData(m)->root, root);  // the object's own layout is back
    EXPECT_EQ(bytes.size() % 4, 0u);
    // The block is three words: its length 6, the name mode 2 and the precision 3. The last two
    // zeros pad the record to 4 bytes.
    EXPECT_EQ(Tail(bytes, 8), (std::vector<uint8_t>{6, 0, 2, 0, 3, 0, 0, 0}));
    MeasInitRecord init;
    ASSERT_EQ(ReadRecord(bytes, 4, 3, &init), kStatusOk);
    EXPECT_EQ(init.nameMode, kMeasNameCustom);
    EXPECT_EQ(init.precision, 3);
    ASSERT_NE(init.customName, nullptr);
    EXPECT_EQ(Plain(init.customName), "side");
    ASSERT_NE(init.text.root, nullptr);
    // The text that was read has become the custom name, so an empty layout is left in its place.
    EXPECT_EQ(init.text.root->nodeClass, kLayEmpty);
    uint16_t status = 0;
    // Creating from the record shows that the name and the precision both arrive: a precision of 3
    // gives "3.000".
    SketchObject* copy = CreateObject(kRowLength, &init, Handles({s}), 0, true, false, &status);
    ASSERT_NE(copy, nullptr);
    RecomputeObject(copy, nullptr, true);
    EXPECT_EQ(Caption(copy), "side = 3.000 cm");
}

TEST_F(MeasCaptionTest, OtherModesWriteAnEmptyText)
{
    SketchObject* m = Make(kRowLength, {Segment({0, 0}, {3 * Cm(), 0})});
    MeasSetNameFromLabel(m);
    std::vector<uint8_t> bytes = WriteRecord(m, 4);
    MeasInitRecord init;
    ASSERT_EQ(ReadRecord(bytes, 4, 3, &init), kStatusOk);
    EXPECT_EQ(init.nameMode, kMeasNameLabel);
    EXPECT_EQ(init.customName, nullptr);
    ASSERT_NE(init.text.root, nullptr);
    EXPECT_EQ(Plain(init.text.root), "");
    // Called without an object, the hook releases what the read made, and the null root shows it.
    // Tests that only read a record end this way.
    MeasCreateHook(nullptr, &init);
    EXPECT_EQ(init.text.root, nullptr);
}

// Level 1 keeps at most 4 decimals and no name mode; the custom name is not
// written as text before level 3.
TEST_F(MeasCaptionTest, LevelOneRecordsHoldTheirOldBlock)
{
    SketchObject* m = Make(kRowLength, {Segment({0, 0}, {3 * Cm(), 0})});
    MeasSetNameMode(m, kMeasNameCustom, ParseTree("<T'side'>").release());
    MeasData(m)->precision = 5;
    std::vector<uint8_t> bytes = WriteRecord(m, 1);
    // The last word is the precision, lowered from 5 to 4. The 1 before it stands where the
    // level-2 block has its automatic flag, which is why the custom mode reads back as
    // kMeasNameAuto.
    EXPECT_EQ(Tail(bytes, 8), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 4, 0}));
    MeasInitRecord init;
    ASSERT_EQ(ReadRecord(bytes, 1, 3, &init), kStatusOk);
    EXPECT_EQ(init.nameMode, kMeasNameAuto);
    EXPECT_EQ(init.precision, 4);
    EXPECT_EQ(init.customName, nullptr);
    MeasCreateHook(nullptr, &init);
}

TEST_F(MeasCaptionTest, OlderRecordsTakeTheirNameFromTheOldCaption)
{
    struct Case {
        const char* name;
        std::string caption;
        std::vector<uint8_t> block;  // level 2: u16 length, u16 name length, u16, u16 automatic, u16 precision
        int32_t mode;
        const char* custom;
        int32_t precision;
    };
    // The name length cuts the old caption, and spaces and equals signs at the cut are dropped: 5
    // characters of "AB = 3 cm" are "AB = ", which leaves "AB". If nothing is left, only the value
    // is shown. A set automatic flag overrides the name, and a precision of 9 is lowered to 5.
    const Case cases[] = {
        {"name kept", "AB = 3 cm", {10, 0, 5, 0, 0, 0, 0, 0, 2, 0}, kMeasNameCustom, "AB", 2},
        {"automatic flag set", "AB = 3 cm", {10, 0, 5, 0, 0, 0, 1, 0, 2, 0}, kMeasNameAuto, nullptr, 2},
        {"no name", "3 cm", {10, 0, 0, 0, 0, 0, 0, 0, 1, 0}, kMeasNameValueOnly, nullptr, 1},
        {"only spaces and equals before the cut", " = 3", {10, 0, 3, 0, 0, 0, 0, 0, 1, 0}, kMeasNameValueOnly,
         nullptr, 1},
        // A name length at the text's length leaves the automatic name.
        {"name length beyond the text", "AB", {10, 0, 2, 0, 0, 0, 0, 0, 9, 0}, kMeasNameAuto, nullptr, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = OlderRecord(c.caption, c.block);
        MeasInitRecord init;
        ASSERT_EQ(ReadRecord(bytes, 2, 0, &init), kStatusOk);
        EXPECT_EQ(init.nameMode, c.mode);
        EXPECT_EQ(init.precision, c.precision);
        if (c.custom) {
            ASSERT_NE(init.customName, nullptr);
            EXPECT_EQ(Plain(init.customName), c.custom);
        } else {
            EXPECT_EQ(init.customName, nullptr);
        }
        // Releases the trees of this case before the next iteration brings a new init.
        MeasCreateHook(nullptr, &init);
    }
}

TEST_F(MeasCaptionTest, DamagedRecordsAreRefusedWithNothingLeft)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t level;
    };
    // The chunk for "AB" takes 24 bytes and the block 6, padded to 32 in all. Without the last 4
    // bytes, only 4 are left for a block that claims 6.
    std::vector<uint8_t> cut = OlderRecord("AB", {6, 0, 2, 0, 3, 0});
    cut.resize(cut.size() - 4);  // the block is cut short
    // Each length must fit what is there: 0x40 claims 64 bytes where 8 follow, a block needs at
    // least 6 bytes at level 4 and 10 at level 2, and the last case has a chunk of 64 bytes in a
    // record of 16.
    const Case cases[] = {
        {"block length past the record", OlderRecord("AB", {0x40, 0, 2, 0, 3, 0}), 4},
        {"block length below 6", OlderRecord("AB", {4, 0, 2, 0, 3, 0}), 4},
        {"no block", cut, 4},
        {"level-2 block too short", OlderRecord("AB", {8, 0, 2, 0, 0, 0, 1, 0}), 2},
        {"chunk length past the record", {0xFC, 0x08, 0, 0, 0x40, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.bytes;
        MeasInitRecord init;
        EXPECT_EQ(ReadRecord(bytes, c.level, 0, &init), kStatusMalformed);
        // In most cases the text chunk is sound and the block after it is not, so a text read
        // before the error must be given up again. Nothing is left for the caller to free.
        EXPECT_EQ(init.text.root, nullptr);
        EXPECT_EQ(init.customName, nullptr);
    }
}

TEST_F(MeasCaptionTest, ReadingSurvivesFailingAllocations)
{
    std::vector<uint8_t> bytes = OlderRecord("AB = 3 cm", {10, 0, 5, 0, 0, 0, 0, 0, 2, 0});
    MeasInitRecord init{};
    StatusCode status = kStatusOk;
    RunWithAllocFailures([&] { status = ReadRecord(bytes, 2, 0, &init); },
                         [&](bool fired) {
                             // A failed allocation need not fail the read. If the read still
                             // reports success, its result must be complete, with the name "AB",
                             // even when fired is set.
                             if (status != kStatusOk) {
                                 EXPECT_TRUE(fired);
                                 EXPECT_EQ(status, kStatusNoMemory);
                                 EXPECT_EQ(init.text.root, nullptr);
                                 EXPECT_EQ(init.customName, nullptr);
                                 return;
                             }
                             ASSERT_NE(init.customName, nullptr);
                             EXPECT_EQ(Plain(init.customName), "AB");
                             MeasCreateHook(nullptr, &init);
                         });
}

// ---- Creation under failing allocations

TEST_F(MeasCaptionTest, CreatingAndCaptioningSurviveFailingAllocations)
{
    // Made before the failures begin, so that they strike only the creation and the captioning of
    // the measurement.
    SketchObject* segment = Segment({0, 0}, {3 * Cm(), 0});
    SketchObject* m = nullptr;
    RunWithAllocFailures(
        [&] {
            uint16_t status = 0;
            m = CreateObject(kRowLength, nullptr, Handles({segment}), 0, true, false, &status);
            if (m)
                RecomputeObject(m, nullptr, true);
        },
        [&](bool fired) {
            // A missing object is accepted only if an allocation did fail in this run.
            if (!m) {
                EXPECT_TRUE(fired);
                return;
            }
            // After a failure the object may exist with a caption that is not built yet, so the
            // text is checked at once only in a run without one.
            if (!fired) {
                EXPECT_EQ(Caption(m), LengthName(segment) + " = 3.00 cm");
            }
            // A later refresh mends a caption that could not be built.
            RecomputeObject(m, nullptr, true);
            EXPECT_EQ(Caption(m), LengthName(segment) + " = 3.00 cm");
            // The measurement is removed so that the next run starts from the same sketch; the
            // segment stays for it to measure.
            DeleteObject(m, true, true);
            m = nullptr;
        });
}

}  // namespace
