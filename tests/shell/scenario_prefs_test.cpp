// Preferences a user changes in the Preferences sheet outlive a restart: the
// application's own start-up and shut-down (what main runs) go twice over one
// configuration folder, with the sheet driven through its widgets, OK, and
// File > Quit or the main window's close box in between. A configuration
// folder that does not exist yet is made; a preferences file that cannot be
// read leaves the defaults, shows nothing and stays as it was until a Quit
// writes a good one.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/interaction/preference_panes.h"
#include "core/model/preferences.h"
#include "shell/pref_dlg.h"
#include "scenario_fixture_a.h"
#include "sheet_fixture.h"

namespace {

constexpr int32_t kDistanceUnit = 1110;
constexpr int32_t kAnglePrecision = 1112;
constexpr int32_t kPointColor = 1008;
constexpr int32_t kLabelNewPoints = 1106;
constexpr int32_t kLocusSamples = 1256;
constexpr int32_t kNewSketches = 1264;
constexpr int32_t kInches = 2;
constexpr int32_t kTenThousandths = 4;
constexpr int32_t kChosenColor = 0x1f6b3a;  // as the core stores it: blue, green, red
constexpr RealPoint kNewPoint = {300, 240};

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ids of the file's records, read as the core lays them out (u32 body
// length, u32 id, body), while the core itself is down; empty when the file
// ends inside a record.
std::vector<uint32_t> RecordIds(const QString& file)
{
    const QByteArray bytes = ReadAll(file);
    const auto u32 = [&](qsizetype at) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
        return value;
    };
    std::vector<uint32_t> ids;
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        ids.push_back(u32(at + 4));
        at += 8 + u32(at);
    }
    return at == bytes.size() ? ids : std::vector<uint32_t>();
}

// Written by a save: the leading empty 20001, then the options.
void ExpectGoodFile(const QString& file, const char* name)
{
    const std::vector<uint32_t> ids = RecordIds(file);
    ASSERT_GT(ids.size(), 10u) << name;
    EXPECT_EQ(ids.front(), 20001u) << name;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 10041u), 1) << name;
}

