// The transform dialogs: the record's defaults and its marked flags, the row
// chosen from the record and the marks, the checks and questions of the build,
// the images made as one step, the preview shown while a dialog runs and
// removed before it ends, and the clicks that mark parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/model/units.h"
#include "core/files/preferences.h"
#include "core/geometry/marks.h"
#include "core/geometry/transform_dialogs.h"
#include "core/model/handles.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/text/layout.h"
#include "core/values/expr_record.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "fake_host.h"
#include "point_fixture.h"
#include "core/model/kind_table.h"

namespace {

// Ninety degrees in radians, the unit in which the record keeps its angles while no dialog is
// open.
constexpr double kExactQuarterTurn = 1.5707963267948966;

// The expected images follow from the starting places: p lies 100 px to the right of the centre
// and q 50 px below it. As a member, the core scope is constructed before SetUp runs, which is why
// SetUp can check that it started.
class XformDialogTest : public PointFixture {
public:

    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(core.started);
        // The units are fixed here because the fields a dialog shows are converted to the sketch's
        // units; a test that needs another unit changes it before running the dialog.
        gCurrentSketch->prefs.angleUnit = kUnitDegrees;
        gCurrentSketch->prefs.distanceUnit = kUnitPixels;
        centre = Free(100, 100);
        p = Free(200, 100);
        q = Free(100, 150);
    }

    ControlField* Fields() { return gCurrentSketch->transformState.fields; }
    XformDialogState* Record() { return &gCurrentSketch->transformState; }

    // A free value of the kind (43 distance, 44 angle, 46 plain number).
    SketchObject* Value(double v, int32_t kind, bool valid = true)
    {
        uint16_t status = 0;
        CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kClassCalculation,
                              .lineStyle = 0, .kind = kind, .color = 0};
        SketchObject* value = CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
        EXPECT_NE(value, nullptr);
        // Value and state are written straight into the object, with no expression behind them.
        // Passing valid as false gives an object that is itself defined but whose measurement has
        // no value.
        value->defined = 1;
        CalcData(value)->meas.valid = valid;
        CalcData(value)->meas.value = v;
        return value;
    }

    // Flag 0x4 sets preview images apart from lasting objects in the same list, so a count of 0
    // after a dialog shows that the preview was removed.
    static int32_t PreviewCount()
    {
        int32_t count = 0;
        for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
            count += (o->objFlags & 0x4) != 0;
        return count;
    }

    // The chain runs from the newest selected object to the oldest, so selecting p and then q
    // gives q, p.
    static std::vector<SketchObject*> Selected()
    {
        std::vector<SketchObject*> out;
        for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
            out.push_back(o);
        return out;
    }

    // Leaves out the calls that ran a dialog, so that what remains are the alerts and questions
    // put to the user, in order.
    static std::vector<std::string> Captions(const FakeHostScope& host)
    {
        std::vector<std::string> out;
        for (const HostCall& call : host.Calls())
            if (call.kind != HostCallKind::kRunSketchDialog)
                out.push_back(call.caption);
        return out;
    }

    // The user sets the fields, then closes the dialog with OK or Cancel.
    static FakeDialogScript Answer(bool ok, std::function<void(ControlField*)> edit = nullptr)
    {
        // The edit is captured by value because the script runs after this function has returned.
        // The change callback is called just when something was edited, as a real change of the
        // fields would do.
        return [ok, edit](ControlField* fields, DialogChangeFn changed) {
            if (edit) {
                edit(fields);
                changed(fields);
            }
            return ok;
        };
    }

    CoreScope core;
    SketchObject* centre = nullptr;
    SketchObject* p = nullptr;
    SketchObject* q = nullptr;
};

