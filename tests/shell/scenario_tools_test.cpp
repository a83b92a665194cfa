// A teacher's sessions with the whole program: action buttons made from the
// Edit menu and pressed in the sketch, custom tools made from a construction
// and used on new points, functions plotted on a coordinate system with a
// table of a measurement, and preferences that outlast the program.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>

#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/base/rect.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/interaction/arrow_tool.h"
#include "core/interaction/buttons.h"
#include "core/interaction/command_host.h"
#include "core/interaction/tool_use.h"
#include "core/interaction/motion.h"
#include "core/interaction/property_panes.h"
#include "core/model/document.h"
#include "core/model/draw.h"
#include "core/interaction/script_view.h"
#include "core/interaction/tool_create.h"
#include "core/model/kinds.h"
#include "core/model/motion_tick.h"
#include "core/model/selection.h"
#include "core/model/tool_list.h"
#include "shell/calc_dialog.h"
#include "shell/prop_dlg.h"
#include "shell/prop_pages.h"
#include "shell/value_button.h"
#include "shell/palette_bars.h"
#include "shell/popup_button.h"
#include "platform/qt/host_idle.h"
#include "platform/qt/host_services.h"
#include "platform/qt/window_services.h"
#include "shell/script_view_bar.h"
#include "shell/value_dialogs.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/curves.h"
#include "core/text/labels.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "core/text/tables.h"
#include "core/text/text_objects.h"
#include "core/values/analytic.h"
#include "fail_heap.h"
#include "scenario_fixture_b.h"
#include "sheet_fixture.h"

namespace {

constexpr QPoint kLeftPoint(40, 50);
constexpr QPoint kRightPoint(160, 50);

class ActionButtons : public ScenarioTest {
public:
    void TearDown() override
    {
        {
            SketchScope scope(doc->CurrentPage());
            MotionStopAll(0);
        }
        ScenarioTest::TearDown();
    }

