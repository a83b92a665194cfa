// A document's window as a user works in it: the mouse's place rounded to
// sketch pixels, the title naming the page, the name Save As proposes, and
// the scroll bars following an animation that leaves the page.
#include "scenario_fixture_b.h"

#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "core/geometry/point.h"
#include "core/interaction/motion.h"
#include "core/model/constructions.h"
#include "core/model/selection.h"
#include "doc_builder.h"

namespace {

class DocumentWindowTest : public ScenarioTest {
public:
    // One turn of the event loop that waits, as the running program takes
    // between a user's actions: the idle driver runs its steps.
    static void IdleTurn()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
    void MouseAt(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) const
    {
        QWidget* w = TheView();
        QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
};

// A drag that ends left of and above the view, on half pixels: the point
// lands where floor(v + 0.5) puts the mouse, halves going up also below 0.
TEST_F(DocumentWindowTest, TheMouseRoundsHalfPixelsUpAlsoBelowZero)
{
    const RealPoint from = PositionOf(doc, 0);
    ASSERT_EQ(from.x, 40);
    ASSERT_EQ(from.y, 50);
    const QPointF start = QPointF(ClientOf(from));
    Advance(1000);
    MouseAt(QEvent::MouseMove, start, Qt::NoButton);
    MouseAt(QEvent::MouseButtonPress, start, Qt::LeftButton);
    const QPointF end = start + QPointF(-42.5, -50.5);
    MouseAt(QEvent::MouseMove, (start + end) / 2, Qt::LeftButton);
    MouseAt(QEvent::MouseMove, end, Qt::LeftButton);
    MouseAt(QEvent::MouseButtonRelease, end, Qt::NoButton);
    const RealPoint to = PositionOf(doc, 0);
    EXPECT_EQ(to.x, -2);
    EXPECT_EQ(to.y, 0);
    Shot("half_pixel_drag");
}

// The second, unnamed page of a two-page document: the window's title names
// it after a click on its tab, and keeps naming it after an edit there.
TEST_F(DocumentWindowTest, TheTitleNamesThePageAfterATabClickAndAfterAnEdit)
{
    const QString file = ShellTempPath("Doc.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(file, 2));
    doc = Open(file);
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = frame->ActiveChild();
    ASSERT_EQ(child->m_pDocument, doc);
    child->parentWidget()->resize(500, 360);
    QApplication::processEvents();
    EXPECT_EQ(child->windowTitle().toStdString(), "Doc.vrk - 1[*]");
    QTabBar* tabs = child->m_pTabs;
    ASSERT_FALSE(tabs->isHidden());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(CurrentPageIndex(doc->m_document), 1);
    EXPECT_EQ(child->windowTitle().toStdString(), "Doc.vrk - 2[*]");
    EXPECT_EQ(child->parentWidget()->windowTitle().toStdString(), "Doc.vrk - 2[*]");

    DragIn(ClientOf({40, 50}), ClientOf({70, 90}));
    ASSERT_TRUE(child->isWindowModified());
    EXPECT_EQ(child->windowTitle().toStdString(), "Doc.vrk - 2[*]");
    Shot("title_second_page");
}

// The name in the Save As dialog's field for the front document; empty when
// no save dialog came.
QString ProposedBySaveAs(const DocumentWindowTest& test)
{
    QString proposed;
    const bool shown = test.ChooseWithDialog(CMD_SAVE_AS, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        QLineEdit* field = ActiveFileNameField(dialog);
        ASSERT_NE(field, nullptr);
        proposed = field->text();
        dialog->grab().save("screens/save_as_proposal.png");
        dialog->reject();
    });
    EXPECT_TRUE(shown);
    return proposed;
}

// A document never saved: Save As proposes its title cut before the first
// space (or # % ; / \) with the document extension.
TEST_F(DocumentWindowTest, SaveAsProposesTheTitleCutBeforeItsFirstSpace)
{
    ASSERT_TRUE(Choose(CMD_NEW_SKETCH));
    ASSERT_TRUE(frame->ActiveDocument()->GetTitle().startsWith("Untitled "));
    EXPECT_EQ(ProposedBySaveAs(*this).toStdString(), "Untitled.vrk");

    CVellumoxDoc* copy = Open(path);  // open already: a copy without a file
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetTitle(), "two_points copy");
    ASSERT_EQ(frame->ActiveDocument(), copy);
    EXPECT_EQ(ProposedBySaveAs(*this).toStdString(), "two_points.vrk");
}

// Off the page, far right of the view: a point P on a segment and its image
// P' translated by a vector of 1000 pixels to the right. P starts at the
// segment's left end, so that P' is the rightmost object; P is selected.
bool WriteOffPageAnimation(const QString& file)
{
    Document* built = nullptr;
    if (NewDocument(&built, nullptr) != kStatusOk)
        return false;
    bool made = false;
    BuilderPage(built, [&made](Sketch*) {
        SketchObject* a = BuilderPoint(40, 50);
        SketchObject* b = BuilderPoint(160, 50);
        BuilderMake(kBuilderRowSegment, {a, b});
        SketchObject* c = BuilderPoint(1000, 300);
        SketchObject* d = BuilderPoint(1100, 300);
        SketchObject* cd = BuilderMake(kBuilderRowSegment, {c, d});
        SketchObject* p = cd ? BuilderMake(kRowPointOnPath, {cd}) : nullptr;
        if (!p)
            return;
        PointSetPosition(p, 1000, 300, 1, nullptr, false);
        SketchObject* tail = BuilderPoint(1000, 400);
        SketchObject* head = BuilderPoint(2000, 400);
        made = BuilderMake(kRowTranslateByVector, {p, tail, head}) != nullptr;
        SelClear();
        SelAdd(p);
    });
    const bool saved = made && DocFileSave(QFile::encodeName(file).constData(), built, false) == kStatusOk;
    FreeDocument(built);
    return saved;
}

// The animation moves P' right of where the page's objects reached when the
// view last followed them. The window is minimized, so no drawing of the view
// takes the new extent in: the idle steps see the motion go on undrawn and
// have the scroll range grow to take P' in.
TEST_F(DocumentWindowTest, TheScrollRangeFollowsAnAnimationThatLeavesThePage)
{
    const QString file = ShellTempPath("off_page_motion.vrk");
    ASSERT_TRUE(WriteOffPageAnimation(file));
    doc = Open(file);
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = frame->ActiveChild();
    ASSERT_EQ(child->m_pDocument, doc);
    QApplication::processEvents();
    QScrollBar* range = child->m_splitter->HorzBar(0);
    const int before = range->maximum();
    const int32_t reachedBefore = doc->CurrentPage()->pageRect.right;
    ASSERT_GE(reachedBefore, 2000);
    ASSERT_LT(reachedBefore, 2010);

    // Nothing of the view is to be drawn while the animation runs.
    child->parentWidget()->showMinimized();
    IdleTurn();
    ASSERT_EQ(frame->ActiveDocument(), doc);
    ASSERT_TRUE(Choose(CMD_ANIMATE));
    for (int i = 0; i < 4000 && range->maximum() <= before + 40; ++i) {
        Advance(16);
        IdleTurn();
    }
    EXPECT_GT(range->maximum(), before + 40) << "the range followed P' to the right";
    EXPECT_GT(doc->CurrentPage()->pageRect.right, reachedBefore + 40);
    {
        SketchScope scope(doc->CurrentPage());
        MotionStopAll(0);
    }
    child->parentWidget()->showNormal();
    Shot("off_page_motion");
}

}  // namespace
