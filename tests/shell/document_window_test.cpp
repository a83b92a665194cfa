// A document's window as a user works in it: the mouse's place rounded to
// sketch pixels, the title naming the page, the name Save As proposes, and
// the scroll bars following an animation that leaves the page.
#include "scenario_fixture_b.h"

#include <QFileDialog>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "core/geometry/point.h"

namespace {

class DocumentWindowTest : public ScenarioTest {
public:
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
    const bool shown = test.ChooseWithDialog(CMD_SAVE_AS, [&](QWidget* shown) {
        auto* dialog = qobject_cast<QFileDialog*>(shown);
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

}  // namespace