    // The client point at the middle of the button's face.
    QPoint FaceOf(const SketchObject* button) const
    {
        const ButtonClassData* d = ButtonData(button);
        return ClientOf({button->bounds.left + (d->face[0] + d->face[2]) / 2.0,
                         button->bounds.top + (d->face[1] + d->face[3]) / 2.0});
    }
    // The client point of the button's selection box, left of its face.
    QPoint BoxOf(const SketchObject* button) const
    {
        const ButtonClassData* d = ButtonData(button);
        return ClientOf({button->bounds.left + d->face[0] / 2.0,
                         button->bounds.top + (d->face[1] + d->face[3]) / 2.0});
    }
    // Presses the button with the arrow, as a click on its face.
    void Press(const SketchObject* button) const
    {
        ChooseArrow();
        ClickAt(FaceOf(button));
        frame->UpdateCommandStates();
    }
    // Makes a button of the command from the objects clicked; the new button.
    SketchObject* MakeButton(int32_t code, std::initializer_list<QPoint> targets)
    {
        SelectByClicks(targets);
        const int before = ObjectCount();
        if (code != CMD_BUTTON_HIDE_SHOW)
            AnswerNextSheetWithOk();  // the items with "..." open the new button's pane
        EXPECT_TRUE(Choose(code)) << code;
        EXPECT_EQ(ObjectCount(), before + 1);
        SketchObject* button = Last();
        EXPECT_TRUE(button && button->objClass == kClassButton);
        return button && button->objClass == kClassButton ? button : nullptr;
    }
    // Frames of the sketch's motions, each after a frame's time.
    uint32_t Frames(int count) const
    {
        Sketch* page = doc->CurrentPage();
        SketchScope scope(page);
        const uint32_t before = page->motion.state.tickCount;
        for (int i = 0; i < count; ++i) {
            Advance(40);
            MotionTick();
        }
        return page->motion.state.tickCount - before;
    }
};

// A Hide/Show button keeps the caption it was made with, only its first
// word following the presses: a point without a name when the button was made
// stays "Point" though the Motion Controller, naming the selection, has given
// it a name since; a point named before gives its name from the start.
TEST_F(ActionButtons, AHideShowCaptionKeepsItsWordingAcrossPresses)
{
    // What the Target button names once it is drawn with the point selected;
    // the Motion Controller comes up from the Display menu the first time.
    const auto nameWithTarget = [&](QPoint at) {
        if (!frame->m_motionBar || !frame->m_motionBar->isVisible()) {
            EXPECT_TRUE(Choose(CMD_SHOW_MOTION_CONTROLLER));
        }
        CPopupMenuButton* target = frame->m_motionBar->TargetButton();
        SelectByClicks({at});
        target->grab();
        return target->text().toStdString();
    };
    const auto caption = [](const SketchObject* button) {
        int32_t length = 0;
        const char* text = LabelText(button->detail->label, &length);
        return std::string(text ? text : "", text ? static_cast<size_t>(length) : 0);
    };
    struct Case {
        QPoint at;
        bool namedFirst;
        const char* hide;
        const char* show;
    };
    for (const Case& c :
         {Case{kLeftPoint, false, "Hide Point", "Show Point"}, Case{kRightPoint, true, "Hide B", "Show B"}}) {
        SCOPED_TRACE(c.hide);
        if (c.namedFirst) {
            EXPECT_EQ(nameWithTarget(c.at), "Target: Point B");
        }
        SketchObject* button = MakeButton(CMD_BUTTON_HIDE_SHOW, {c.at});
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(caption(button), c.hide);
        if (!c.namedFirst) {
            EXPECT_EQ(nameWithTarget(c.at), "Target: Point A");
        }
        Press(button);
        EXPECT_EQ(ButtonData(button)->kind, kButtonShow);
        EXPECT_EQ(caption(button), c.show);
        Shot(std::string("hide_show_caption_") + (c.namedFirst ? "named" : "unnamed"));
        Press(button);
        EXPECT_EQ(ButtonData(button)->kind, kButtonHide);
        EXPECT_EQ(caption(button), c.hide);
    }
    EXPECT_TRUE(Choose(CMD_SHOW_MOTION_CONTROLLER));  // it goes away again
    EXPECT_FALSE(frame->m_motionBar->isVisible());
}

TEST_F(ActionButtons, AHideShowButtonHidesItsTargetAndShowsItAgain)
{
    SketchObject* button = MakeButton(CMD_BUTTON_HIDE_SHOW, {kLeftPoint});
    ASSERT_NE(button, nullptr);
    SketchObject* point = Object(doc, 0);
    EXPECT_EQ(point->visibility, kVisShown);
    Shot("hide_button_made");

    Press(button);
    EXPECT_NE(point->visibility, kVisShown);
    EXPECT_EQ(ButtonData(button)->kind, kButtonShow);  // a toggle turns into its other half
    Shot("hide_button_pressed");

    Press(button);
    EXPECT_EQ(point->visibility, kVisShown);
    EXPECT_EQ(ButtonData(button)->kind, kButtonHide);
    // A click beside the face performs nothing.
    ClickAt(FaceOf(button) + QPoint(0, 400));
    EXPECT_EQ(point->visibility, kVisShown);
}

// From whichever allocation on memory runs out while an Action Buttons item
// runs, the user gets a button or the memory alert, never silence; Cancel in the new button's
// pane makes no button and says nothing.
TEST_F(ActionButtons, AButtonThatCannotBeMadeSaysSoAndACancelledOneSaysNothing)
{
    SelectByClicks({kLeftPoint});
    const int before = ObjectCount();
    AnswerNextSheetWith(kIdCancel);
    ASSERT_TRUE(Choose(CMD_BUTTON_ANIMATION));
    EXPECT_EQ(ObjectCount(), before);
    EXPECT_TRUE(ShellBoxes().empty());

    for (int32_t code : {CMD_BUTTON_HIDE_SHOW, CMD_BUTTON_ANIMATION}) {
        SCOPED_TRACE(code);
        SelectByClicks({kLeftPoint});
        ShellBoxesClear();
        int failures = 0;
        RunWithAllocFailures(
            [&] {
                // OK on the pane whenever it shows; the item is refreshed before.
                QTimer answer;
                QObject::connect(&answer, &QTimer::timeout, [] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* sheet = dynamic_cast<CVRKPropSheet*>(w); sheet && sheet->isVisible())
                            QTest::mouseClick(sheet->Button(kIdOk), Qt::LeftButton);
                });
                answer.start(5);
                CommandItem(code)->trigger();
                QCoreApplication::processEvents();
            },
            [&](bool) {
                // The failures may have spent the memory reserves.
                MemRetakeReserves();
                const bool made = ObjectCount() == before + 1;
                if (made) {
                    EXPECT_EQ(Last()->objClass, kClassButton);
                    EXPECT_TRUE(ShellBoxes().empty()) << ShellBoxes().front().text;
                    EXPECT_TRUE(Choose(CMD_UNDO));
                } else {
                    ++failures;
                    ASSERT_FALSE(ShellBoxes().empty()) << "no button and no alert";
                    for (const ShownBox& box : ShellBoxes())
                        EXPECT_EQ(box.text, "There's not enough memory available to complete that operation.");
                }
                ASSERT_EQ(ObjectCount(), before);
                SelectByClicks({kLeftPoint});
                frame->UpdateCommandStates();
                ShellBoxesClear();
            },
            true);
        EXPECT_GT(failures, 0);
    }
}

TEST_F(ActionButtons, AnAnimationButtonRunsAPointAlongItsCircleUntilPressedAgain)
{
    // A circle drawn with the compass from its centre to a point on it.
    Click(kIdToolCompass);
    const int before = ObjectCount();
    DragIn(QPoint(120, 100), QPoint(160, 100));
    ASSERT_GT(ObjectCount(), before);
    SketchObject* circle = NewestOfClass(kClassCircle);
    ASSERT_NE(circle, nullptr);
    // A point on it from the Construct menu.
    SelectByClicks({QPoint(120, 60)});
    ASSERT_TRUE(SelIsSelected(circle));
    ASSERT_TRUE(Choose(CMD_POINT_ON_OBJECT));
    SketchObject* runner = Last();
    ASSERT_EQ(runner->kind, kKindPointOnPath);
    const RealPoint start = PositionOf(doc, ObjectCount() - 1);

    SketchObject* button = MakeButton(CMD_BUTTON_ANIMATION, {ClientOf(start)});
    ASSERT_NE(button, nullptr);
    Press(button);
    EXPECT_TRUE(ButtonIsRunning(button));
    EXPECT_EQ(Frames(10), 10u);
    const RealPoint moved = PositionOf(doc, ObjectCount() - 2);
    EXPECT_TRUE(moved.x != start.x || moved.y != start.y);
    // Still on the circle of radius 40 about (120, 100).
    EXPECT_NEAR(std::hypot(moved.x - 120, moved.y - 100), 40, 0.5);
    Shot("animation_running");

    Press(button);
    EXPECT_FALSE(ButtonIsRunning(button));
    const RealPoint stopped = PositionOf(doc, ObjectCount() - 2);
    Frames(5);
    EXPECT_EQ(PositionOf(doc, ObjectCount() - 2).x, stopped.x);
}

