/*
 * Starts the application once for the whole test program, and provides the helpers that click
 * buttons and write test documents. An environment registered with GoogleTest brings up Qt, the
 * font, the temporary folder and the program before the first test, and takes them down after the
 * last. Message boxes go to a hook that adds them to one shared list, which tests read and clear.
 * Paths come from the temporary folder, so they can be asked for only while the environment is up.
 */
#include "shell_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QThreadPool>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "doc_builder.h"
#include "shell/app.h"

namespace {

// The font and size the platform's default font resolves to with the set-up's
// packages alone.
constexpr char kWidgetFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWidgetFontPoints = 9;

// Grows with each box until it is cleared; ShellTest clears it before and after each test.
std::vector<ShownBox> gBoxes;
std::unique_ptr<QTemporaryDir> gTempDir;

// Answers No where the box offers it and Ok otherwise, so a question about saving changes is
// declined and no box waits for a user.
QMessageBox::StandardButton RecordBox(const ShellMessage& message)
{
    gBoxes.push_back({message.caption.toStdString(), message.text.toStdString(), message.details.toStdString()});
    return message.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
}

class ShellEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps referring to argc and argv for its whole life, so they are static and
        // not locals that end with this function.
        static int argc = 1;
        static char name[] = "test_shell";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        // A failed load gives -1. The font is set before InitInstance so that the program's
        // windows are created with it.
        const int font = QFontDatabase::addApplicationFont(kWidgetFontFile);
        ASSERT_GE(font, 0) << "the tests' font " << kWidgetFontFile << " is missing (fonts-dejavu-core)";
        QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(font).value(0), kWidgetFontPoints));
        gTempDir = std::make_unique<QTemporaryDir>();
        // The settings (window geometry, recent files) stay in the tests' folder.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, gTempDir->filePath("settings"));
        // Set before the start-up, so that a box shown during InitInstance is recorded too.
        TheApp().SetMessageBoxHook(RecordBox);
        const QStringList arguments = {"test_shell", "-pref", ShellTempPath("prefs.dat")};
        ASSERT_TRUE(TheApp().InitInstance(arguments));
    }
    void TearDown() override
    {
        // The program exits while its folder and the QApplication still exist; the application
        // object goes last.
        TheApp().ExitInstance();
        gTempDir.reset();
        // Qt's pool threads (image conversions) end now, not at an idle
        // timeout that may fall during the leak check at exit.
        QThreadPool::globalInstance()->waitForDone();
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

// Registered during static initialisation, before any test runs. GoogleTest takes ownership of the
// environment and deletes it; the pointer is not used again.
[[maybe_unused]] testing::Environment* const gShell = testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace

const std::vector<ShownBox>& ShellBoxes()
{
    return gBoxes;
}

void ShellBoxesClear()
{
    gBoxes.clear();
}

// A failed ASSERT leaves just this function, and the calling test goes on.
void ClickIndicator(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    QStyleOptionButton option;
    option.initFrom(button);
    // initFrom fills in the general widget state; the style also needs the text and icon to place
    // the indicator.
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QPoint at = button->rect().center();
    if (qobject_cast<QCheckBox*>(button))
        at = button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button).center();
    else if (qobject_cast<QRadioButton*>(button))
        at = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button).center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

QString ShellTempPath(const char* name)
{
    return gTempDir->filePath(name);
}

bool ShellWriteTwoPointDocument(const QString& path, int pages)
{
    Document* document = nullptr;
    if (NewDocument(&document, nullptr) != kStatusOk)
        return false;
    for (int i = 0; i < pages; ++i)
        BuilderPage(document, [](Sketch*) {
            SketchObject* a = BuilderPoint(40, 50);
            SketchObject* b = BuilderPoint(160, 50);
            BuilderMake(kBuilderRowSegment, {a, b});
        });
    // The status is kept so that the document can be freed before returning, whether or not the
    // save worked.
    const StatusCode status = DocFileSave(QFile::encodeName(path).constData(), document, false);
    FreeDocument(document);
    return status == kStatusOk;
}

bool ShellWriteToolDocument(const QString& path, const char* toolName)
{
    Document* document = nullptr;
    if (NewDocument(&document, nullptr) != kStatusOk)
        return false;
    const bool built = BuilderPage(document, [](Sketch*) { BuilderPoints(1); }) &&
                       BuilderAddTool(document, BuilderTool(2, toolName));
    // If building failed, nothing is saved; any status but kStatusOk serves here, since the caller
    // just gets false.
    const StatusCode status = built ? DocFileSave(QFile::encodeName(path).constData(), document, false) : kStatusNoMemory;
    FreeDocument(document);
    return status == kStatusOk;
}