// The rows follow the order of the record's fields. A NAN marks a whole-number field, whose start
// value 0 is checked through the other member of the value; isnan is needed because NAN does not
// compare equal to itself.
TEST_F(XformDialogTest, DefaultsHoldTheInitialFields)
{
    struct Row {
        int32_t type, flags, upper, lower;
        double real;  // NAN for whole-number fields, which start at 0
    };
    const Row rows[kXformFieldCount] = {
        {5, 0, 3, 0, NAN},
        {0, 3, 1, 0, NAN},
        {1, 3, 1, 0, NAN},
        {6, 3, kFieldNoUpper, kFieldNoLower, kExactQuarterTurn},
        {1, 3, 1, 0, NAN},
        {1, 3, 1, 0, NAN},
        {6, 3, kFieldNoUpper, kFieldNoLower, 100},
        {6, 3, kFieldNoUpper, kFieldNoLower, 100},
        {1, 3, 1, 0, NAN},
        {6, 3, kFieldNoUpper, kFieldNoLower, kExactQuarterTurn},
        {1, 3, 1, 0, NAN},
        {6, 3, kFieldNoUpper, kFieldNoLower, 1},
        {6, 3, kFieldNoUpper, kFieldNoLower, 2},
        {1, 0, 1, 0, NAN},  // running: internal
    };
    // The preferences are global and not part of the sketch, so the unit is saved here and put
    // back at the end for the tests that follow.
    const int32_t saved = gPreferences.sketch.distanceUnit;
    gPreferences.sketch.distanceUnit = kUnitPixels;
    XformDialogState record;
    XformDialogDefaults(&record);
    for (int32_t i = 0; i < kXformFieldCount; ++i) {
        const ControlField& f = record.fields[i];
        EXPECT_EQ(f.type, rows[i].type) << i;
        EXPECT_EQ(f.flags, rows[i].flags) << i;
        EXPECT_EQ(f.upper, rows[i].upper) << i;
        EXPECT_EQ(f.lower, rows[i].lower) << i;
        if (std::isnan(rows[i].real))
            EXPECT_EQ(f.value.whole, 0) << i;
        else
            EXPECT_EQ(f.value.real, rows[i].real) << i;
    }
    // With centimetres a new translation goes one centimetre.
    gPreferences.sketch.distanceUnit = kUnitCentimetres;
    XformDialogDefaults(&record);
    // The default is stored in pixels even when the unit is centimetres; it is converted to the
    // sketch's unit when a dialog shows it.
    EXPECT_DOUBLE_EQ(record.fields[kXformDistance].value.real, UnitsToPixels(1.0, kUnitCentimetres));
    EXPECT_NE(record.fields[kXformDistance].value.real, 100);
    gPreferences.sketch.distanceUnit = saved;
}

// A present mark sets its flag, and the other states clear it, whether the mark was emptied or
// taken out by undo or redo. Several slots share one flag: the three ratio slots all drive the
// same one, and the angle measurement drives both the translation and the rotation flag.
TEST_F(XformDialogTest, MarkChangesKeepTheFlagsInStep)
{
    struct Case {
        int32_t slot, state, field, expected;
    };
    const Case cases[] = {
        {kMarkVector, kMarkPresent, kXformTranslateMode, kXformByVector},
        {kMarkVector, kMarkOutForUndo, kXformTranslateMode, kXformPolar},
        {kMarkAngle, kMarkPresent, kXformRotateMarked, 1},
        {kMarkAngleMeasure, kMarkPresent, kXformAngleMarked, 1},
        {kMarkAngleMeasure, kMarkEmpty, kXformRotateMarked, 0},
        {kMarkSegmentRatio, kMarkPresent, kXformRatioMarked, 1},
        {kMarkPointRatio, kMarkOutForRedo, kXformRatioMarked, 0},
        {kMarkRatioMeasure, kMarkPresent, kXformRatioMarked, 1},
        {kMarkFirstDistance, kMarkPresent, kXformDxMarked, 1},
        {kMarkSecondDistance, kMarkPresent, kXformDyMarked, 1},
        {kMarkSecondDistance, kMarkEmpty, kXformDyMarked, 0},
    };
    // The cases run on one record without a reset between them, so a row expecting 0 depends on an
    // earlier row having set the flag.
    for (const Case& c : cases) {
        XformMarkChanged(c.slot, c.state);
        EXPECT_EQ(Fields()[c.field].value.whole, c.expected) << c.slot << " " << c.state;
    }
    // The mode's upper limit follows the mark: 2 admits translation by vector, and 1 leaves polar
    // and rectangular once no vector is marked.
    XformMarkChanged(kMarkVector, kMarkPresent);
    EXPECT_EQ(Fields()[kXformTranslateMode].upper, 2);
    XformMarkChanged(kMarkVector, kMarkEmpty);
    EXPECT_EQ(Fields()[kXformTranslateMode].upper, 1);
    // Slots outside the groups change nothing.
    const XformDialogState before = *Record();
    XformMarkChanged(kMarkCenter, kMarkPresent);
    XformMarkChanged(kMarkCoordSystem, kMarkPresent);
    EXPECT_EQ(std::memcmp(&before, Record(), sizeof before), 0);
}

