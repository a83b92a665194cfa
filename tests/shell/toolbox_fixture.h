// The fixture of the toolbox and palette tests: the test document open in
// the main frame, the core's default palette with the translate arrow
// selected, and helpers that click the frame's bars.
#pragma once

#include <QDir>
#include <QTimerEvent>
#include <QToolButton>

#include <string>

#include "core/interaction/current_tool.h"
#include "core/interaction/palette.h"
#include "shell/doc_commands.h"
#include "shell/toolbox_bar.h"
#include "shell_fixture.h"

class ToolboxTest : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        doc = Open(path);
        ASSERT_NE(doc, nullptr);
        bar = frame->m_pToolbox;
        ASSERT_NE(bar, nullptr);
        // Each group shows its first member.
        PaletteSelect(4, 1);
        PaletteSelect(1, 1);
    }
    void TearDown() override
    {
        // The tests after these drag with the translate arrow.
        PaletteSelect(1, 1);
        ShellTest::TearDown();
    }

    QToolButton* Button(int32_t id) const { return bar->Button(id); }
    void Press(int32_t id) const { Mouse(Button(id), QEvent::MouseButtonPress, Centre(id), Qt::LeftButton); }
    void Release(int32_t id, QPoint at) const { Mouse(Button(id), QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void Click(int32_t id) const
    {
        Press(id);
        Release(id, Centre(id));
    }
    QPoint Centre(int32_t id) const { return Button(id)->rect().center(); }
    // The hold's deadline passes.
    void PassDeadline() const
    {
        QTimer& deadline = frame->m_pToolHold->Deadline();
        ASSERT_TRUE(deadline.isActive());
        QTimerEvent event(deadline.timerId());
        QCoreApplication::sendEvent(&deadline, &event);
    }
    static std::pair<int32_t, int32_t> Selection()
    {
        int32_t group = 0;
        int32_t member = 0;
        PaletteGetSelection(&group, &member);
        return {group, member};
    }
    static void Screenshot(QWidget* widget, const std::string& name)
    {
        QDir().mkpath("screens");
        widget->grab().save(QString::fromStdString("screens/" + name + ".png"));
    }

    CVellumoxDoc* doc = nullptr;
    CToolboxBar* bar = nullptr;
};
