#include "shell_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "doc_builder.h"
#include "shell/app.h"

namespace {

std::vector<ShownBox> gBoxes;
std::unique_ptr<QTemporaryDir> gTempDir;

QMessageBox::StandardButton RecordBox(const ShellMessage& message)
{
    gBoxes.push_back({message.caption.toStdString(), message.text.toStdString(), message.details.toStdString()});
    return message.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
}

class ShellEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_shell";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        gTempDir = std::make_unique<QTemporaryDir>();
        // The settings (window geometry, recent files) stay in the tests' folder.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, gTempDir->filePath("settings"));
        TheApp().SetMessageBoxHook(RecordBox);
        const QStringList arguments = {"test_shell", "-pref", ShellTempPath("prefs.dat")};
        ASSERT_TRUE(TheApp().InitInstance(arguments));
    }
    void TearDown() override
    {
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
    const StatusCode status = built ? DocFileSave(QFile::encodeName(path).constData(), document, false) : kStatusNoMemory;
    FreeDocument(document);
    return status == kStatusOk;
}