class PrefsRestartScenario : public ConstructScenario {
public:
    // The tests' shared application steps aside; the program then starts as
    // main starts it, with the configuration folder in a fresh place.
    void SetUp() override
    {
        ShellBoxesClear();
        kept = gPreferences;
        keptOrganization = QCoreApplication::organizationName();
        keptApplication = QCoreApplication::applicationName();
        keptConfig = qgetenv("XDG_CONFIG_HOME");
        hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        TheApp().ExitInstance();
        frame = nullptr;
        QCoreApplication::setOrganizationName("Brennowick");
        QCoreApplication::setApplicationName("Planimond");
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    }
    void TearDown() override
    {
        if (TheApp().m_bStarted)
            TheApp().ExitInstance();
        if (hadConfig)
            qputenv("XDG_CONFIG_HOME", keptConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
        QCoreApplication::setOrganizationName(keptOrganization);
        QCoreApplication::setApplicationName(keptApplication);
        ASSERT_TRUE(TheApp().InitInstance({"test_shell", "-pref", ShellTempPath("prefs.dat")}));
        gPreferences = kept;
        frame = TheApp().m_pMainWnd;
        ConstructScenario::TearDown();
    }

    QString Folder() const { return home.filePath("config/Brennowick/Planimond"); }
    QString File() const { return Folder() + "/Planimond Preferences.dat"; }

    // The start main makes: its new document in the shown main window.
    void Start()
    {
        ShellBoxesClear();
        ASSERT_TRUE(TheApp().InitInstance({"planimond"}));
        frame = TheApp().m_pMainWnd;
        frame->resize(900, 700);
        frame->show();
        QApplication::processEvents();
        doc = frame->ActiveDocument();
        ASSERT_NE(doc, nullptr);
        frame->ActiveChild()->parentWidget()->showMaximized();
        QApplication::processEvents();
    }
    // What main does once the event loop has ended with the main window closed.
    void End()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frame->isVisible()) << "the main window closed";
        TheApp().ExitInstance();
        frame = nullptr;
        doc = nullptr;
    }
    void Quit()
    {
        EXPECT_TRUE(ChooseFromMenuBar(CMD_QUIT, false));
        End();
    }

    // Edit > Preferences (Shift held: the advanced form); drive acts on the
    // sheet and closes it.
    void RunPreferences(bool advanced, std::function<void(CPrefDlg*)> drive)
    {
        bool driven = false;
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            auto* sheet = dynamic_cast<CPrefDlg*>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            timer->stop();
            timer->deleteLater();
            driven = true;
            drive(sheet);
            if (sheet->isVisible())
                sheet->reject();
        });
        timer->start(10);
        EXPECT_TRUE(ChooseFromMenuBar(CMD_PREFERENCES, advanced));
        EXPECT_TRUE(driven) << "the sheet opened";
    }
    static QComboBox* Combo(CPrefDlg* sheet, int page, int32_t id)
    {
        sheet->Tabs()->setCurrentIndex(page);
        return qobject_cast<QComboBox*>(FindControlById(sheet->Page(page), id));
    }
    static QAbstractButton* Box(CPrefDlg* sheet, int page, int32_t id)
    {
        sheet->Tabs()->setCurrentIndex(page);
        return qobject_cast<QAbstractButton*>(FindControlById(sheet->Page(page), id));
    }
    static void Check(CPrefDlg* sheet, int page, int32_t id)
    {
        QAbstractButton* box = Box(sheet, page, id);
        ASSERT_NE(box, nullptr) << id;
        if (!box->isChecked())
            ::Click(box);
        EXPECT_TRUE(box->isChecked()) << id;
    }
    static void PressOk(CPrefDlg* sheet) { QTest::mouseClick(sheet->Button(kIdOk), Qt::LeftButton); }

    // Units, Color, Text (each for new sketches too) and Sampling of the advanced form.
    void ChangePreferences()
    {
        RunPreferences(true, [&](CPrefDlg* sheet) {
            ASSERT_EQ(sheet->PageCount(), 6);
            Combo(sheet, kPrefUnits, kDistanceUnit)->setCurrentIndex(kInches);
            Combo(sheet, kPrefUnits, kAnglePrecision)->setCurrentIndex(kTenThousandths);
            Check(sheet, kPrefUnits, kNewSketches);

            sheet->Tabs()->setCurrentIndex(kPrefColor);
            QTimer::singleShot(0, [] {
                auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(chooser, nullptr);
                chooser->setCurrentColor(QColor(0x3a, 0x6b, 0x1f));
                chooser->accept();
            });
            QTest::mouseClick(qobject_cast<QPushButton*>(FindControlById(sheet->Page(kPrefColor), kPointColor)),
                              Qt::LeftButton);
            Check(sheet, kPrefColor, kNewSketches);

            Check(sheet, kPrefText, kLabelNewPoints);
            Check(sheet, kPrefText, kNewSketches);

            sheet->Tabs()->setCurrentIndex(kPrefSampling);
            Type(sheet->Page(kPrefSampling), kLocusSamples, "300");
            ScreenshotPages(sheet, "scenario_prefs_changed");
            PressOk(sheet);
        });
    }

    QTemporaryDir home;
    Preferences kept{};
    QString keptOrganization;
    QString keptApplication;
    QByteArray keptConfig;
    bool hadConfig = false;
};

// The changed preferences as the core holds them.
void ExpectChanged(const Preferences& p)
{
    EXPECT_EQ(p.sketch.distanceUnit, kInches);
    EXPECT_EQ(p.sketch.precisions[1], kTenThousandths);
    EXPECT_EQ(p.sketch.colors[0] & 0xFFFFFF, kChosenColor);
    EXPECT_EQ(p.sketch.autoLabelPoints, 1);
    EXPECT_EQ(p.locusSamples, 300);
}

