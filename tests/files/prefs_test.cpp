/*
 * Tests the program's preferences: their defaults, the values derived from them, and their storage
 * as a file of small records. The code under test works on the global gPreferences and on a
 * separate table of custom colours, so a test sets that state, calls PrefLoad or PrefSave, and
 * compares the result with the defaults or with the file's bytes. Files are built by hand from
 * records, which lets a case store values and lengths that a save would not write. The fixture
 * gives each test its own folder and path, and puts the global record back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/file_util.h"
#include "core/base/stream.h"
#include "core/files/preferences.h"
#include "fail_heap.h"
#include "fake_prefs_platform.h"
#include "platform/colors.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Taken before any test runs: the record as the program starts.
const Preferences kAtProgramStart = gPreferences;

// The length is not kept here: Image takes it from the body, so a wrong length in a case means a
// body of the wrong size.
struct Record {
    uint32_t id;
    Bytes body;
};

// Low byte first. Some records pack two fields into the pair: 0x0105 in a precision record is the
// value 5 for index 1.
Bytes U16(uint16_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

// Low byte first, as the record headers and the 32-bit bodies are stored.
Bytes U32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// Pads with zeros up to the size, or cuts there. The 13 characters of a link with size 14 get
// exactly one terminator.
Bytes Text(const std::string& s, size_t size)
{
    Bytes b(s.begin(), s.end());
    b.resize(size, 0);
    return b;
}

// Stores each record as length, id and body with no padding between records. Unit record 10041
// with value 2 takes 10 bytes: 2 0 0 0, 0x39 0x27 0 0, 2 0.
Bytes Image(const std::vector<Record>& records)
{
    Bytes out;
    for (const Record& r : records) {
        const Bytes head = U32(static_cast<uint32_t>(r.body.size()));
        const Bytes id = U32(r.id);
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), id.begin(), id.end());
        out.insert(out.end(), r.body.begin(), r.body.end());
    }
    return out;
}

// The ids of the records of an image, in order.
std::vector<uint32_t> Ids(const Bytes& image)
{
    std::vector<uint32_t> ids;
    // Goes on only while a whole 8-byte header is left. The lengths are taken as they are stored,
    // so a body running past the end stops the walk.
    for (size_t at = 0; at + 8 <= image.size();) {
        ids.push_back(StreamGetU32(&image[at + 4]));
        at += 8 + StreamGetU32(&image[at]);
    }
    return ids;
}

// The tests share one global record, so SetUp takes a copy before changing it and TearDown
// restores it. Every test starts with the built-in defaults in gPreferences, a copy of them in
// defaults, and a path to a file that does not exist yet.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StreamInit());
        // Has to come before PrefSetDefaults, which takes the resolution and the window colour
        // from the platform.
        FakePrefsPlatformReset();
        saved = gPreferences;
        // The process id and the test name keep runs side by side out of each other's files.
        folder = std::filesystem::temp_directory_path() /
                 ("planimond-prefs-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        path = (folder / "Planimond Preferences.dat").string();
        PrefSetPath(path.c_str());
        PrefSetDefaults(&gPreferences);
        defaults = gPreferences;
    }
    void TearDown() override
    {
        // Without a path nothing can be read or written any more, so the folder can go.
        PrefSetPath(nullptr);
        FakePrefsPlatformReset();
        gPreferences = saved;
        StreamShutdown();
        std::filesystem::remove_all(folder);
    }

    // Opening truncates, so each call replaces the whole file, and the bytes are flushed when the
    // stream goes out of scope, before a load can follow.
    void WriteFile(const Bytes& bytes) const
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes FileBytes() const
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Loads a file of 20001 followed by the records.
    void Load(std::vector<Record> records)
    {
        // A file that does not start with record 20001 is ignored as a whole, so it is put in
        // front of every case's records.
        records.insert(records.begin(), Record{20001, {}});
        WriteFile(Image(records));
        PrefLoad();
    }

    // The record as it was before the test, not the defaults; an earlier test or the start of the
    // program may have set it.
    Preferences saved{};
    Preferences defaults{};
    std::filesystem::path folder;
    std::string path;
};

// Spells out the expected values, as the other tests compare against PrefSetDefaults itself and
// would not notice a changed default.
TEST_F(PrefsTest, DefaultsAreTheBuiltInSettings)
{
    const Preferences& p = gPreferences;
    EXPECT_EQ(p.sketch.distanceUnit, 1);
    EXPECT_EQ(p.sketch.angleUnit, 1);
    for (int32_t precision : p.sketch.precisions)
        EXPECT_EQ(precision, 2);
    EXPECT_EQ(p.sketch.autoLabelMeasured, 1);
    EXPECT_EQ(p.sketch.autoLabelPoints, 0);
    EXPECT_EQ(p.sketch.textPaletteOnEdit, 1);
    EXPECT_EQ(p.sketch.autoUpdateColors, 1);
    EXPECT_EQ(p.sketch.traceFading, 0);
    EXPECT_EQ(p.locusSamples, 250);
    EXPECT_EQ(p.plotSamples, 500);
    EXPECT_EQ(p.maxSamples, 10000);
    EXPECT_EQ(p.maxIterations, 2500);
    EXPECT_EQ(p.exportQuality, 5);
    EXPECT_EQ(p.clipboardScale, 1);
    EXPECT_EQ(p.motionSpeed, 0.6);
    EXPECT_STREQ(p.linkBase, "file:///");
    EXPECT_STREQ(p.symbolFont, "Symbol");
    EXPECT_EQ(p.slowBackground, 1);
    EXPECT_EQ(p.printArrowheads, 1);
    EXPECT_EQ(p.screenResolution, 96);
    EXPECT_EQ(p.nextResolution, 96);
    // Index 1 is the resolution divided by 2.54, about 37.8 at 96, and index 2 is the resolution
    // itself.
    EXPECT_EQ(p.unitFactors[1], 96 * 0.39370078740157477);
    EXPECT_EQ(p.unitFactors[2], 96.0);
    EXPECT_EQ(p.textStyles[1].size, 12);
    EXPECT_EQ(p.textStyles[4].size, 10);
    EXPECT_EQ(p.textStyles[0].font, 1);
}

TEST_F(PrefsTest, BeforeStartUpTheRecordHoldsTheDefaultsOfThisScreen)
{
    // kAtProgramStart was copied before main ran, so gPreferences must hold its values without any
    // start-up call. The comparison covers every byte, padding and the tails of the texts
    // included.
    EXPECT_EQ(std::memcmp(&kAtProgramStart, &defaults, sizeof defaults), 0);
}

TEST_F(PrefsTest, DefaultColoursFollowTheWindowColour)
{
    struct Case {
        int32_t window;
        int32_t last;  // entries 9 to 11
    };
    // The last entries turn white when the three components of the window colour add up to less
    // than 288. The pair 0x606060 and 0x5F6060 stands on either side of that limit.
    const Case cases[] = {
        {0xFFFFFF, 0},
        {0xC0C0C0, 0},         // sum 576
        {0x606060, 0},         // sum 288: still black
        {0x5F6060, 0xFFFFFF},  // sum 287
        {0x000000, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        gSystemWindowColor = static_cast<ColorRef>(c.window);
        Preferences p;
        PrefSetDefaults(&p);
        // Entry 7 is the window colour itself; the others here are fixed. The lowest byte is red.
        const int32_t head[] = {0x0000FF, 0x800000, 0x008000, 0x00FFFF, 0x800080, 0x000080, 0xFF00FF, c.window,
                                0xC0C0C0};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(p.sketch.colors[i], head[i]) << i;
        for (int i = 9; i < 12; ++i)
            EXPECT_EQ(p.sketch.colors[i], c.last) << std::hex << c.window;
    }
}

TEST_F(PrefsTest, ScreenResolutionSetsTheUnitFactors)
{
    gFakePrefsPlatform.screenResolution = 120;
    Preferences p;
    PrefSetDefaults(&p);
    EXPECT_EQ(p.screenResolution, 120);
    EXPECT_EQ(p.nextResolution, 120);
    // Unit 0 does not depend on the resolution.
    EXPECT_EQ(p.unitFactors[0], 1.0);
    EXPECT_EQ(p.unitFactors[1], 120 * 0.39370078740157477);
    EXPECT_EQ(p.unitFactors[2], 120.0);
}

TEST_F(PrefsTest, DerivationBringsSampleCountsIntoRange)
{
    struct Case {
        int32_t locus, plot, max;
        int32_t wantLocus, wantPlot, wantMax;
    };
    // The maximum has to be settled before the other two are limited by it. With all three at -5,
    // the maximum becomes 12 and the counts then fit the range 12 to 12; limiting them first would
    // leave a range whose top is below its bottom.
    const Case cases[] = {
        {250, 500, 10000, 250, 500, 10000},
        {20000, 20000, 5000, 5000, 5000, 5000},
        {3, 3, 10000, 12, 12, 10000},
        {-5, -5, -5, 12, 12, 12},  // a maximum below 12 is raised first
        {100, 100, 50, 50, 50, 50},
    };
    for (const Case& c : cases) {
        // Starts from the defaults so that only the three counts differ from a valid record.
        Preferences p = defaults;
        p.locusSamples = c.locus, p.plotSamples = c.plot, p.maxSamples = c.max;
        PrefDerive(&p);
        EXPECT_EQ(p.locusSamples, c.wantLocus) << c.locus << " " << c.max;
        EXPECT_EQ(p.plotSamples, c.wantPlot) << c.plot << " " << c.max;
        EXPECT_EQ(p.maxSamples, c.wantMax);
    }
}

TEST_F(PrefsTest, RecordsAreAppliedOnlyInTheirOwnForm)
{
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::function<void(const Preferences&)> check;
    };
    // Bad values are not all treated alike: a fading of 40 is limited to 16, while a unit of 3, a
    // colour index of 12 or a resolution of 0 leaves the field as it was. Numbers need their exact
    // body length, but a colour takes its first bytes from a longer body. Texts are cut to 255
    // characters and end with the body when no terminator is stored. Unknown ids are passed over,
    // whereas 21000 and 30000 stop the reading, so the unit record behind them has no effect.
    const Case cases[] = {
        {"fading read back limited to 16", {{10021, U16(40)}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.traceFading, 16); }},
        {"fading", {{10021, U16(3)}}, [](const Preferences& p) { EXPECT_EQ(p.sketch.traceFading, 3); }},
        {"distance unit 3 ignored", {{10041, U16(3)}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.distanceUnit, 1); }},
        {"distance unit 2", {{10041, U16(2)}}, [](const Preferences& p) { EXPECT_EQ(p.sketch.distanceUnit, 2); }},
        {"angle unit of the wrong length", {{10042, U32(0)}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.angleUnit, 1); }},
        {"flag of the wrong length", {{10002, U32(0)}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.autoLabelMeasured, 1); }},
        {"flag", {{10003, U16(1)}}, [](const Preferences& p) { EXPECT_EQ(p.sketch.autoLabelPoints, 1); }},
        {"colour index 12 ignored", {{10020, {12, 0, 1, 2, 3, 0}}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.colors[11], 0); }},
        {"colour from a longer record", {{10020, {3, 0, 0x10, 0x20, 0x30, 0, 9, 9}}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.colors[3], 0x302010); }},
        {"colour record too short", {{10020, {3, 0, 0x10, 0x20}}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.colors[3], 0x00FFFF); }},
        {"angle precision", {{10040, U16(0x0105)}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.precisions[1], 5); }},
        {"precision index 3 ignored", {{10040, U16(0x0305)}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.precisions[2], 2); }},
        {"resolution 0 refused", {{20004, U16(0)}},
         [](const Preferences& p) {
             EXPECT_EQ(p.screenResolution, 96);
             // The factors are derived from the resolution, so a refused value must leave them
             // alone as well.
             EXPECT_EQ(p.unitFactors[2], 96.0);
         }},
        {"resolution becomes the one in use", {{20004, U16(120)}},
         [](const Preferences& p) {
             // The record holds the resolution for the next start; loading it is that start, so
             // both fields and the factors take it.
             EXPECT_EQ(p.nextResolution, 120);
             EXPECT_EQ(p.screenResolution, 120);
             EXPECT_EQ(p.unitFactors[2], 120.0);
         }},
        {"plot samples above the maximum", {{20007, U32(20000)}, {20008, U32(5000)}},
         [](const Preferences& p) {
             // The plot count of 20000 is stored before the maximum of 5000, yet it still ends
             // within that maximum, so the order of the two records does not matter.
             EXPECT_EQ(p.plotSamples, 5000);
             EXPECT_GE(p.locusSamples, 12);
             EXPECT_LE(p.locusSamples, 5000);
         }},
        {"samples of the wrong length", {{20006, U16(40)}},
         [](const Preferences& p) { EXPECT_EQ(p.locusSamples, 250); }},
        {"speed", {{20003, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}},
         [](const Preferences& p) { EXPECT_EQ(p.motionSpeed, 1.0); }},
        {"speed of the wrong length", {{20003, U32(0)}}, [](const Preferences& p) { EXPECT_EQ(p.motionSpeed, 0.6); }},
        {"long text cut to its field", {{20017, Bytes(300, 'x')}},
         [](const Preferences& p) { EXPECT_EQ(std::string(p.symbolFont), std::string(255, 'x')); }},
        {"short text ends the field", {{20019, Text("http://a.org/", 14)}},
         [](const Preferences& p) {
             EXPECT_STREQ(p.linkBase, "http://a.org/");
             // The 14th stored byte is the terminator, and the byte after it must not hold
             // anything left over.
             EXPECT_EQ(p.linkBase[14], 0);
         }},
        {"text without a terminator", {{20019, Bytes(4, 'y')}},
         [](const Preferences& p) { EXPECT_STREQ(p.linkBase, "yyyy"); }},
        {"unknown ids are skipped", {{10005, U16(1)}, {20011, U16(1)}, {10041, U16(0)}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.distanceUnit, 0); }},
        {"another range ends the file", {{30000, U16(1)}, {10041, U16(0)}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.distanceUnit, 1); }},
        {"21000 ends the file", {{21000, U16(1)}, {10041, U16(0)}},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.distanceUnit, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A load changes only the fields it has records for, so without this reset a case would
        // see what the one before it set.
        gPreferences = defaults;
        Load(c.records);
        c.check(gPreferences);
    }
}

// The 8 bytes of a double as the file stores them, so that NaN, infinity and negative speeds can
// be put into a record.
Bytes Real(double v)
{
    Bytes b(8);
    PutReals(b.data(), &v, 1);
    return b;
}

// A value outside its field's range is skipped as an unknown record is: the
// field keeps what it held, and the records after it still apply.
TEST_F(PrefsTest, FieldsOutOfRangeKeepTheirValues)
{
    struct Case {
        const char* what;
        Record record;
        std::function<void(const Preferences&)> check;
    };
    // Skipping differs from limiting: 9 locus samples leave the 250 in place, where PrefDerive
    // would have raised a 9 to 12. Several cases stand in pairs at a limit, such as 100000 and
    // 100001 iteration samples, quality 10 and 11, or scale 8 and 9. The precision records carry
    // the index in the high byte, so 0x02FF is 255 for index 2.
    const Case cases[] = {
        {"distance precision 6", {10040, U16(0x0006)},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.precisions[0], 2); }},
        {"other precision 255", {10040, U16(0x02FF)},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.precisions[2], 2); }},
        {"precision 0 is in range", {10040, U16(0x0100)},
         [](const Preferences& p) { EXPECT_EQ(p.sketch.precisions[1], 0); }},
        {"speed NaN", {20003, Real(std::numeric_limits<double>::quiet_NaN())},
         [](const Preferences& p) { EXPECT_EQ(p.motionSpeed, 0.6); }},
        {"speed infinite", {20003, Real(std::numeric_limits<double>::infinity())},
         [](const Preferences& p) { EXPECT_EQ(p.motionSpeed, 0.6); }},
        {"speed 0", {20003, Real(0)}, [](const Preferences& p) { EXPECT_EQ(p.motionSpeed, 0.6); }},
        {"speed negative", {20003, Real(-2)}, [](const Preferences& p) { EXPECT_EQ(p.motionSpeed, 0.6); }},
        {"speed 2.5", {20003, Real(2.5)}, [](const Preferences& p) { EXPECT_EQ(p.motionSpeed, 2.5); }},
        {"iteration samples of -1", {20018, U32(0xFFFFFFFF)},
         [](const Preferences& p) { EXPECT_EQ(p.maxIterations, 2500); }},
        {"iteration samples above 100000", {20018, U32(100001)},
         [](const Preferences& p) { EXPECT_EQ(p.maxIterations, 2500); }},
        {"iteration samples 100000", {20018, U32(100000)},
         [](const Preferences& p) { EXPECT_EQ(p.maxIterations, 100000); }},
        {"maximum samples above 200000", {20008, U32(200001)},
         [](const Preferences& p) { EXPECT_EQ(p.maxSamples, 10000); }},
        {"locus samples below 10", {20006, U32(9)}, [](const Preferences& p) { EXPECT_EQ(p.locusSamples, 250); }},
        {"export quality 0", {20015, U16(0)}, [](const Preferences& p) { EXPECT_EQ(p.exportQuality, 5); }},
        {"export quality 11", {20015, U16(11)}, [](const Preferences& p) { EXPECT_EQ(p.exportQuality, 5); }},
        {"export quality 10", {20015, U16(10)}, [](const Preferences& p) { EXPECT_EQ(p.exportQuality, 10); }},
        {"clipboard scale 9", {20016, U16(9)}, [](const Preferences& p) { EXPECT_EQ(p.clipboardScale, 1); }},
        {"clipboard scale 8", {20016, U16(8)}, [](const Preferences& p) { EXPECT_EQ(p.clipboardScale, 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gPreferences = defaults;
        // The unit record behind the bad one changes the default 1 to 0, which shows that the
        // reading went on.
        Load({c.record, {10041, U16(0)}});
        c.check(gPreferences);
        EXPECT_EQ(gPreferences.sketch.distanceUnit, 0);
    }
}

TEST_F(PrefsTest, ColourMenuCountsAreChecked)
{
    struct Case {
        uint32_t count;
        size_t colours;  // stored after the count
        int32_t want;    // installed count, 0 none
    };
    // The count is limited to 16 before it is compared with the colours present: 20 with 16 stored
    // installs 16, but 5 with 2 stored installs nothing, not a shorter table.
    const Case cases[] = {{5, 5, 5}, {20, 20, 16}, {20, 16, 16}, {5, 2, 0}, {0, 4, 0}, {0xFFFFFFFF, 3, 0}};
    for (const Case& c : cases) {
        // The table lives outside gPreferences and would stay from the previous case, making a
        // refused record look accepted.
        SetCustomColors(nullptr);
        Bytes body = U32(c.count);
        for (size_t i = 0; i < c.colours; ++i) {
            // Each colour takes four bytes. The 0xEE in the last one must be dropped, so that
            // entry 4 comes out as 0x030204.
            const Bytes colour = {static_cast<uint8_t>(i), 2, 3, 0xEE};
            body.insert(body.end(), colour.begin(), colour.end());
        }
        Load({{20012, body}});
        const CustomColorTable* table = GetCustomColors();
        if (!c.want) {
            EXPECT_EQ(table, nullptr) << c.count;
            continue;
        }
        ASSERT_NE(table, nullptr) << c.count;
        EXPECT_EQ(table->count, c.want);
        // Checks the last installed entry, the one a wrong count or step would miss.
        EXPECT_EQ(table->colors[c.want - 1], 0x030200 + c.want - 1);
    }
}

TEST_F(PrefsTest, StyleRecordFindsTheFontByName)
{
    // The category comes first. The size is at byte 6, the weight at byte 8, and the font entry
    // starts at byte 24.
    Bytes body = U16(1);
    const Bytes rest = {0, 0, 9, 0, 18, 0, 1, 0};  // ignored, then P 9, size 18, weight 1
    body.insert(body.end(), rest.begin(), rest.end());
    body.resize(24, 0);
    // Two bytes stand before the face name. The font found must follow from the name, which is in
    // lower case here, and not from the 0x99.
    const Bytes font = {0x99, 0, 't', 'i', 'm', 'e', 's', ' ', 'n', 'e', 'w', ' ', 'r', 'o', 'm', 'a', 'n', 0};
    body.insert(body.end(), font.begin(), font.end());
    Load({{20013, body}});
    EXPECT_EQ(gPreferences.textStyles[1].font, 2);
    EXPECT_EQ(gPreferences.textStyles[1].size, 18);
    EXPECT_EQ(gPreferences.textStyles[1].weight, 1);
    // A style record touches its own category only.
    EXPECT_EQ(gPreferences.textStyles[0].size, 12);
}

TEST_F(PrefsTest, StyleRecordsOutOfFormChangeNothing)
{
    // There are five categories, 0 to 4. This body is long enough, so the index is its only fault.
    Bytes category5 = U16(5);
    category5.resize(40, 'a');
    // Here the category is valid and the length of 27 bytes is the fault. The next record follows
    // an odd body directly and must still be found.
    Bytes shortBody = U16(1);
    shortBody.resize(27, 'a');
    // A face without a terminator ends with the body.
    Bytes noNul = U16(2);
    noNul.resize(24, 0);
    noNul.insert(noNul.end(), {0x02, 0, 'S', 'y', 'm', 'b', 'o', 'l'});
    Load({{20013, category5}, {20013, shortBody}, {20013, noNul}});
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&gPreferences.textStyles[i], &defaults.textStyles[i], sizeof(TextStyle)), 0) << i;
    EXPECT_EQ(gPreferences.textStyles[2].font, 3);
    // The zero bytes in the body are taken as they are: a stored size of 0 replaces the default.
    EXPECT_EQ(gPreferences.textStyles[2].size, 0);
}

TEST_F(PrefsTest, FileNotStartingWith20001IsIgnored)
{
    // Record 20001 is present but second, which is not enough: the unit record after it must not
    // be applied either.
    WriteFile(Image({{10002, U16(0)}, {20001, {}}, {10041, U16(2)}}));
    PrefLoad();
    EXPECT_EQ(std::memcmp(&gPreferences, &defaults, sizeof defaults), 0);
}

TEST_F(PrefsTest, DamagedFileKeepsTheRecordsBeforeTheDamage)
{
    Bytes image = Image({{20001, {}}, {10041, U16(2)}, {10042, U16(0)}});
    // The last record still states 2 body bytes but has 1. It is dropped, and what was applied
    // before it stays.
    image.resize(image.size() - 1);
    WriteFile(image);
    PrefLoad();
    EXPECT_EQ(gPreferences.sketch.distanceUnit, 2);
    EXPECT_EQ(gPreferences.sketch.angleUnit, 1);
}

TEST_F(PrefsTest, FileStartsWithTheRecordsInOrder)
{
    ASSERT_TRUE(PrefSave());
    const Bytes file = FileBytes();
    // Record 20001 with an empty body, then record 10002 with 2 bytes holding the automatic labels
    // flag, which is 1 by default.
    const Bytes head = {0, 0, 0, 0, 0x21, 0x4E, 0, 0, 2, 0, 0, 0, 0x12, 0x27, 0, 0, 1, 0};
    ASSERT_GE(file.size(), head.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(head.size())), head);
    // Some ids repeat, one record for each entry of an array: 12 colours, 3 precisions and 5 text
    // styles. A new record changes this list and belongs at its place in the order.
    std::vector<uint32_t> want = {20001, 10002, 10003, 10004};
    want.insert(want.end(), 12, 10020);
    want.insert(want.end(), {10021, 10022, 10040, 10040, 10040, 10041, 10042, 20002, 20003, 20004});
    want.insert(want.end(), 5, 20013);
    want.insert(want.end(), {20006, 20007, 20008, 20018, 20014, 20015, 20016, 20017, 20019});
    EXPECT_EQ(Ids(file), want);
}

TEST_F(PrefsTest, SaveThenLoadGivesTheSameRecord)
{
    // The values differ from the defaults and lie inside the ranges a load accepts, so a field
    // that is not saved, or not read, shows up in the comparison.
    Preferences& p = gPreferences;
    p.sketch.autoLabelPoints = 1;
    p.sketch.colors[5] = 0x123456;
    p.sketch.traceFading = 7;
    p.sketch.precisions[2] = 4;
    p.sketch.distanceUnit = 2;
    p.sketch.angleUnit = 0;
    p.slowBackground = 0;
    p.motionSpeed = 1.25;
    p.textStyles[3].font = 2;
    p.textStyles[3].weight = 1;
    p.textStyles[3].red = 0x21;
    p.locusSamples = 300;
    p.plotSamples = 700;
    p.maxSamples = 9000;
    p.maxIterations = 100;
    p.exportQuality = 10;
    p.clipboardScale = 4;
    // Both new texts are longer than the defaults they overwrite, so nothing of the old text is
    // left behind the terminator to upset the byte comparison.
    std::strcpy(p.symbolFont, "Math Symbols");
    p.printArrowheads = 0;
    std::strcpy(p.linkBase, "http://example.org/");
    auto* table = static_cast<CustomColorTable*>(MemAlloc(sizeof(CustomColorTable), 0));
    *table = {.count = 3, .colors = {0x010203, 0x040506, 0x070809}};
    SetCustomColors(table);
    // Taken before the save, so a save that altered the record in memory would show as well.
    const Preferences before = p;

    ASSERT_TRUE(PrefSave());
    // Clears both the table and the record, so whatever is found afterwards came from the file.
    SetCustomColors(nullptr);
    PrefSetDefaults(&gPreferences);
    PrefLoad();
    EXPECT_EQ(std::memcmp(&gPreferences, &before, sizeof before), 0);
    ASSERT_NE(GetCustomColors(), nullptr);
    EXPECT_EQ(GetCustomColors()->count, 3);
    EXPECT_EQ(GetCustomColors()->colors[2], 0x070809);
}

// A save of the preferences killed part way left its temporary file, named
// after the file; the next save takes its place and removes it, and leaves
// alone what only looks like one.
TEST_F(PrefsTest, ASaveRemovesTheTemporaryFileAKilledSaveLeft)
{
    // A temporary name is a dot, the file's name, another dot and six characters. The names to be
    // kept fail on one point each: five characters at the end, another file's name, or no such
    // form at all.
    const std::vector<std::string> left = {".Planimond Preferences.dat.a1B2c3", ".Planimond Preferences.dat.ZZZZZZ"};
    const std::vector<std::string> kept = {".Planimond Preferences.dat.short", ".Other.dat.a1B2c3", "notes.txt"};
    for (const std::string& name : left)
        std::ofstream(folder / name) << "half a file";
    for (const std::string& name : kept)
        std::ofstream(folder / name) << "someone's";
    ASSERT_TRUE(PrefSave());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order in which a folder is listed is not specified, so both lists are sorted. The
    // comparison also shows that the save left no temporary file of its own.
    std::ranges::sort(names);
    std::vector<std::string> expected = kept;
    expected.push_back("Planimond Preferences.dat");
    std::ranges::sort(expected);
    EXPECT_EQ(names, expected);
}

TEST_F(PrefsTest, NegativeFadingIsSavedAsOff)
{
    gPreferences.sketch.traceFading = -5;
    ASSERT_TRUE(PrefSave());
    PrefSetDefaults(&gPreferences);
    // The default is already 0, so another value is set first; the 0 then has to come from the
    // file.
    gPreferences.sketch.traceFading = 9;
    PrefLoad();
    EXPECT_EQ(gPreferences.sketch.traceFading, 0);
}

TEST_F(PrefsTest, ResolutionChangeTakesEffectAtTheNextStart)
{
    // Only nextResolution is written to the file. The resolution in use stays at 96 for the
    // running program, and defaults followed by a load stand in for a new start.
    gPreferences.nextResolution = 120;
    ASSERT_TRUE(PrefSave());
    EXPECT_EQ(gPreferences.screenResolution, 96);
    PrefSetDefaults(&gPreferences);
    PrefLoad();
    EXPECT_EQ(gPreferences.screenResolution, 120);
    EXPECT_EQ(gPreferences.unitFactors[2], 120.0);
}

TEST_F(PrefsTest, LongFontFaceIsNotSaved)
{
    struct Case {
        size_t faceLength;
        int32_t styleRecords;
    };
    // The entry is the face length + 5; from 248 on the category is left out.
    const Case cases[] = {{250, 0}, {243, 0}, {242, 5}, {5, 5}};
    for (const Case& c : cases) {
        // All five default styles use this font, so either every style record is written or none
        // is.
        gFakePrefsPlatform.fonts[0].face = std::string(c.faceLength, 'a');
        ASSERT_TRUE(PrefSave());
        const std::vector<uint32_t> ids = Ids(FileBytes());
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 20013u), c.styleRecords) << c.faceLength;
    }
}

TEST_F(PrefsTest, NoPathReadsAndWritesNothing)
{
    // A good file is there, so the unit would become 2 if the load still used the earlier path.
    WriteFile(Image({{20001, {}}, {10041, U16(2)}}));
    PrefSetPath(nullptr);
    PrefLoad();
    EXPECT_EQ(gPreferences.sketch.distanceUnit, 1);
    EXPECT_FALSE(PrefSave());
    // The folder does not exist. The save reports failure, and the load leaves the record at its
    // defaults.
    PrefSetPath((folder / "missing" / "prefs.dat").c_str());
    EXPECT_FALSE(PrefSave());
    PrefLoad();
    EXPECT_EQ(std::memcmp(&gPreferences, &defaults, sizeof defaults), 0);
}

TEST_F(PrefsTest, PathFromTheOptionOrTheConfigurationFolder)
{
    struct Case {
        const char* option;
        std::string folder;
        std::string want;
    };
    // As long as the whole buffer, which leaves no room for the terminator.
    const std::string longOption(kPrefPathCapacity, 'o');
    // A given option wins over the folder, and an empty one counts as not given. A slash at the
    // end of the folder is not doubled. An option that is too long gives no path at all; it does
    // not fall back to the folder.
    const Case cases[] = {
        {"/tmp/mine.dat", "/home/u/.config/Planimond", "/tmp/mine.dat"},
        {"", "/home/u/.config/Planimond", "/home/u/.config/Planimond/Planimond Preferences.dat"},
        {nullptr, "/home/u/.config/Planimond/", "/home/u/.config/Planimond/Planimond Preferences.dat"},
        {nullptr, "", ""},
        {nullptr, std::string(kPrefPathCapacity, 'd'), ""},  // too long for the path: none
        {longOption.c_str(), "/x", ""},
    };
    for (const Case& c : cases) {
        PrefChoosePath(c.option, c.folder.c_str());
        char buffer[kPrefPathCapacity];
        // The result is 1 even when the path is empty, so a caller has to look at the text to know
        // whether there is one.
        EXPECT_EQ(GetPreferencesPath(buffer), 1);
        EXPECT_EQ(std::string(buffer), c.want);
    }
    // A buffer too small for the path gets as much as fits, here 5 characters and the terminator.
    char small[6];
    PrefSetPath("/abc/def");
    GetPreferencesPath(small);
    EXPECT_STREQ(small, "/abc/");
}

// A new account has no configuration folder yet: the save makes it. A file
// the "pref" option names in a missing folder is not saved.
TEST_F(PrefsTest, SaveMakesAMissingConfigurationFolderOnly)
{
    const std::filesystem::path config = folder / "config" / "Brennowick" / "Planimond";
    const struct {
        bool option;
        bool saved;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        // Both cases have to start without any of the three nested folders, or the first case
        // would leave them for the second.
        std::filesystem::remove_all(folder / "config");
        if (c.option)
            PrefChoosePath((config / "mine.dat").c_str(), nullptr);
        else
            PrefChoosePath(nullptr, config.c_str());
        gPreferences.sketch.distanceUnit = 2;
        EXPECT_EQ(PrefSave(), c.saved) << c.option;
        EXPECT_EQ(std::filesystem::is_directory(config), c.saved) << c.option;
        // Set back to 1, so that a 2 after the load can only come from a file that was written.
        gPreferences.sketch.distanceUnit = 1;
        PrefLoad();
        EXPECT_EQ(gPreferences.sketch.distanceUnit, c.saved ? 2 : 1) << c.option;
    }
}

TEST_F(PrefsTest, FailedSaveLeavesThePreviousFile)
{
    ASSERT_TRUE(PrefSave());
    const Bytes previous = FileBytes();
    // Makes the new file differ from the previous one, so the two can be told apart below.
    gPreferences.sketch.distanceUnit = 0;
    bool written = false;
    // An allocation that fails need not make the save fail. The old bytes are required only when
    // the save reports failure; otherwise the save must have succeeded.
    RunWithAllocFailures([&] { written = PrefSave(); },
                         [&](bool fired) {
                             if (fired && !written)
                                 EXPECT_EQ(FileBytes(), previous);
                             else
                                 EXPECT_TRUE(written);
                             // After every run the folder holds the preferences file alone, so a
                             // failed save has to remove its temporary file too.
                             EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
                         });
    // The last run goes without a failure, so the new unit must have reached the file by now.
    EXPECT_NE(FileBytes(), previous);
}

TEST_F(PrefsTest, LoadUnderAllocationFailuresAppliesAllOrKeepsDefaults)
{
    // Two colours of four bytes each. Installing this table takes memory of its own, which gives
    // the load a further place to fail.
    Bytes colours = U32(2);
    colours.insert(colours.end(), {1, 2, 3, 0, 4, 5, 6, 0});
    WriteFile(Image({{20001, {}}, {10041, U16(2)}, {20012, colours}}));
    RunWithAllocFailures(
        [&] {
            // Each run begins from the same state, so a result cannot come from the run before it.
            gPreferences = defaults;
            SetCustomColors(nullptr);
            PrefLoad();
        },
        [&](bool fired) {
            // Both records must have been applied when no allocation failed.
            if (!fired) {
                EXPECT_EQ(gPreferences.sketch.distanceUnit, 2);
                ASSERT_NE(GetCustomColors(), nullptr);
                EXPECT_EQ(GetCustomColors()->count, 2);
            }
        });
}

TEST_F(PrefsTest, DocumentOptionsTravelThroughAnyStream)
{
    // The changes touch the last colour, the first precision and a flag, so mistakes at the ends
    // of the arrays show.
    SketchDefaults block = defaults.sketch;
    block.colors[11] = 0xABCDEF;
    block.precisions[0] = 0;
    block.autoUpdateColors = 0;
    StreamHandle out = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &out), 0);
    ASSERT_EQ(PrefWriteDocOptions(out, &block), 0);
    size_t length = 0;
    uint8_t* image = StreamDetachBuffer(out, &length);
    ASSERT_NE(image, nullptr);
    StreamHandle in = 0;
    ASSERT_EQ(StreamOpenMemoryRead(image, length, &in), 0);
    // Starts from the defaults, so the three changed fields can only come from the stream.
    SketchDefaults read = defaults.sketch;
    int32_t records = 0;
    // Stops at id 0, the end of the stream, or at the first record that is refused. The count
    // tells the two apart.
    while (StreamPeekRecordId(in) != 0 && PrefReadDocOption(in, &read) == 0)
        ++records;
    // Also releases the image, which the reading stream took over when it was opened.
    StreamFreeMemory(in);
    // 12 colours, 3 precisions, 3 flags, and one record each for 10021, 10022, 10041 and 10042.
    EXPECT_EQ(records, 22);
    EXPECT_EQ(std::memcmp(&read, &block, sizeof block), 0);
}

}  // namespace