// The row numbers follow a pattern. Rectangular translation is 21, plus 1 for a marked dy and 2
// for a marked dx, so both give 24. Polar starts at 25 and adds 1 for a three-point angle or 2 for
// an angle measurement, then 3 for a marked distance: 25 + 2 + 3 = 30. Rotation and dilation with
// a marked flag but no filled slot give -1, since no row fits.
TEST_F(XformDialogTest, RowComesFromTheRecordAndTheMarks)
{
    SketchObject* angle = Value(30, 44);
    SketchObject* ratio = Value(2, 46);
    SketchObject* segment = Straight(kRowSegment, {0, 0}, {10, 0});
    struct Case {
        const char* what;
        int32_t kind, mode, angleMarked, dx, dy, rotateMarked, ratioMarked;
        SketchObject* slot9;
        SketchObject* slot10;
        SketchObject* slot12;
        int32_t row;
    };
    // A filled slot counts only when its flag is set: the fixed rotation and dilation rows have a
    // measurement in their slot and still expect 31 and 34.
    const Case cases[] = {
        {"polar, marked angle measurement and distance", 0, 0, 1, 1, 0, 0, 0, angle, nullptr, nullptr, 30},
        {"polar, marked angle measurement", 0, 0, 1, 0, 0, 0, 0, angle, nullptr, nullptr, 27},
        {"polar, three-point angle and distance", 0, 0, 1, 1, 0, 0, 0, nullptr, nullptr, nullptr, 29},
        {"polar, fixed", 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 25},
        {"polar, fixed angle, marked distance", 0, 0, 0, 1, 0, 0, 0, nullptr, nullptr, nullptr, 28},
        {"rectangular, dx marked", 0, 1, 0, 1, 0, 0, 0, nullptr, nullptr, nullptr, 23},
        {"rectangular, dy marked", 0, 1, 0, 0, 1, 0, 0, nullptr, nullptr, nullptr, 22},
        {"rectangular, both marked", 0, 1, 0, 1, 1, 0, 0, nullptr, nullptr, nullptr, 24},
        {"rectangular, fixed", 0, 1, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 21},
        {"by the marked vector", 0, 2, 0, 1, 1, 0, 0, nullptr, nullptr, nullptr, 20},
        {"rotate, fixed", 1, 0, 0, 0, 0, 0, 0, angle, nullptr, nullptr, 31},
        {"rotate, angle measurement", 1, 0, 0, 0, 0, 1, 0, angle, nullptr, nullptr, 33},
        {"rotate, marked but no group", 1, 0, 0, 0, 0, 1, 0, nullptr, nullptr, nullptr, -1},
        {"dilate, fixed", 2, 0, 0, 0, 0, 0, 0, nullptr, ratio, nullptr, 34},
        {"dilate, ratio measurement", 2, 0, 0, 0, 0, 0, 1, nullptr, ratio, nullptr, 37},
        {"dilate, segment ratio", 2, 0, 0, 0, 0, 0, 1, nullptr, nullptr, segment, 35},
        {"dilate, marked but no group", 2, 0, 0, 0, 0, 0, 1, nullptr, nullptr, nullptr, -1},
        {"no such kind", 5, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, -1},
    };
    for (const Case& c : cases) {
        // Slots and flags are written by hand instead of through MarkSet, which would adjust the
        // flags itself, so each case can combine them freely.
        MarkSlot* marks = gCurrentSketch->marks;
        marks[kMarkAngleMeasure] = {c.slot9, c.slot9 ? kMarkPresent : kMarkEmpty};
        marks[kMarkRatioMeasure] = {c.slot10, c.slot10 ? kMarkPresent : kMarkEmpty};
        marks[12] = {c.slot12, c.slot12 ? kMarkPresent : kMarkEmpty};
        ControlField* f = Fields();
        f[kXformKind].value.whole = c.kind;
        f[kXformTranslateMode].value.whole = c.mode;
        f[kXformAngleMarked].value.whole = c.angleMarked;
        f[kXformDxMarked].value.whole = c.dx;
        f[kXformDyMarked].value.whole = c.dy;
        f[kXformRotateMarked].value.whole = c.rotateMarked;
        f[kXformRatioMarked].value.whole = c.ratioMarked;
        EXPECT_EQ(XformDialogConstruction(Record()), c.row) << c.what;
    }
    // The casts give the list a single element type; without one, the loop could not deduce what
    // it iterates over.
    for (int32_t slot : {int32_t{kMarkAngleMeasure}, int32_t{kMarkRatioMeasure}, 12})
        gCurrentSketch->marks[slot] = {nullptr, kMarkEmpty};
}