TEST_F(PrefsRestartScenario, ChangedPreferencesComeBackAfterQuitAndAreUsedByANewSketch)
{
    Start();
    ASSERT_FALSE(QFileInfo::exists(home.filePath("config"))) << "a first start on a new account";
    ChangePreferences();
    ExpectChanged(gPreferences);
    Shot("prefs_changed");
    Quit();
    ASSERT_TRUE(QFileInfo(File()).isFile()) << "the folder is made and the file written at Quit";
    ExpectGoodFile(File(), "after Quit");

    Start();
    EXPECT_TRUE(ShellBoxes().empty());
    ExpectChanged(gPreferences);
    RunPreferences(true, [&](CPrefDlg* sheet) {
        EXPECT_EQ(Combo(sheet, kPrefUnits, kDistanceUnit)->currentIndex(), kInches);
        EXPECT_EQ(Combo(sheet, kPrefUnits, kAnglePrecision)->currentIndex(), kTenThousandths);
        EXPECT_EQ(gPrefSet.panes[kPrefColor][3].value.whole & 0xFFFFFF, kChosenColor);
        EXPECT_TRUE(Box(sheet, kPrefText, kLabelNewPoints)->isChecked());
        sheet->Tabs()->setCurrentIndex(kPrefSampling);
        EXPECT_EQ(qobject_cast<QLineEdit*>(FindControlById(sheet->Page(kPrefSampling), kLocusSamples))->text(),
                  "300");
        ScreenshotPages(sheet, "scenario_prefs_restarted");
        QTest::mouseClick(sheet->Button(kIdCancel), Qt::LeftButton);
    });

    // File > New Sketch takes them, and so does a point drawn in it.
    ASSERT_TRUE(RunCommand(CMD_NEW_SKETCH));
    QApplication::processEvents();
    doc = frame->ActiveDocument();
    frame->ActiveChild()->parentWidget()->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(Page()->prefs.distanceUnit, kInches);
    EXPECT_EQ(Page()->prefs.precisions[1], kTenThousandths);
    ClickTool(kIdToolPoint);
    ClickAt(kNewPoint);
    ClickTool(kIdArrowGroup);
    const std::vector<SketchObject*> points = ObjectsOfClass(kClassPoint);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->color & 0xFFFFFF, kChosenColor);
    EXPECT_TRUE(LabelIsShown(points[0])) << "new points are labelled";
    Shot("prefs_new_sketch");
    Quit();
    ExpectChanged(gPreferences);
}

// The close box runs Quit, so what was changed is kept as well.
TEST_F(PrefsRestartScenario, TheCloseBoxKeepsThePreferencesToo)
{
    Start();
    RunPreferences(false, [&](CPrefDlg* sheet) {
        Combo(sheet, kPrefUnits, kDistanceUnit)->setCurrentIndex(0);
        Check(sheet, kPrefUnits, kNewSketches);
        PressOk(sheet);
    });
    ASSERT_EQ(gPreferences.sketch.distanceUnit, 0);
    QCloseEvent close;
    QApplication::sendEvent(frame->windowHandle(), &close);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 2000));
    End();
    ASSERT_TRUE(QFileInfo(File()).isFile());

    Start();
    EXPECT_EQ(gPreferences.sketch.distanceUnit, 0);
    EXPECT_EQ(Page()->prefs.distanceUnit, 0);
    Quit();
}

TEST_F(PrefsRestartScenario, AnUnreadableFileLeavesTheDefaultsUntilQuitWritesAGoodOne)
{
    Preferences defaults{};
    PrefSetDefaults(&defaults);
    QByteArray noise(600, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 151 + 7) % 256);
    // Inches in a 10041 record, but with no 20001 before it.
    const QByteArray foreign("\x02\x00\x00\x00\x39\x27\x00\x00\x02\x00", 10);
    const struct {
        const char* name;
        QByteArray content;
        bool folder;    // a folder stands where the file would be
        bool replaced;  // Quit puts a good file in its place
    } cases[] = {
        {"noise", noise, false, true},
        {"empty", QByteArray(), false, true},
        {"foreign first record", foreign, false, true},
        {"a folder", QByteArray(), true, false},
    };
    for (const auto& c : cases) {
        QFile::remove(File());
        QDir(File()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(File() + "/kept"));
        } else {
            QFile file(File());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }

        Start();
        EXPECT_TRUE(ShellBoxes().empty()) << c.name << ": no alert";
        EXPECT_EQ(gPreferences.sketch.distanceUnit, defaults.sketch.distanceUnit) << c.name;
        EXPECT_EQ(gPreferences.sketch.precisions[1], defaults.sketch.precisions[1]) << c.name;
        EXPECT_EQ(gPreferences.sketch.colors[0], defaults.sketch.colors[0]) << c.name;
        EXPECT_EQ(gPreferences.locusSamples, defaults.locusSamples) << c.name;
        EXPECT_EQ(Page()->prefs.distanceUnit, defaults.sketch.distanceUnit) << c.name;
        if (!c.folder) {
            EXPECT_EQ(ReadAll(File()), c.content) << c.name << ": kept while the program runs";
        }
        Quit();
        EXPECT_TRUE(ShellBoxes().empty()) << c.name << ": a failed save says nothing";
        if (c.replaced) {
            ExpectGoodFile(File(), c.name);
        } else {
            EXPECT_TRUE(QFileInfo(File() + "/kept").isDir()) << c.name;
        }
        EXPECT_TRUE(QDir(Folder()).entryList({"tmp*"}, QDir::Files).isEmpty()) << c.name << ": no temporary left";
    }
}

}  // namespace