TEST_F(ActionButtons, AMovementButtonTakesAPointToItsDestination)
{
    SketchObject* button = MakeButton(CMD_BUTTON_MOVEMENT, {kLeftPoint, kRightPoint});
    ASSERT_NE(button, nullptr);
    Press(button);
    EXPECT_TRUE(ButtonIsRunning(button));
    for (int i = 0; i < 500 && ButtonIsRunning(button); ++i)
        Frames(1);
    EXPECT_FALSE(ButtonIsRunning(button));
    EXPECT_NEAR(PositionOf(doc, 0).x, 160, 0.5);
    EXPECT_NEAR(PositionOf(doc, 0).y, 50, 0.5);
    Shot("movement_done");
}

// The marks of a traced point fade away frame by frame; then the page has no
// traces left to erase.
TEST_F(ActionButtons, TheMarksOfATracedPointFadeAwayAndLeaveNothingToErase)
{
    Sketch* page = doc->CurrentPage();
    page->prefs.traceFading = 15;  // the fastest fading the Preferences offer
    SelectByClicks({kLeftPoint});
    ASSERT_TRUE(Choose(CMD_TRACE));
    QApplication::processEvents();  // the view paints: its buffers exist
    {
        // The marks the point leaves where it stands.
        SketchScope scope(page);
        SkTraceObject(&TheView()->m_port, Object(doc, 0));
        SkStartMotion(page);
    }
    ASSERT_FALSE(RectIsEmpty(page->traceRect));
    frame->UpdateCommandStates();
    EXPECT_TRUE(CommandItem(CMD_ERASE_TRACES)->isEnabled());
    // The program's idle steps, a frame's time apart, each painted as the
    // window system asks.
    for (uint32_t i = 0; i < 2000 && !RectIsEmpty(page->traceRect); ++i) {
        Advance(40);
        HostIdleStep(i);
        QApplication::processEvents();
    }
    EXPECT_TRUE(RectIsEmpty(page->traceRect)) << "the marks have faded";
    frame->UpdateCommandStates();
    EXPECT_FALSE(CommandItem(CMD_ERASE_TRACES)->isEnabled());
    Shot("traces_faded");
}

TEST_F(ActionButtons, AMovementOfPointsDefinedByEachOtherAsksFirst)
{
    SelectByClicks({QPoint(100, 50)});  // the segment
    ASSERT_TRUE(Choose(CMD_MIDPOINT));
    const QPoint middle(100, 50);
    Click(kIdToolPoint);
    const QPoint to[] = {QPoint(60, 150), QPoint(140, 150)};
    for (const QPoint& at : to)
        ClickAt(at);
    SketchObject* button = MakeButton(CMD_BUTTON_MOVEMENT, {kLeftPoint, to[0], middle, to[1]});
    ASSERT_NE(button, nullptr);
    ShellBoxesClear();
    Press(button);  // the box is answered No
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].caption, "Motion");
    EXPECT_NE(ShellBoxes()[0].text.find("defined in terms of each other"), std::string::npos);
    EXPECT_FALSE(ButtonIsRunning(button));
    Frames(5);
    EXPECT_NEAR(PositionOf(doc, 0).x, 40, 0.5);
}

TEST_F(ActionButtons, APresentationPressesItsButtonsTogether)
{
    SketchObject* hide = MakeButton(CMD_BUTTON_HIDE_SHOW, {QPoint(100, 50)});
    SketchObject* move = MakeButton(CMD_BUTTON_MOVEMENT, {kLeftPoint, kRightPoint});
    ASSERT_TRUE(hide && move);
    SketchObject* present = MakeButton(CMD_BUTTON_PRESENTATION, {BoxOf(hide), BoxOf(move)});
    ASSERT_NE(present, nullptr);
    Press(present);
    EXPECT_NE(Object(doc, 2)->visibility, kVisShown);  // the segment
    EXPECT_TRUE(ButtonIsRunning(move));
    EXPECT_TRUE(ButtonIsRunning(present));
    for (int i = 0; i < 500 && ButtonIsRunning(move); ++i)
        Frames(1);
    EXPECT_NEAR(PositionOf(doc, 0).x, 160, 0.5);
    Shot("presentation_done");
}