// The script answers OK each time, so the refusal has to come from the check made after the
// dialog, with one alert and no new object.
TEST_F(XformDialogTest, FixedParametersThatCannotWorkAreRefused)
{
    struct Case {
        int32_t kind;
        int32_t field;
        StatusCode code;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {kXformRotateKind, kXformRotateAngle, 111, "Cannot Rotate",
         "Rotation by a zero angle has no effect. Please use a different angle."},
        {kXformDilateKind, kXformNumerator, 112, "Cannot Dilate",
         "Dilation by a zero ratio dilates all objects to a point. Please use a different ratio."},
        {kXformDilateKind, kXformDenominator, 113, "Cannot Dilate",
         "Dilation by an infinite ratio cannot be done. Please use a different ratio."},
    };
    MarkSet(kMarkCenter, centre, false);
    for (const Case& c : cases) {
        FakeHostScope host;
        Select({p});
        const int32_t objects = ObjectCount();
        // Starting at -1 tells a script that never ran from one that saw no preview.
        int32_t previews = -1;
        host.SetDialogScript([&](ControlField* f, DialogChangeFn changed) {
            // Both parts of the ratio become 5 first, so the one field zeroed next is the sole
            // reason for the refusal.
            f[kXformNumerator].value.real = 5;
            f[kXformDenominator].value.real = 5;
            f[c.field].value.real = 0;
            changed(f);
            previews = PreviewCount();  // previews stay quiet and absent
            return true;
        });
        XformExecute(c.kind);
        EXPECT_EQ(previews, 0) << c.code;
        EXPECT_EQ(ObjectCount(), objects) << c.code;
        ASSERT_EQ(Captions(host), std::vector<std::string>{c.caption}) << c.code;
        EXPECT_EQ(host.Calls().back().text, c.text);
        EXPECT_EQ(host.Calls().back().code, c.code);
        // The record keeps its values from one run to the next, so the zero must be replaced
        // before the following case.
        Fields()[kXformNumerator].value.real = 1;
        Fields()[kXformDenominator].value.real = 2;
        Fields()[kXformRotateAngle].value.real = kExactQuarterTurn;
    }
}

// With the default of 90 degrees each offset from the centre turns counter-clockwise while y grows
// downwards: r, 50 px above, goes to the left at (50, 100); q, 50 px below, goes to the right at
// (150, 100); p, 100 px to the right, goes up to (100, 0).
TEST_F(XformDialogTest, RotationMakesOneImagePerObjectInOneStep)
{
    FakeHostScope host;
    MarkSet(kMarkCenter, centre, false);
    SketchObject* r = Free(100, 50);
    Select({p, q, r});
    const int32_t objects = ObjectCount();
    int32_t shownWhileOpen = 0;
    double angleShown = 0;
    host.SetDialogScript([&](ControlField* f, DialogChangeFn) {
        angleShown = f[kXformRotateAngle].value.real;
        // The script has changed nothing yet, so this shows that the preview is already there when
        // the dialog opens.
        shownWhileOpen = PreviewCount();
        return true;
    });
    XformExecute(kXformRotateKind);
    // The dialog showed degrees and the preview of three images.
    EXPECT_NEAR(angleShown, 90, 1e-9);
    EXPECT_EQ(shownWhileOpen, 3);
    ASSERT_EQ(ObjectCount(), objects + 3);
    EXPECT_EQ(PreviewCount(), 0);
    const std::vector<SketchObject*> images = Selected();
    ASSERT_EQ(images.size(), 3u);
    // A positive angle turns counter-clockwise on screen.
    const RealPoint expected[] = {{50, 100}, {150, 100}, {100, 0}};  // images of r, q, p: newest selected first
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(PointPosition(images[i]).x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(PointPosition(images[i]).y, expected[i].y, 1e-9) << i;
    }
    char text[256];
    UndoMenuText(text, kUndoMenuUndo);
    EXPECT_NE(std::string(text).find("Construct"), std::string::npos) << text;
    // A single replay must take away all three images, which shows they were recorded as one step.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(ObjectCount(), objects);
    // The record is back in radians for the next run.
    EXPECT_NEAR(Fields()[kXformRotateAngle].value.real, kExactQuarterTurn, 1e-12);
    EXPECT_EQ(Fields()[kXformRunning].value.whole, 0);
    ASSERT_EQ(host.Calls().front().kind, HostCallKind::kRunSketchDialog);
    EXPECT_EQ(host.Calls().front().buttons, kDialogRotate);
    EXPECT_EQ(host.Calls().front().helpTopic, 3);
}

