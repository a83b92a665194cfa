/*
 * Checks how measured values become a colour, from the arithmetic up to the command. The first
 * tests call the plain functions: a value is folded over a domain into a fraction from 0 to 1, and
 * one or three values give three colour bytes. The next group builds image objects in a sketch,
 * with a target and its values as parents, and recomputes them or moves the free points behind
 * them. The last group drives the command through the selection and a fake dialog and takes its
 * result back with undo. It depends on global dialog settings that outlive a test, so they are
 * initialised before each one.
 */
#include "core/values/param_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/colors.h"
#include "core/base/record_transfer.h"
#include "core/model/kind_table.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/values/measurements.h"
#include "fail_heap.h"
#include "fake_dialogs.h"
#include "core/model/constructions.h"

namespace {


// Components are ints in the order red, green, blue. Widening the bytes lets ExpectColor print
// numbers on failure, where uint8_t would print as characters.
struct Rgb {
    int r, g, b;
};

Rgb Bytes(const uint8_t b[3])
{
    return {b[0], b[1], b[2]};
}

// The label what is needed because table-driven tests reach these same three lines for each row,
// so the line of the failure does not tell which row failed.
void ExpectRgb(const uint8_t got[3], Rgb want, const char* what)
{
    EXPECT_EQ(got[0], want.r) << what;
    EXPECT_EQ(got[1], want.g) << what;
    EXPECT_EQ(got[2], want.b) << what;
}

TEST(ParamColorFold, RepeatModesOnTheUnitDomain)
{
    // The columns of modes are indexed by the mode number itself, so their order must match the
    // numbering that ParamColorFold takes.
    struct Case {
        double value;
        double modes[3];  // don't repeat, cycle, bounce
    };
    // With 1.25 on the domain 0 to 1, no repeat clamps to 1, cycle keeps the remainder 0.25, and
    // bounce runs back from the end to 2 - 1.25 = 0.75. On period boundaries cycle agrees with
    // bounce: 2 gives 0, while 3 and -1 give 1.
    const Case cases[] = {
        {0.25, {0.25, 0.25, 0.25}},
        {1.25, {1, 0.25, 0.75}},
        {1, {1, 1, 1}},  // the end of a period belongs to it
        {2, {1, 0, 0}},
        {-0.25, {0, 0.75, 0.25}},
        {3, {1, 1, 1}},
        {-1, {0, 1, 1}},
    };
    for (const Case& c : cases)
        for (int32_t mode = 0; mode < 3; ++mode) {
            // Starts outside the range 0 to 1, so a fold that left the result unwritten would fail
            // the check.
            double f = -1;
            ParamColorFold(c.value, 0, 1, mode, &f);
            EXPECT_DOUBLE_EQ(f, c.modes[mode]) << c.value << " mode " << mode;
        }
}

TEST(ParamColorFold, DegenerateDomainsAndValuesGiveZero)
{
    // On the empty domain 5 to 5 even the value 5 itself must give 0, since dividing by the zero
    // width would give NaN. Infinity and NaN take the same way out.
    const double values[] = {0, 5, -3, std::nan(""), HUGE_VAL};
    for (double v : values)
        for (int32_t mode = 0; mode < 3; ++mode) {
            double f = -1;
            ParamColorFold(v, 5, 5, mode, &f);
            EXPECT_EQ(f, 0) << v;
            ParamColorFold(std::nan(""), 0, 1, mode, &f);
            EXPECT_EQ(f, 0);
        }
    double f = -1;
    ParamColorFold(15, 10, 20, kColorRepeatNone, &f);  // any domain, also backwards
    EXPECT_DOUBLE_EQ(f, 0.5);
    // A reversed domain needs no special case: (12 - 20) / (10 - 20) = 0.8, so 20 maps to 0 and 10
    // maps to 1.
    ParamColorFold(12, 20, 10, kColorRepeatNone, &f);
    EXPECT_DOUBLE_EQ(f, 0.8);
}

TEST(ParamColorSpectrum, EndsAndGrey)
{
    uint8_t rgb[3];
    // The bool after the repeat mode chooses between the spectrum (true) and grey (false).
    ParamColorSpectrum(0, 0, 1, kColorRepeatNone, true, rgb);
    ExpectRgb(rgb, {233, 0, 255}, "violet end");
    ParamColorSpectrum(1, 0, 1, kColorRepeatNone, true, rgb);
    ExpectRgb(rgb, {255, 0, 0}, "red end");
    // 0.5 * 255 = 127.5 is cut to 127, not rounded to 128. The other half-way colours in these
    // tests rest on the same truncation.
    ParamColorSpectrum(0.5, 0, 1, kColorRepeatNone, false, rgb);
    ExpectRgb(rgb, {127, 127, 127}, "grey");
    // w = 4400 exactly: the second band, green 1 - 1 = 0, blue 1.
    ParamColorSpectrum(550.0 / 2900, 0, 1, kColorRepeatNone, true, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[2], 255);
}

TEST(ParamColorTriple, RgbAndHsv)
{
    struct Case {
        const char* name;
        double a, b, c;
        bool rgb;
        Rgb want;
    };
    // The hue covers the colour circle in the fraction 0 to 1, so 1/3 is green, 2/3 is blue, and 1
    // meets 0 again at red. Without saturation the hue has no effect and all three channels equal
    // the third value: 0.5 gives 127.
    const Case cases[] = {
        {"rgb", 1, 0.5, 0, true, {255, 127, 0}},
        {"hsv red", 0, 1, 1, false, {255, 0, 0}},
        {"hsv green", 1.0 / 3, 1, 1, false, {0, 255, 0}},
        {"hsv hue 1 is red again", 1, 1, 1, false, {255, 0, 0}},
        {"hsv no saturation is grey", 0.6, 0, 0.5, false, {127, 127, 127}},
        {"hsv blue", 2.0 / 3, 1, 1, false, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        uint8_t out[3];
        ParamColorTriple(c.a, c.b, c.c, 0, 1, kColorRepeatNone, c.rgb, out);
        ExpectRgb(out, c.want, c.name);
    }
}

// Builds images from live geometry: a value hangs on a free point, and an image hangs on its
// target and values, so moving a point tests the whole chain of recomputation.
class ParamColorTest : public PointFixture {
public:
    // A free point whose abscissa on a unit system is a value that follows it.
    SketchObject* Value(double v, SketchObject** point)
    {
        // Created on first use and then shared by all values of a test, so each abscissa is
        // measured on the same unit axis and equals the x given to Free.
        if (!system)
            system = CoordSystem({0, 0}, 1, 1);
        *point = Free(v, 0);
        return Make(kRowAbscissa, {*point, system});
    }

    // Creates an image as a child of target and values. The target goes first and the values
    // follow in the order given, which decides the channel each one feeds. The settings travel as
    // a parameter list packed from item.
    SketchObject* Image(SketchObject* target, std::initializer_list<const SketchObject*> values,
                        const ParamColorItem& item)
    {
        uint32_t params = 0;
        EXPECT_TRUE(ParamColorItemToList(item, &params));
        std::vector<const SketchObject*> parents = {target};
        parents.insert(parents.end(), values.begin(), values.end());
        SketchObject* image = CreateFromRow(kParamColorRow, HandleListOf(parents), nullptr, params);
        EXPECT_NE(image, nullptr);
        // The forced recomputation brings the defined flag and the colour up to date before the
        // caller looks at them. The guard keeps a failed creation from crashing here, though the
        // callers still use the result directly.
        if (image)
            RecomputeObject(image, nullptr, true);
        return image;
    }

    // The object's colour packs red in the lowest byte, then green, then blue. The function is
    // static and public so that ExpectColor, which is outside the fixture, can call it.
    static Rgb ColorOf(const SketchObject* o)
    {
        uint8_t b[3] = {static_cast<uint8_t>(o->color), static_cast<uint8_t>(o->color >> 8),
                        static_cast<uint8_t>(o->color >> 16)};
        return Bytes(b);
    }

    // Null until the first Value call of a test; each test runs on a new fixture object, so no
    // system carries over.
    SketchObject* system = nullptr;
};

void ExpectColor(const SketchObject* o, Rgb want)
{
    const Rgb got = ParamColorTest::ColorOf(o);
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
}

TEST_F(ParamColorTest, ImageTakesItsColourFromOneValueAndFollowsIt)
{
    SketchObject* driver = nullptr;
    SketchObject* value = Value(0.5, &driver);
    SketchObject* target = Free(30, 40);
    SketchObject* image = Image(target, {value}, {.mode = kColorModelGray | kColorRepeatNone, .start = 0, .end = 1});
    ASSERT_TRUE(image->defined);
    ExpectColor(image, {127, 127, 127});
    EXPECT_EQ(PointPosition(image).x, 30);  // the geometry is the target's
    EXPECT_EQ(PointPosition(image).y, 40);
    // The driver at x = 1 makes the abscissa 1, the end of the domain, so grey becomes white. No
    // explicit recomputation follows: MoveFree has to reach the image through the value.
    MoveFree(driver, 1, 0);
    ExpectColor(image, {255, 255, 255});
    // Moving the other parent shows that the position follows the target as well, not just at
    // creation.
    MoveFree(target, 5, 6);
    EXPECT_EQ(PointPosition(image).x, 5);
}

TEST_F(ParamColorTest, ThreeValuesFirstSelectedGivesRed)
{
    // Each value gets its own free point. The pointers are kept just because Value hands the point
    // back through its second argument.
    SketchObject* p[3];
    // Parents after the target: most recently selected first.
    SketchObject* blue = Value(0, &p[0]);
    SketchObject* green = Value(0.5, &p[1]);
    SketchObject* red = Value(1, &p[2]);
    SketchObject* image = Image(Free(1, 1), {blue, green, red}, {.mode = kColorModelRgb, .start = 0, .end = 1});
    ASSERT_TRUE(image->defined);
    ExpectColor(image, {255, 127, 0});
    // The last parent is the first component, so blue's value 0 is the hue, and red's value 1
    // serves as both saturation and brightness. One value may therefore stand twice among the
    // parents.
    SketchObject* hsv = Image(Free(1, 1), {red, red, blue}, {.mode = kColorModelHsv, .start = 0, .end = 1});
    ExpectColor(hsv, {255, 0, 0});  // hue 0, saturation 1, value 1
}

TEST_F(ParamColorTest, ImageWithoutAFiniteValueIsUndefined)
{
    SketchObject* driver = nullptr;
    SketchObject* value = Value(0.5, &driver);
    SketchObject* image = Image(Free(1, 1), {value}, {.mode = kColorModelSpectrum, .start = 0, .end = 1});
    ASSERT_TRUE(image->defined);
    // The measurement's result is overwritten in place and just the image is recomputed. Moving
    // the driver or recomputing the value would replace the planted result.
    MeasData(value)->valid = 0;
    RecomputeObject(image, nullptr, true);
    EXPECT_FALSE(image->defined);
    // Validity is restored before infinity is planted, so the finite check is tested apart from
    // the valid flag.
    MeasData(value)->valid = 1;
    MeasData(value)->value = HUGE_VAL;
    RecomputeObject(image, nullptr, true);
    EXPECT_FALSE(image->defined);
    // Being undefined must not stick: a usable value brings the image back, and 1 is the red end
    // of the spectrum.
    MeasData(value)->value = 1;
    RecomputeObject(image, nullptr, true);
    EXPECT_TRUE(image->defined);
    ExpectColor(image, {255, 0, 0});
}

// Leaves codes unchanged, so the streaming test depends on the layout of the block and not on any
// code translation.
int32_t SameCode(int32_t code)
{
    return code;
}

constexpr TransferCodeMaps kCodes = {
    .constructionFileCode = SameCode, .fileConstructionCode = SameCode, .kindFileCode = SameCode, .fileKindCode = SameCode};

// Describes one end of a transfer. A stored end needs bytes and length, while an object end passes
// null and 0 there and carries its settings in params.
TransferSide Side(TransferMode mode, uint8_t* bytes, uint32_t length, ListHandle params)
{
    return {.mode = mode, .length = length, .cursor = bytes, .addressing = kTransferObjectRecord, .base = nullptr,
            .version = 2, .option = 0, .row = kParamColorRow, .kind = 4, .params = params};
}

TEST_F(ParamColorTest, BlockStreamsThroughItsStoredForm)
{
    const ParamColorItem item = {.mode = kColorModelHsv | kColorRepeatCycle, .start = -2.5, .end = 7.25};
    ListHandle params = 0;
    ASSERT_TRUE(ParamColorItemToList(item, &params));
    uint8_t stored[24] = {};
    TransferContext out = {.operation = kTransferMove, .advance = false,
                           .source = Side(kTransferObject, nullptr, 0, params),
                           .destination = Side(kTransferStored, stored, sizeof stored, 0), .codes = &kCodes};
    ASSERT_EQ(ParamColorStream(&out), kStatusOk);
    uint32_t mode = 0;
    // Copying the bytes avoids reading a uint32_t through a byte pointer. The offset fixes the
    // stored layout: the mode occupies bytes 4 to 7.
    std::memcpy(&mode, stored + 4, 4);
    EXPECT_EQ(mode, item.mode);
    // The first 16 bytes hold the mode and the start, so the short block must still give both,
    // with end read as 0.
    for (uint32_t length : {24u, 16u}) {  // whole, and cut short inside the second real
        TransferContext in = {.operation = kTransferMove, .advance = false,
                              .source = Side(kTransferStored, stored, length, 0),
                              .destination = Side(kTransferObject, nullptr, 0, 0), .codes = &kCodes};
        const StatusCode status = ParamColorStream(&in);
        // A notice counts as success, so a shortened block may report one and still deliver usable
        // settings.
        ASSERT_LE(status, kStatusLastNotice) << length;
        ParamColorItem back{};
        ASSERT_TRUE(ParamColorItemFromList(in.destination.params, &back));
        EXPECT_EQ(back.mode, item.mode);
        EXPECT_EQ(back.start, item.start);
        EXPECT_EQ(back.end, length == 24 ? item.end : 0);
        // Each read leaves a new list in its destination, and the test owns it, as it owns params
        // below.
        ListFree(&in.destination.params);
    }
    ListFree(&params);
}

class ParamColorCommandTest : public ParamColorTest {
public:
    // The settings are global and keep the last accepted dialog, so without this reset the default
    // values checked below would depend on test order. The undo items must be installed before a
    // command records anything that UndoReplay is to take back.
    void SetUp() override
    {
        ParamColorTest::SetUp();
        ParamColorSettingsInit(&gParamColorSettings);
        UndoInstallObjectItems();
    }
};

TEST_F(ParamColorCommandTest, OneValueColoursEveryColourableObject)
{
    SketchObject* driver = nullptr;
    SketchObject* value = Value(0.25, &driver);
    SketchObject* a = Free(1, 1);
    SketchObject* s = Straight(kRowSegment, {0, 0}, {5, 5});
    SelAdd(a);
    SelAdd(s);
    SelAdd(value);
    FakeDialogScope dialog(4);
    // The answer edits the fields in place, and true stands for OK. Field 0 is the colour model, 1
    // the repeat mode, 2 the start and 3 the end of the domain. Field 2 keeps its 0, so the value
    // 0.25 over 0 to 0.5 gives the fraction 0.5 and grey 127.
    dialog.answer = [](ControlField* record) {
        record[0].value.whole = 1;  // grey
        record[1].value.whole = kColorRepeatNone;
        record[3].value.real = 0.5;
        return true;
    };
    EXPECT_EQ(ParamColorCommand(), kStatusOk);
    ASSERT_EQ(dialog.runs.size(), 1u);
    EXPECT_EQ(dialog.runs[0].kind, kDialogColorOneValue);
    EXPECT_EQ(dialog.runs[0].helpTopic, 38);
    // The recorded run holds the fields as the dialog opened, before the answer changed them, so
    // it still shows bounce and an end of 1.
    EXPECT_EQ(dialog.runs[0].fields[1].value.whole, kColorRepeatBounce);  // the first run's settings
    EXPECT_EQ(dialog.runs[0].fields[3].value.real, 1);
    // The value is dropped from the selection once it has been used; the cancelled run in the next
    // test keeps it selected.
    EXPECT_FALSE(SelIsSelected(value));
    std::vector<SketchObject*> images;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        if (o->row == kParamColorRow)
            images.push_back(o);
    ASSERT_EQ(images.size(), 2u);
    for (SketchObject* image : images) {
        ExpectColor(image, {127, 127, 127});
        ParamColorItem item{};
        ASSERT_TRUE(ParamColorItemFromList(image->params, &item));
        EXPECT_EQ(item.mode, kColorModelGray | kColorRepeatNone);
        EXPECT_EQ(item.end, 0.5);
    }
    EXPECT_EQ(gParamColorSettings.threeValues[3].value.real, 0.5);  // the domain is shared
    EXPECT_EQ(UndoReplay(true), kStatusOk);
    int32_t left = 0;
    // An undone object can still be reached through the sketch's chain, so ObjIsListed decides
    // what counts as present. One replay must remove both images.
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        left += ObjIsListed(o) && o->row == kParamColorRow;
    EXPECT_EQ(left, 0);
}

TEST_F(ParamColorCommandTest, CancelOrAnEmptyDomainMakesNothing)
{
    SketchObject* driver = nullptr;
    SketchObject* v1 = Value(0.25, &driver);
    SketchObject* v2 = Value(0.5, &driver);
    SelAdd(Free(1, 1));
    SelAdd(v1);
    SelAdd(v2);
    // Taken after the test's own objects exist, so any later change would come from the command.
    const uint32_t before = gCurrentSketch->structureCount;
    {
        FakeDialogScope dialog(4);
        // No answer is set yet, which the fake treats as Cancel. Two selected values already lead
        // to the dialog for three, and cancelling still returns kStatusOk.
        EXPECT_EQ(ParamColorCommand(), kStatusOk);
        ASSERT_EQ(dialog.runs.size(), 1u);
        EXPECT_EQ(dialog.runs[0].kind, kDialogColorThreeValues);
        EXPECT_EQ(dialog.runs[0].helpTopic, 39);
        // This time the dialog is accepted, but 5 to 5 is an empty domain. The command must refuse
        // it without creating an image and without storing the 5, or the next dialog would open
        // with it.
        dialog.answer = [](ControlField* record) {
            record[2].value.real = 5;
            record[3].value.real = 5;
            return true;
        };
        EXPECT_EQ(ParamColorCommand(), kStatusOk);
    }
    EXPECT_EQ(gCurrentSketch->structureCount, before);
    EXPECT_TRUE(SelIsSelected(v1));
    EXPECT_EQ(gParamColorSettings.threeValues[2].value.real, 0);  // not kept
}

TEST_F(ParamColorCommandTest, NothingToColourRunsNoDialog)
{
    SketchObject* driver = nullptr;
    SelAdd(Value(0.25, &driver));
    FakeDialogScope dialog(4);
    // Accepts at once, so a dialog opened by mistake would go on to create something instead of
    // passing as a cancel. The two calls cover a value without a target and a target without a
    // value.
    dialog.answer = [](ControlField*) { return true; };
    EXPECT_EQ(ParamColorCommand(), kStatusOk);
    SelClear();
    SelAdd(Free(2, 2));
    EXPECT_EQ(ParamColorCommand(), kStatusOk);
    EXPECT_TRUE(dialog.runs.empty());
}

TEST_F(ParamColorCommandTest, CommandUnderAllocationFailures)
{
    SketchObject* driver = nullptr;
    SketchObject* value = Value(0.25, &driver);
    SketchObject* a = Free(1, 1);
    FakeDialogScope dialog(4);
    dialog.answer = [](ControlField*) { return true; };
    int32_t status = 0;
    RunWithAllocFailures(
        [&] {
            // The selection is rebuilt in every round because a successful command takes the value
            // out of it.
            SelClear();
            SelAdd(a);
            SelAdd(value);
            status = ParamColorCommand();
        },
        [&](bool fired) {
            int32_t images = 0;
            for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
                images += ObjIsListed(o) && o->row == kParamColorRow;
            // Running out of memory is accepted just when a failure was really injected; success
            // is accepted either way, as a failed allocation may be survivable.
            EXPECT_TRUE(status == kStatusOk || (fired && status == kStatusNoMemory)) << status;
            // The command is all or nothing: an error must not leave a listed image behind.
            EXPECT_EQ(images, status == kStatusOk ? 1 : 0);
            if (images) {
                // Takes the image back so that the next round starts from none; the history is
                // then dropped, so records do not pile up over the rounds.
                EXPECT_EQ(UndoReplay(true), kStatusOk);
            }
            UndoDropHistory(gCurrentSketch, 0);
        });
}

}  // namespace