TEST_F(ActionButtons, ALinkButtonGoesToTheOtherPage)
{
    const QString twoPages = ShellTempPath("two_pages.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(twoPages, 2));
    doc = Open(twoPages);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(CurrentPageIndex(doc->m_document), 0);
    SketchObject* link = MakeButton(CMD_BUTTON_LINK, {});
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(ButtonData(link)->kind, kButtonLinkPage);
    Shot("link_made");
    Press(link);
    EXPECT_EQ(CurrentPageIndex(doc->m_document), 1);
    Shot("link_pressed");
}

using CustomTools = ScenarioTest;

TEST_F(CustomTools, AToolMadeFromTheSegmentDrawsSegmentsBetweenNewPoints)
{
    const int before = ObjectCount();
    SelectByClicks({kLeftPoint, kRightPoint, QPoint(100, 50)});
    QStringList seen;
    PickFromPopup("Create New Tool", &seen);
    bool named = false;
    AnswerDialog([&named](QWidget* dialog) {
        named = true;
        auto* name = qobject_cast<QLineEdit*>(FindControlById(dialog, kToolNameId));
        ASSERT_NE(name, nullptr);
        name->selectAll();
        QTest::keyClicks(name, "Joiner");
        Screenshot(dialog, "scenario_tool_name");
        QTest::keyClick(name, Qt::Key_Return);
    });
    OpenCustomToolsMenu();
    QCoreApplication::processEvents();
    ASSERT_TRUE(seen.join('|').contains("Create New Tool")) << seen.join('|').toStdString();
    for (const ShownBox& box : ShellBoxes())
        ADD_FAILURE() << box.caption << ": " << box.text;
    ASSERT_TRUE(named);
    // The new tool is the current one behind the button, which a click chooses.
    CurrentTool current{};
    ASSERT_TRUE(ToolGetCurrent(&current));
    Click(kIdToolCustom);
    ASSERT_EQ(gToolKind, kToolCustom);
    ASSERT_NE(gCurrentToolSketch, nullptr);
    EXPECT_STREQ(gCurrentToolSketch->name, "Joiner");
    EXPECT_TRUE(Button(kIdToolCustom)->isChecked());

    // Two clicks on empty paper give the two points and their segment. After
    // the first, the script marks the first given matched and the second current.
    ClickAt(QPoint(50, 120));
    ScriptRow first{};
    ScriptRow second{};
    ASSERT_TRUE(ScriptRowDescribe(2, &first));
    ASSERT_TRUE(ScriptRowDescribe(3, &second));
    EXPECT_EQ(first.kind, kScriptRowGiven);
    EXPECT_EQ(first.highlight, 2);
    EXPECT_EQ(second.highlight, 1);
    ClickAt(QPoint(190, 130));
    ChooseArrow();
    ASSERT_EQ(ObjectCount(), before + 3);
    EXPECT_EQ(Last()->objClass, kClassStraight);
    {
        SketchScope scope(doc->CurrentPage());
        EXPECT_NEAR(PointPosition(Object(doc, before)).x, 50, 0.5);
        EXPECT_NEAR(PointPosition(Object(doc, before + 1)).y, 130, 0.5);
    }
    Shot("custom_tool_used");

    // The menu shows the tool's script.
    seen.clear();
    PickFromPopup("Show Script View", &seen);
    OpenCustomToolsMenu();
    QCoreApplication::processEvents();
    EXPECT_TRUE(IsScriptViewVisible()) << seen.join('|').toStdString();
    EXPECT_EQ(frame->m_scriptViewBar->windowTitle(), "Joiner Script");
    EXPECT_GT(frame->m_scriptViewBar->m_list->count(), 3);
    Shot("custom_tool_script");
    ShowScriptView(0);
    ScriptSetTool(nullptr, nullptr);
    ToolReleaseCurrent();
}

// The tools of a document open behind the front one are in a submenu under
// its title, from which one is chosen with the keys.
TEST_F(CustomTools, AToolOfAnotherOpenDocumentIsChosenFromItsSubmenu)
{
    const QString lessonPath = ShellTempPath("Tool Lesson.vrk");
    ASSERT_TRUE(ShellWriteToolDocument(lessonPath, "Borrowed"));
    CVellumoxDoc* lesson = Open(lessonPath);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(ShellWriteTwoPointDocument(ShellTempPath("front.vrk")));
    CVellumoxDoc* front = Open(ShellTempPath("front.vrk"));
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(gFrontDocument, front->m_document);
    ToolReleaseCurrent();

    QStringList outer;
    QStringList inner;
    QString submenuOf;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        if (outer.isEmpty()) {
            for (QAction* action : popup->actions()) {
                outer << action->text();
                if (action->menu())
                    popup->setActiveAction(action);
            }
            if (!popup->activeAction() || !popup->activeAction()->menu()) {
                timer->stop();
                timer->deleteLater();
                QTest::keyClick(popup, Qt::Key_Escape);
                return;
            }
            submenuOf = popup->activeAction()->text();
            QTest::keyClick(popup, Qt::Key_Return);
            return;
        }
        if (popup->actions().isEmpty() || !inner.isEmpty() || popup->title() != submenuOf)
            return;
        timer->stop();
        timer->deleteLater();
        for (QAction* action : popup->actions())
            inner << action->text();
        popup->setActiveAction(popup->actions().front());
        QTest::keyClick(popup, Qt::Key_Return);
    });
    timer->start(5);
    OpenCustomToolsMenu();
    QCoreApplication::processEvents();
    const std::string shown = outer.join('|').toStdString();
    EXPECT_TRUE(outer.contains("-- Other Documents --")) << shown;
    EXPECT_EQ(submenuOf, "Tool Lesson") << shown;
    EXPECT_EQ(outer.count(submenuOf), 1) << "only the document with tools: " << shown;
    EXPECT_EQ(inner, QStringList{"Borrowed"});
    CurrentTool current{};
    ASSERT_TRUE(ToolGetCurrent(&current));
    EXPECT_EQ(current.list, lesson->m_document->slots[kDocSlotTools].items);
    EXPECT_EQ(current.index, 0);
    EXPECT_EQ(gToolKind, kToolCustom);
    Shot("tool_of_other_document");
    ToolReleaseCurrent();
    ScriptSetTool(nullptr, nullptr);
}