// Adding a new undo step would normally drop what can be redone, so the preview has to come and go
// without touching the log. Pointer comparisons on both records, and on the link between them,
// show that the log was left alone rather than rebuilt.
TEST_F(XformDialogTest, CancelLeavesTheSketchAndUndoLogAsBefore)
{
    FakeHostScope host;
    MarkSet(kMarkCenter, centre, false);
    // A redo step the preview must not lose.
    SketchObject* undone = Free(5, 5);
    ASSERT_EQ(UndoRecordSingle({.verb = kUndoVerbConstruct, .name = kUndoNameNone, .hidden = 0, .text = nullptr},
                               undone, false),
              kStatusOk);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    UndoRecord* newest = gCurrentSketch->undoNewest;
    UndoRecord* redo = gCurrentSketch->redoPoint;
    ASSERT_NE(redo, nullptr);
    Select({p, q});
    const int32_t objects = ObjectCount();
    int32_t shown = 0;
    host.SetDialogScript([&](ControlField* f, DialogChangeFn changed) {
        shown = PreviewCount();
        f[kXformRotateAngle].value.real = 45;
        changed(f);
        // Two more rather than four, because the change replaces the old preview images; if they
        // stayed, the sum would be 6.
        shown += PreviewCount();
        return false;
    });
    XformExecute(kXformRotateKind);
    EXPECT_EQ(shown, 4);  // two images before the change and two after
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_EQ(gCurrentSketch->undoNewest, newest);
    EXPECT_EQ(gCurrentSketch->redoPoint, redo);
    EXPECT_EQ(redo->previous, newest);
    EXPECT_EQ(Selected(), (std::vector<SketchObject*>{q, p}));
    // The redo step still works.
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_TRUE(ObjIsListed(undone));
    // The values stay for the next run, in radians.
    EXPECT_NEAR(Fields()[kXformRotateAngle].value.real, kExactQuarterTurn / 2, 1e-12);
}

// The centre maps onto itself under rotation, as a mirror does under reflection, so no image is
// made for it. Selected alone, it leaves nothing to build and the user is told; selected with
// something else, it is passed over quietly.
TEST_F(XformDialogTest, CentreOrMirrorAloneIsRefusedAndIsItsOwnImage)
{
    FakeHostScope host;
    MarkSet(kMarkCenter, centre, false);
    host.SetDialogScript(Answer(true));
    Select({centre});
    const int32_t objects = ObjectCount();
    XformExecute(kXformRotateKind);
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_EQ(Captions(host), std::vector<std::string>{"Transforming Center Only"});
    // With a segment beside it only the segment gets an image.
    SketchObject* segment = Straight(kRowSegment, {0, 0}, {50, 0});
    Select({centre, segment});
    // Counted after the segment is made, so the segment itself is not taken for an image.
    const int32_t before = ObjectCount();
    XformExecute(kXformRotateKind);
    EXPECT_EQ(ObjectCount(), before + 1);
    // Reflect: the marked mirror alone.
    FakeHostScope again;
    MarkSet(kMarkMirror, segment, false);
    Select({segment});
    XformExecute(kXformReflectKind);
    EXPECT_EQ(Captions(again), std::vector<std::string>{"Reflecting Mirror Only"});
    Select({p});
    const int32_t count = ObjectCount();
    XformExecute(kXformReflectKind);
    ASSERT_EQ(ObjectCount(), count + 1);
    // The mirror lies on y = 0, so p at y 100 is reflected to y -100.
    EXPECT_NEAR(PointPosition(gCurrentSketch->selection).y, -100, 1e-9);
}