// A tool made from the custom-tools menu is the one in use at once: the
// toolbox shows it and the status line asks for its first given, so the
// next click in the sketch is no surprise. So whether the Script View comes
// up with it or not, and whether another tool was current before.
TEST_F(CustomTools, ANewToolIsInUseAtOnceAndTheToolboxAndStatusLineSaySo)
{
    // The status line as its idle task shows it, refreshed at once: the
    // test's clock does not let the idle passes reach it.
    const auto statusLine = [this] {
        StartOrStopStatusIdleTask(1);
        return frame->statusBar()->currentMessage();
    };
    struct Case {
        const char* name;
        bool scriptView;
        int y;  // of the two clicks on empty paper
    };
    for (const Case& c : {Case{"first", false, 120}, Case{"second, with its script", true, 160}}) {
        SCOPED_TRACE(c.name);
        const int before = ObjectCount();
        SelectByClicks({kLeftPoint, kRightPoint, QPoint(100, 50)});
        ASSERT_TRUE(Button(kIdArrowGroup)->isChecked());
        QStringList seen;
        PickFromPopup("Create New Tool", &seen);
        bool named = false;
        AnswerDialog([&](QWidget* dialog) {
            named = true;
            auto* box = qobject_cast<QAbstractButton*>(FindControlById(dialog, kToolScriptViewId));
            ASSERT_NE(box, nullptr);
            if (box->isChecked() != c.scriptView)
                ClickIndicator(box);
            QTest::keyClick(FindControlById(dialog, kToolNameId), Qt::Key_Return);
        });
        OpenCustomToolsMenu();
        QCoreApplication::processEvents();
        ASSERT_TRUE(named) << seen.join('|').toStdString();
        for (const ShownBox& box : ShellBoxes())
            ADD_FAILURE() << box.caption << ": " << box.text;

        EXPECT_EQ(gToolKind, kToolCustom);
        EXPECT_TRUE(Button(kIdToolCustom)->isChecked());
        EXPECT_FALSE(Button(kIdArrowGroup)->isChecked());
        EXPECT_EQ(statusLine(), "1. Match Point B...");
        EXPECT_EQ(IsScriptViewVisible(), c.scriptView);
        Shot(std::string("new_tool_in_use_") + (c.scriptView ? "script" : "plain"));

        // The click gives the first given and the prompt moves on; the
        // second completes the tool's segment.
        ClickAt(QPoint(50, c.y));
        EXPECT_EQ(statusLine(), "2. Match Point A...");
        ClickAt(QPoint(190, c.y + 10));
        ChooseArrow();
        ASSERT_EQ(ObjectCount(), before + 3);
        EXPECT_EQ(Last()->objClass, kClassStraight);
        ShowScriptView(0);
    }
    ScriptSetTool(nullptr, nullptr);
    ToolReleaseCurrent();
}

class Graphing : public ScenarioTest {
public:
    // Makes the function of the key presses on the Calculator's keypad.
    SketchObject* NewFunction(std::initializer_list<int32_t> keys)
    {
        const int before = ObjectCount();
        bool shown = false;
        AnswerDialog([&](QWidget* dialog) {
            shown = true;
            for (int32_t key : keys)
                QTest::mouseClick(FindControlById(dialog, key), Qt::LeftButton);
            EXPECT_TRUE(FindControlById(dialog, kIdOk)->isEnabled());
            Screenshot(dialog, "scenario_function_typed");
            QTest::mouseClick(FindControlById(dialog, kIdOk), Qt::LeftButton);
        }, [] { return static_cast<QWidget*>(CCalcDialog::Current()); });
        EXPECT_TRUE(Choose(CMD_NEW_FUNCTION));
        EXPECT_TRUE(shown);
        return ObjectCount() == before + 1 ? Last() : nullptr;
    }
    // A coordinate system with its grid and f(x) = x^2 - 2 from the keypad;
    // the function, or null.
    SketchObject* SquareMinusTwo()
    {
        ChooseArrow();
        ClickEmpty();
        EXPECT_TRUE(Choose(CMD_DEFINE_COORD_SYSTEM));
        system = NewestOfClass(kClassCoordSystem);
        EXPECT_NE(system, nullptr);
        // The new system shows its grid: the menu offers to hide it.
        frame->UpdateCommandStates();
        EXPECT_EQ(CommandItem(CMD_SHOW_GRID)->text(), "Hide &Grid");
        SketchObject* f = NewFunction({kCalcVariableKeyId, kCalcPowerKeyId, kCalcFirstKeyId + 2, kCalcMinusKeyId,
                                       kCalcFirstKeyId + 2});
        if (!f || !system)
            return nullptr;
        EXPECT_EQ(f->kind, kKindFunction);
        Shot("function_made");
        return f;
    }
    // Selects the function by a click on its text and plots it; the plot, or null.
    SketchObject* PlotByText(SketchObject* function, QPoint on)
    {
        SelectByClicks({on});
        EXPECT_TRUE(SelIsSelected(function));
        const int before = ObjectCount();
        EXPECT_TRUE(Choose(CMD_PLOT_FUNCTION));
        EXPECT_EQ(ObjectCount(), before + 1);
        SketchObject* made = NewestOfClass(kClassCurve);
        return made && ObjectCount() == before + 1 ? made : nullptr;
    }
    SketchObject* PlotSquareMinusTwo()
    {
        SketchObject* f = SquareMinusTwo();
        plot = f ? PlotByText(f, TextOf(f)) : nullptr;
        EXPECT_NE(plot, nullptr);
        return plot ? f : nullptr;
    }