// The sketch has no marked mirror and the selected point cannot stand in for one, so the command
// ends at its alert and adds nothing.
TEST_F(XformDialogTest, ReflectWithoutAnyMirrorAlerts)
{
    FakeHostScope host;
    Select({p});
    const int32_t objects = ObjectCount();
    XformExecute(kXformReflectKind);
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_EQ(Captions(host), std::vector<std::string>{"Reflect"});
}

// Slot 3 holds the vector's head and slot 4 its tail. Moving the tail by the vector lands exactly
// on the head, so q serves as the image of p instead of a second point in the same place. It was
// hidden beforehand to show that the command reveals it, and that undoing the same step hides it
// again.
TEST_F(XformDialogTest, MarkedVectorMakesTheHeadTheTailsImage)
{
    FakeHostScope host;
    SetObjectHidden(q, kVisHiddenByUser, false);
    MarkSet(3, q, false);
    MarkSet(4, p, false);
    ASSERT_EQ(Fields()[kXformTranslateMode].value.whole, kXformByVector);
    SketchObject* other = Free(0, 0);
    Select({p, other});
    const int32_t objects = ObjectCount();
    host.SetDialogScript(Answer(true));
    XformExecute(kXformTranslateKind);
    // Only the other point got a new image; p's image is q, shown again.
    EXPECT_EQ(ObjectCount(), objects + 1);
    EXPECT_EQ(q->visibility, kVisShown);
    const std::vector<SketchObject*> images = Selected();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_NE(std::find(images.begin(), images.end(), q), images.end());
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(q->visibility, kVisHiddenByUser);
}

// Declining builds nothing; agreeing builds an image that stays undefined until the angle gets a
// value. The answer yes comes last, so the image is the sketch's last object afterwards; it cannot
// be found through the selection.
TEST_F(XformDialogTest, UndefinedMarkedAngleAsksFirst)
{
    SketchObject* angle = Value(30, 44, false);
    MarkSet(kMarkCenter, centre, false);
    MarkSet(kMarkAngleMeasure, angle, false);
    ASSERT_EQ(Fields()[kXformRotateMarked].value.whole, 1);
    for (bool yes : {false, true}) {
        FakeHostScope host;
        host.SetAnswer(yes);
        host.SetDialogScript(Answer(true));
        Select({p});
        const int32_t objects = ObjectCount();
        XformExecute(kXformRotateKind);
        EXPECT_EQ(Captions(host), std::vector<std::string>{"Undefined Angle"});
        EXPECT_EQ(ObjectCount(), objects + (yes ? 1 : 0));
    }
    // The image, undefined and so not selected, appears once the angle has a value.
    SketchObject* image = gCurrentSketch->lastObject;
    ASSERT_EQ(image->row, 33);
    EXPECT_FALSE(image->defined);
    CalcData(angle)->meas.valid = 1;
    RecomputeObject(image, nullptr, true);
    EXPECT_TRUE(image->defined);
    // Rotating p, 100 px from the centre, by 30 degrees lifts it by 100 * sin 30° = 50 px, so y
    // goes from 100 to 50.
    EXPECT_NEAR(PointPosition(image).y, 100 - 50, 1e-9);
}

// In polar mode the dx flag stands for the marked distance, so the row is 28 although the distance
// slot is empty. The build must notice the missing object, return false with no parameters or
// block left in the request, and show no alert.
TEST_F(XformDialogTest, MarkedFlagWithoutAnyHolderBuildsNothing)
{
    // A flag left set when its slot was emptied without a notification.
    FakeHostScope host;
    MarkSet(kMarkCenter, centre, false);
    Fields()[kXformKind].value.whole = kXformTranslateKind;
    Fields()[kXformTranslateMode].value.whole = kXformPolar;
    Fields()[kXformDxMarked].value.whole = 1;
    Select({p});
    XformBuildRequest request{};
    request.row = XformDialogConstruction(Record());
    ASSERT_EQ(request.row, 28);
    EXPECT_FALSE(XformDialogBuild(Record(), &request, false));
    EXPECT_EQ(request.parameters, 0u);
    EXPECT_EQ(request.block, 0u);
    EXPECT_TRUE(host.Calls().empty());
    // The request is cleared so that nothing left from the first build can influence the second.
    request = {};
    request.row = 28;
    EXPECT_FALSE(XformDialogBuild(Record(), &request, true));
}