    // The client rectangle of an object's box.
    QRect BoxOf(const SketchObject* o) const
    {
        return {ClientOf({1.0 * o->bounds.left, 1.0 * o->bounds.top}),
                ClientOf({o->bounds.right - 1.0, o->bounds.bottom - 1.0})};
    }
    // The bounding rectangle of the dark pixels (text, not the pale grid)
    // the view draws inside the area; empty when there are none.
    QRect InkIn(QRect area) const
    {
        QCoreApplication::processEvents();
        const QImage image = TheView()->grab().toImage();
        QRect ink;
        area &= image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }
    // The middle of a text-bearing object, where a click meets its text.
    QPoint TextOf(const SketchObject* o) const
    {
        return ClientOf({(o->bounds.left + o->bounds.right) / 2.0, (o->bounds.top + o->bounds.bottom) / 2.0});
    }
    // The client point of graph coordinates of the coordinate system.
    QPoint GraphPoint(double x, double y) const
    {
        const CoordSystemClassData* c = CoordData(system);
        return ClientOf({c->origin.x + x * c->xUnit, c->origin.y - y * c->yUnit});
    }
    // The graph coordinates of a point.
    std::pair<double, double> GraphOf(SketchObject* point) const
    {
        SketchScope scope(doc->CurrentPage());
        const RealPoint at = PointPosition(point);
        double x = 0, y = 0;
        AnalyticGraphPoint(system, at.x, at.y, &x, &y);
        return {x, y};
    }
    // A double click with the hand still, as Qt delivers it.
    void DoubleClickAt(QPoint at, Qt::KeyboardModifiers mods = {}) const
    {
        ClickAt(at, mods);
        Advance(100);
        MouseIn(QEvent::MouseButtonDblClick, at, Qt::LeftButton, mods);
        MouseIn(QEvent::MouseButtonRelease, at, Qt::NoButton, mods);
    }
    // The plain text of a layout, or of the one an object shows.
    static std::string Shown(SketchObject* o) { return Shown(TextData(o)->root); }
    static std::string Shown(const LayoutNode* root)
    {
        if (!root)
            return {};
        const LayWriteOptions options = {.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain};
        std::string text(LayNodeToTemplate(root, nullptr, &options) + 1, '\0');
        text.resize(LayNodeToTemplate(root, text.data(), &options));
        return text;
    }
    // The numbers in a text, a minus sign of either kind read as one.
    static std::vector<double> NumbersIn(std::string text)
    {
        for (char& c : text)
            if (c == '\x96' || c == '\x97')
                c = '-';
        std::vector<double> numbers;
        for (size_t i = 0; i < text.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                continue;
            const size_t from = i > 0 && text[i - 1] == '-' ? i - 1 : i;
            size_t used = 0;
            numbers.push_back(std::stod(text.substr(from), &used));
            i = from + used;
        }
        return numbers;
    }
    // The point tool's click on the path; the new point on it, or null.
    SketchObject* PointOn(const SketchObject* on, QPoint at)
    {
        const int before = ObjectCount();
        Click(kIdToolPoint);
        ClickAt(at);
        ChooseArrow();
        EXPECT_EQ(ObjectCount(), before + 1);
        if (ObjectCount() != before + 1)
            return nullptr;
        SketchObject* point = Last();
        SketchScope scope(doc->CurrentPage());
        EXPECT_EQ(point->kind, kKindPointOnPath);
        EXPECT_EQ(ObjParent(point, 0), on);
        return point;
    }

    SketchObject* system = nullptr;
    SketchObject* plot = nullptr;
};

TEST_F(Graphing, AFunctionFromTheCalculatorsKeypadAndItsDerivativeArePlotted)
{
    SketchObject* f = SquareMinusTwo();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Shown(f), "f(x) = (x^2)-2");
    // Its text is drawn inside its box and fills it, so that a click on any
    // part of the text meets the function.
    ClickEmpty();
    const QRect box = BoxOf(f);
    const QRect ink = InkIn(box.adjusted(-20, 0, 30, 0));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(box.contains(ink)) << ink.left() << ".." << ink.right() << " in " << box.left() << ".." << box.right();
    EXPECT_GE(ink.width(), box.width() * 3 / 4) << ink.width() << " of " << box.width();
    plot = PlotByText(f, QPoint(ink.right() - 2, ink.center().y()));
    ASSERT_NE(plot, nullptr);
    Shot("function_plotted");

    // Its derivative, plotted beside it.
    SelectByClicks({TextOf(f)});
    ASSERT_TRUE(SelIsSelected(f));
    const int withPlot = ObjectCount();
    EXPECT_TRUE(Choose(CMD_DERIVATIVE));
    ASSERT_EQ(ObjectCount(), withPlot + 1);
    SketchObject* derivative = Last();
    EXPECT_EQ(derivative->kind, kKindExactDerivative);
    EXPECT_EQ(Shown(derivative).substr(0, 8), "g(x) = 2") << Shown(derivative);
    EXPECT_EQ(Shown(derivative).find("0.005"), std::string::npos) << Shown(derivative);
    SketchObject* slope = PlotByText(derivative, TextOf(derivative));
    ASSERT_NE(slope, nullptr);
    EXPECT_NE(slope, plot);
    Shot("derivative_plotted");
}

// Edit > Properties on the plot: the Plot page shows the function's variable
// between the two ends of the domain, each with its sign "less or equal".
TEST_F(Graphing, ThePlotPageShowsTheVariableBetweenTheDomainsEnds)
{
    ASSERT_NE(PlotSquareMinusTwo(), nullptr);
    SelectByClicks({GraphPoint(1, -1)});
    ASSERT_TRUE(SelIsSelected(plot));
    bool seen = false;
    AnswerDialog(
        [&](QWidget* shown) {
            auto* sheet = dynamic_cast<CPropDlg*>(shown);
            ASSERT_NE(sheet, nullptr);
            VRKPropPage* page = sheet->PageOfPane(kPanePlot);
            ASSERT_NE(page, nullptr);
            sheet->SetActivePage(sheet->Tabs()->indexOf(page));
            QApplication::processEvents();
            auto* variable = dynamic_cast<CValueButton*>(FindControlById(page, 1285));
            QWidget* start = FindControlById(page, 1126);
            QWidget* end = FindControlById(page, 1127);
            ASSERT_TRUE(variable && start && end);
            ASSERT_NE(variable->Value(), nullptr);
            std::string caption(LayNodeToTemplate(variable->Value(), nullptr, nullptr), '\0');
            LayNodeToTemplate(variable->Value(), caption.data(), nullptr);
            EXPECT_EQ(caption, "<H<!A3><T2x  ><T1xx><T2x  ><!A3>>");
            const auto left = [page](const QWidget* w) { return w->mapTo(page, QPoint(0, 0)).x(); };
            EXPECT_LT(left(start), left(variable));
            EXPECT_LT(left(variable), left(end));
            // The button draws its caption: dark ink on its face.
            const QImage face = variable->grab().toImage();
            int ink = 0;
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    ink += qGray(face.pixel(x, y)) < 96;
            EXPECT_GT(ink, 10);
            ScreenshotPages(sheet, "scenario_plot_page");
            seen = true;
            sheet->reject();
        },
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* sheet = dynamic_cast<CPropDlg*>(w); sheet && sheet->isVisible())
                    return static_cast<QWidget*>(sheet);
            return static_cast<QWidget*>(nullptr);
        });
    ASSERT_TRUE(Choose(CMD_PROPERTIES));
    EXPECT_TRUE(seen);
}

// The point tool puts a point on the plot, and its coordinates read (x, x^2 - 2).
TEST_F(Graphing, APointOnThePlotShowsItsCoordinates)
{
    ASSERT_NE(PlotSquareMinusTwo(), nullptr);
    SketchObject* point = PointOn(plot, GraphPoint(-1, -1));
    ASSERT_NE(point, nullptr);
    const auto [x, y] = GraphOf(point);
    EXPECT_NEAR(x, -1, 0.05);
    EXPECT_NEAR(y, x * x - 2, 1e-6);

    SelectByClicks({GraphPoint(x, y)});
    ASSERT_TRUE(SelIsSelected(point));
    const int before = ObjectCount();
    ASSERT_TRUE(Choose(CMD_MEASURE_COORDINATES));
    ASSERT_EQ(ObjectCount(), before + 1);
    SketchObject* coordinates = Last();
    EXPECT_EQ(coordinates->kind, kKindCoordinates);
    const std::vector<double> shown = NumbersIn(Shown(coordinates));
    ASSERT_EQ(shown.size(), 2u) << Shown(coordinates);
    // Shown to two decimals.
    EXPECT_NEAR(shown[0], x, 0.006) << Shown(coordinates);
    EXPECT_NEAR(shown[1], x * x - 2, 0.006) << Shown(coordinates);
    Shot("point_on_plot");
}