// The filter says whether an object may be clicked, and the accept call returns the function that
// then carries out the mark on the record. A first point goes to slot 3; a second takes that slot
// and pushes the first to slot 4, which completes the vector and switches the mode. Clicking a
// distance leaves vector mode for polar.
TEST_F(XformDialogTest, ClicksMarkTheVectorAndTheDistances)
{
    SketchObject* distance = Value(40, 43);
    SketchObject* second = Value(25, 43);
    XformDialogState* record = Record();
    Fields()[kXformKind].value.whole = kXformTranslateKind;
    const auto click = [record](SketchObject* o) {
        ASSERT_EQ(XformPickFilter(record, o), 1);
        XformPickAccept(record, o)(record);
    };
    click(p);
    EXPECT_EQ(gCurrentSketch->marks[3].object, p);
    click(q);
    EXPECT_EQ(gCurrentSketch->marks[4].object, p);  // the tail, clicked first
    EXPECT_EQ(gCurrentSketch->marks[3].object, q);
    EXPECT_EQ(Fields()[kXformTranslateMode].value.whole, kXformByVector);
    EXPECT_EQ(XformPickFilter(record, q), 0);  // already the head
    click(distance);
    EXPECT_EQ(Fields()[kXformTranslateMode].value.whole, kXformPolar);
    EXPECT_EQ(gCurrentSketch->marks[kMarkFirstDistance].object, distance);
    EXPECT_EQ(XformPickFilter(record, distance), 0);
    // Rectangular: the first distance gives both parts, a second one the vertical.
    Fields()[kXformTranslateMode].value.whole = kXformRectangular;
    // The same distance was refused in polar mode, where it has nothing further to give; in
    // rectangular mode it may be picked again, as it can also fill the second slot.
    EXPECT_EQ(XformPickFilter(record, distance), 1);
    click(second);
    EXPECT_EQ(gCurrentSketch->marks[kMarkFirstDistance].object, distance);
    EXPECT_EQ(gCurrentSketch->marks[kMarkSecondDistance].object, second);
    EXPECT_EQ(Fields()[kXformDxMarked].value.whole, 1);
    EXPECT_EQ(Fields()[kXformDyMarked].value.whole, 1);
    EXPECT_EQ(XformDialogConstruction(record), 24);
    // Nothing else is pickable, nor a preview image.
    SketchObject* segment = Straight(kRowSegment, {0, 0}, {50, 0});
    EXPECT_EQ(XformPickFilter(record, segment), 0);
    SketchObject* preview = Free(1, 1);
    preview->objFlags |= 0x4;
    EXPECT_EQ(XformPickFilter(record, preview), 0);
    EXPECT_EQ(XformPickFilter(record, nullptr), 0);
}

// The most recent segment sits in slot 12 and the one clicked before it in slot 13. The ratio is
// first over second, 60 / 20 = 3, so p moves from 100 px to 300 px from the centre, to x = 400.
TEST_F(XformDialogTest, TwoSegmentsClickedDilateByTheRatioOfTheirLengths)
{
    FakeHostScope host;
    MarkSet(kMarkCenter, centre, false);
    SketchObject* s = Straight(kRowSegment, {0, 300}, {60, 300});
    SketchObject* t = Straight(kRowSegment, {0, 320}, {20, 320});
    Select({p});
    host.SetDialogScript([&](ControlField* f, DialogChangeFn) {
        // The script is handed the record's field array; casting it back to the record works only
        // while that array is the record's first member.
        auto* record = reinterpret_cast<XformDialogState*>(f);
        for (SketchObject* o : {s, t}) {
            EXPECT_EQ(XformPickFilter(record, o), 1);
            XformPickAccept(record, o)(record);
        }
        EXPECT_EQ(XformPickFilter(record, centre), 0);  // the marked centre
        return true;
    });
    XformExecute(kXformDilateKind);
    EXPECT_EQ(gCurrentSketch->marks[13].object, s);
    EXPECT_EQ(gCurrentSketch->marks[12].object, t);
    EXPECT_EQ(Fields()[kXformRatioMarked].value.whole, 1);
    SketchObject* image = gCurrentSketch->selection;
    // The command selects what it made, so a selection still holding p would mean that no image
    // was built.
    ASSERT_NE(image, p);
    EXPECT_EQ(image->row, 35);
    EXPECT_NEAR(PointPosition(image).x, 100 + 3 * 100, 1e-9);
}