// A table of the point's abscissa takes a row at each double click; its last
// row follows the value while the rows above keep theirs.
TEST_F(Graphing, ATableOfAMeasuredValueGrowsByDoubleClicks)
{
    ASSERT_NE(PlotSquareMinusTwo(), nullptr);
    SketchObject* point = PointOn(plot, GraphPoint(-1, -1));
    ASSERT_NE(point, nullptr);
    SelectByClicks({GraphPoint(-1, -1)});
    ASSERT_TRUE(Choose(CMD_MEASURE_ABSCISSA));
    SketchObject* abscissa = Last();
    ASSERT_TRUE(KindIsA(abscissa->kind, kKindMeasurement));

    SelectByClicks({TextOf(abscissa)});
    ASSERT_TRUE(SelIsSelected(abscissa));
    ASSERT_TRUE(Choose(CMD_TABULATE));
    SketchObject* table = Last();
    ASSERT_EQ(table->objClass, kClassDataTable);
    const int32_t rows = TableData(table)->rows;
    Shot("table_made");

    ChooseArrow();
    DoubleClickAt(TextOf(table));
    EXPECT_EQ(TableData(table)->rows, rows + 1);
    DoubleClickAt(TextOf(table));
    ASSERT_EQ(TableData(table)->rows, rows + 2);
    // The point dragged along the plot to x = 1.
    DragIn(GraphPoint(-1, -1), GraphPoint(1, -1));
    EXPECT_NEAR(GraphOf(point).first, 1, 0.05);
    const auto cell = [&](int32_t fromLast) {
        const std::vector<double> shown = NumbersIn(Shown(TableCellAt(table, TableData(table)->rows - fromLast, 1)->node));
        return shown.size() == 1 ? shown[0] : NAN;
    };
    EXPECT_NEAR(cell(1), 1, 0.05);
    EXPECT_NEAR(cell(2), -1, 0.05);
    Shot("table_grown");

    // Shift and a double click take the last kept row away; the live row stays.
    DoubleClickAt(TextOf(table), Qt::ShiftModifier);
    EXPECT_EQ(TableData(table)->rows, rows + 1);
    EXPECT_NEAR(cell(1), 1, 0.05);
}

// A point driven along the segment moves the midpoint of its segment to a
// fixed point; the locus of the midpoint is the path it sweeps.
TEST_F(Graphing, TheLocusOfAPointDrivenAlongASegment)
{
    SketchObject* segment = NewestOfClass(kClassStraight);
    ASSERT_NE(segment, nullptr);
    SketchObject* driver = PointOn(segment, QPoint(70, 50));
    ASSERT_NE(driver, nullptr);
    Click(kIdStraightGroup);
    DragIn(QPoint(70, 50), QPoint(110, 130));
    ChooseArrow();
    SketchObject* spoke = NewestOfClass(kClassStraight);
    ASSERT_NE(spoke, segment);
    {
        SketchScope scope(doc->CurrentPage());
        EXPECT_EQ(ObjParent(spoke, 0), driver);
    }

    SelectByClicks({QPoint(80, 70)});
    ASSERT_TRUE(SelIsSelected(spoke));
    ASSERT_TRUE(Choose(CMD_MIDPOINT));
    SketchObject* middle = Last();
    ASSERT_EQ(middle->kind, kKindMidpoint);

    SelectByClicks({QPoint(70, 50), QPoint(90, 90)});
    ASSERT_TRUE(SelIsSelected(driver));
    ASSERT_TRUE(SelIsSelected(middle));
    const int before = ObjectCount();
    ASSERT_TRUE(Choose(CMD_LOCUS));
    ASSERT_EQ(ObjectCount(), before + 1);
    SketchObject* locus = Last();
    EXPECT_EQ(locus->objClass, kClassCurve);
    EXPECT_EQ(locus->kind, kKindLocus);
    EXPECT_TRUE(locus->defined);
    // Halfway between the segment at y 50 and the fixed end at y 130, from
    // x (40 + 110) / 2 to (160 + 110) / 2.
    const int32_t count = CurveSampleCount(locus);
    ASSERT_GT(count, 10);
    for (int32_t i = 0; i < count; ++i) {
        const CurveSample* s = CurvePointSample(locus, i);
        ASSERT_NE(s, nullptr);
        if (s->state == 0)
            continue;
        EXPECT_NEAR(s->y, 90, 1) << i;
        EXPECT_GE(s->x, 74) << i;
        EXPECT_LE(s->x, 136) << i;
    }
    Shot("locus");
}

using Drawing = ScenarioTest;

// A click on a path, or where the path being drawn crosses another one, makes
// a point on it.
TEST_F(Drawing, ClicksOnPathsMakePointsOnThem)
{
    Click(kIdToolCompass);
    DragIn(QPoint(120, 100), QPoint(160, 100));
    SketchObject* first = NewestOfClass(kClassCircle);
    ASSERT_NE(first, nullptr);
    // The next circle starts on empty paper and ends on the first one, where
    // the circle being drawn crosses it.
    ClickAt(QPoint(kViewWidth - 4, kViewHeight - 4));
    ClickAt(QPoint(120, 60));
    SketchObject* second = NewestOfClass(kClassCircle);
    ASSERT_NE(second, first);
    Shot("compass_twice");

    // The point tool on the segment.
    Click(kIdToolPoint);
    ClickAt(QPoint(100, 50));
    ChooseArrow();
    SketchObject* onSegment = Last();
    ASSERT_EQ(onSegment->kind, kKindPointOnPath);
    SketchScope scope(doc->CurrentPage());
    EXPECT_NEAR(PointPosition(onSegment).x, 100, 0.5);
    EXPECT_NEAR(PointPosition(onSegment).y, 50, 0.5);
}

}  // namespace