// The record holds the distance in pixels, while the dialog works in the sketch's unit: one
// centimetre appears as 1, and the 2 typed in is converted back on closing. With the polar angle
// at 0 the image moves along x alone.
TEST_F(XformDialogTest, TranslationByFixedDistanceInTheSketchUnits)
{
    FakeHostScope host;
    gCurrentSketch->prefs.distanceUnit = kUnitCentimetres;
    Select({p});
    double shown = 0;
    host.SetDialogScript([&](ControlField* f, DialogChangeFn changed) {
        shown = f[kXformDistance].value.real;
        f[kXformDistance].value.real = 2;
        f[kXformPolarAngle].value.real = 0;
        changed(f);
        return true;
    });
    // Set by hand, because the unit was changed after the record got its default distance.
    Fields()[kXformDistance].value.real = UnitsToPixels(1, kUnitCentimetres);
    XformExecute(kXformTranslateKind);
    EXPECT_NEAR(shown, 1, 1e-12);
    SketchObject* image = gCurrentSketch->selection;
    EXPECT_NEAR(PointPosition(image).x, 200 + UnitsToPixels(2, kUnitCentimetres), 1e-9);
    EXPECT_NEAR(Fields()[kXformDistance].value.real, UnitsToPixels(2, kUnitCentimetres), 1e-9);
}

// Asking for a parameter that has nothing to name gives null, not an empty node. A node that is
// returned belongs to the caller, so the loop frees it.
TEST_F(XformDialogTest, CaptionsNameTheMarkedParameters)
{
    EXPECT_EQ(XformDefaultParam(0, Record()->fields), nullptr);  // no vector marked
    EXPECT_EQ(XformDefaultParam(7, Record()->fields), nullptr);
    MarkSet(3, q, false);
    MarkSet(4, p, false);
    MarkSet(kMarkCenter, centre, false);
    for (int32_t type : {0, 1, 6}) {
        LayoutNode* node = XformDefaultParam(type, Record()->fields);
        EXPECT_NE(node, nullptr) << type;
        LayNodeFree(node);
    }
    EXPECT_EQ(XformDefaultParam(3, Record()->fields), nullptr);
}

// A run in which memory runs out must end in one of two states: both images made and undoable as
// one step, or no change at all. A single image, a leftover preview or a running flag still set
// would show a half-finished command.
TEST_F(XformDialogTest, DialogSurvivesAllocationFailures)
{
    FakeHostScope host;
    MarkSet(kMarkCenter, centre, false);
    host.SetDialogScript([](ControlField* f, DialogChangeFn changed) {
        f[kXformRotateAngle].value.real = 60;
        changed(f);
        return true;
    });
    const int32_t objects = ObjectCount();
    int32_t fired = 0;
    RunWithAllocFailures(
        [&] {
            // The selection is set again inside the repeated action, because a run that succeeds
            // leaves the images selected.
            Select({p, q});
            XformExecute(kXformRotateKind);
        },
        [&](bool failed) {
            fired += failed;
            EXPECT_EQ(PreviewCount(), 0);
            const int32_t count = ObjectCount();
            EXPECT_TRUE(count == objects || count == objects + 2) << count;
            if (count == objects + 2) {
                EXPECT_EQ(UndoReplay(true), kStatusOk);
                // Undoing moves the images to the redo side, so that step is discarded too and the
                // next run starts with the log as it was.
                UndoDiscardRedo(gCurrentSketch, nullptr);
            }
            EXPECT_EQ(ObjectCount(), objects);
            EXPECT_EQ(Fields()[kXformRunning].value.whole, 0);
            EXPECT_EQ(gXformPreview, nullptr);
        });
    // Without at least one failure that really struck, the checks above would have covered nothing
    // but successful runs.
    EXPECT_GT(fired, 0);
}

}  // namespace
