// The print preview of a sketch two pages wide, opened through the Print
// Preview command: its pages, its zoom and the limits it beeps at, its scale
// field, Fit To Page and Close. What the bar changes is checked in the
// sketch's print settings.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QtTest/QTest>

#include "platform/qt/host_services.h"
#include "print_fixture.h"
#include "shell/print_preview.h"
#include "shell/printing.h"
#include "shell_fixture.h"

namespace {

// Counts the beeps of the current test. It sits at file scope because the beep hook is a plain
// function that carries no state of its own, so SetUp, and each case that counts from nothing, has
// to put it back to 0.
int gBeeps = 0;

void CountBeep()
{
    ++gBeeps;
}

// Each test starts with the wide document open and the preview's beep going to CountBeep. The
// preview itself is opened by the test, and TearDown removes one that a failed test left on
// screen.
class PreviewTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        gBeeps = 0;
        // The earlier hook is kept before the first assertion can end SetUp, so TearDown has it to
        // restore even when the document fails to open.
        previousBeep = PreviewSetBeepHook(CountBeep);
        // The page counts expected below depend on the paper: A4 upright with no margins cuts the
        // 1160 pixel segment into two pages at 100%.
        PrintPrinter().setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        const QString file = ShellTempPath("wide_preview.vrk");
        ASSERT_TRUE(WriteWideDocument(file));
        doc = Open(file);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override
    {
        // With no preview open this deletes null, which does nothing. It comes before the base
        // class's TearDown, while the document and its window are still there.
        delete Preview();
        PreviewSetBeepHook(previousBeep);
        ShellTest::TearDown();
    }
    // Finds the preview among the application's top-level windows, since the menu command hands
    // back no pointer. One that is hidden and waiting for deletion is passed over; null means none
    // is showing.
    static CVrkPreview* Preview()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* preview = dynamic_cast<CVrkPreview*>(widget); preview && preview->isVisible())
                return preview;
        return nullptr;
    }
    CVrkPreview* OpenPreview()
    {
        EXPECT_TRUE(MenuRunCommand(CMD_PRINT_PREVIEW));
        CVrkPreview* preview = Preview();
        if (preview) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(preview));
        }
        return preview;
    }
    // Null when the id belongs to no button. Click passes the result straight on, so its id must
    // name a button of the bar.
    static QAbstractButton* Button(CVrkPreview* preview, int32_t id)
    {
        return qobject_cast<QAbstractButton*>(FindControlById(preview, id));
    }
    static void Click(CVrkPreview* preview, int32_t id) { QTest::mouseClick(Button(preview, id), Qt::LeftButton); }
    static QLineEdit* ScaleField(CVrkPreview* preview)
    {
        return qobject_cast<QLineEdit*>(FindControlById(preview, kPreviewScale));
    }
    // Selecting everything first makes the first key replace the old number. The keys then arrive
    // one at a time, so the preview sees each number on the way: "300" passes through 3 and 30.
    static void TypeScale(CVrkPreview* preview, const char* text)
    {
        QLineEdit* field = ScaleField(preview);
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // The settings stored in the sketch's page, read afresh at each call, so a test sees what the
    // bar has just changed.
    const PrintSettings& SketchSettings() const { return doc->CurrentPage()->printSettings; }

    CVellumoxDoc* doc = nullptr;
    PreviewBeepHook previousBeep = nullptr;
};

TEST_F(PreviewTest, StepsThroughThePagesTheLayoutCuts)
{
    CVrkPreview* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->PageCount(), 2);
    EXPECT_EQ(preview->PagesShown(), 2);
    EXPECT_EQ(ScaleField(preview)->text(), "100");
    SaveScreen(preview, "print_preview_two_pages");
    // Both pages are in view: there is nowhere to go.
    EXPECT_FALSE(Button(preview, kPreviewNextPage)->isEnabled());
    EXPECT_FALSE(Button(preview, kPreviewPrevPage)->isEnabled());

    // At 300% the sketch takes five pages across.
    TypeScale(preview, "300");
    EXPECT_EQ(SketchSettings().scale, 300);
    ASSERT_EQ(preview->PageCount(), 5);
    // Two pages show at once, so the first of them can go no further than 5 - 2 + 1 = 4: three
    // clicks, from 1, 2 and 3.
    for (int32_t page = 1; page < 4; ++page) {
        EXPECT_EQ(preview->CurrentPage(), page);
        Click(preview, kPreviewNextPage);
    }
    EXPECT_EQ(preview->CurrentPage(), 4);  // pages 4 and 5, the last two
    EXPECT_FALSE(Button(preview, kPreviewNextPage)->isEnabled());
    SaveScreen(preview, "print_preview_last_pages");
    Click(preview, kPreviewPrevPage);
    // One click moves by a single page, although two are in view.
    EXPECT_EQ(preview->CurrentPage(), 3);
    EXPECT_EQ(gBeeps, 0);
}

TEST_F(PreviewTest, ZoomsToItsLimitsAndBeepsThere)
{
    CVrkPreview* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    Click(preview, kPreviewZoomOut);
    EXPECT_EQ(preview->ZoomState(), 0);
    EXPECT_EQ(gBeeps, 1);
    // Measured with whole pages showing, to compare with the zoomed width and with the width after
    // zooming back out.
    const int wholeWidth = preview->PageRect(1).width();
    Click(preview, kPreviewZoomIn);
    EXPECT_EQ(preview->ZoomState(), 1);
    EXPECT_EQ(preview->PagesShown(), 1);
    EXPECT_GT(preview->PageRect(1).width(), wholeWidth);
    Click(preview, kPreviewZoomIn);
    EXPECT_EQ(preview->ZoomState(), 2);
    SaveScreen(preview, "print_preview_zoomed");
    Click(preview, kPreviewZoomIn);
    EXPECT_EQ(preview->ZoomState(), 2);
    EXPECT_EQ(gBeeps, 2);
    Click(preview, kPreviewZoomOut);
    Click(preview, kPreviewZoomOut);
    EXPECT_EQ(preview->ZoomState(), 0);
    EXPECT_EQ(preview->PagesShown(), 2);
    EXPECT_EQ(preview->PageRect(1).width(), wholeWidth);
    // Stepping back from 2 to 0 stays within the limits, so the count remains at the two beeps
    // made by pushing past each end.
    EXPECT_EQ(gBeeps, 2);
}

TEST_F(PreviewTest, ThreePressesOnAPageZoomInTwiceAndBackOut)
{
    CVrkPreview* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    const int states[] = {1, 2, 0};
    for (int state : states) {
        // Asked for again at each turn, because zooming changes where page 2 lies and how large it
        // is.
        const QRect page = preview->PageRect(2);
        ASSERT_FALSE(page.isEmpty());
        QTest::mouseClick(preview->PageArea(), Qt::LeftButton, {}, page.center());
        EXPECT_EQ(preview->ZoomState(), state);
        // Zoomed in, the pressed page becomes the current one. Zoomed out, both pages fit again
        // and the first shown is page 1.
        EXPECT_EQ(preview->CurrentPage(), state ? 2 : 1);
    }
    // A press beside the pages changes nothing.
    QTest::mouseClick(preview->PageArea(), Qt::LeftButton, {}, {2, 2});
    EXPECT_EQ(preview->ZoomState(), 0);
}

TEST_F(PreviewTest, TheScaleFieldKeepsToItsLimits)
{
    CVrkPreview* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    // The cases run in order in one preview, each typed over what the last one left. "6000" passes
    // through 600 and must end at 5000, so a number too large is brought down to the limit rather
    // than losing its last digit.
    const struct {
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {
        {"0", "100", 1},
        {"6000", "5000", 1},
        {"50000", "5000", 1},  // the fifth digit goes past the limit
        {"5000", "5000", 0},
        {"1", "1", 0},
        {"250", "250", 0},
    };
    for (const auto& c : cases) {
        gBeeps = 0;
        TypeScale(preview, c.typed);
        EXPECT_EQ(ScaleField(preview)->text(), c.shown) << c.typed;
        EXPECT_EQ(gBeeps, c.beeps) << c.typed;
        EXPECT_EQ(SketchSettings().scale, ScaleField(preview)->text().toDouble()) << c.typed;
        EXPECT_EQ(SketchSettings().fitToPage, 0);
    }
    // An emptied field waits for the new number.
    ScaleField(preview)->selectAll();
    QTest::keyClick(ScaleField(preview), Qt::Key_Backspace);
    // The 250 of the last case is still in force while the field is empty.
    EXPECT_EQ(SketchSettings().scale, 250);
}

TEST_F(PreviewTest, FitToPageFitsTheSketchOnOnePageAndShowsTheScale)
{
    CVrkPreview* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    Click(preview, kPreviewFitToPage);
    EXPECT_EQ(preview->PageCount(), 1);
    EXPECT_EQ(preview->PagesShown(), 1);
    EXPECT_EQ(SketchSettings().fitToPage, 1);
    const int shown = ScaleField(preview)->text().toInt();
    // Only a range is checked: below 100 because the sketch needs two pages at full size.
    EXPECT_GT(shown, 20);
    EXPECT_LT(shown, 100);
    EXPECT_EQ(SketchSettings().scale, shown);
    SaveScreen(preview, "print_preview_fitted");
    // Without plots the large-plots choice does not matter.
    EXPECT_FALSE(FindControlById(preview, kPreviewLargePlots)->isEnabled());
}

TEST_F(PreviewTest, CloseOrEscapeEndsThePreview)
{
    for (const bool escape : {false, true}) {
        // QPointer turns null when the preview is destroyed, which is how the test sees that it
        // has gone.
        QPointer<CVrkPreview> preview = OpenPreview();
        ASSERT_FALSE(preview.isNull());
        if (escape) {
            preview->activateWindow();
            QTest::keyClick(preview, Qt::Key_Escape);
        } else {
            Click(preview, kPreviewClose);
        }
        // A deferred deletion normally waits for the event loop, which is not running here, so it
        // is carried out by hand before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(preview.isNull()) << (escape ? "Escape" : "Close");
        // Does nothing if the preview has gone; otherwise it keeps a leftover one out of the next
        // turn.
        delete preview;
    }
    // The document's window stays.
    EXPECT_NE(View(doc), nullptr);
}

TEST_F(PreviewTest, PrintClosesThePreviewAndPrintsWithWhatItSet)
{
    QPointer<CVrkPreview> preview = OpenPreview();
    ASSERT_FALSE(preview.isNull());
    Click(preview, kPreviewFitToPage);
    const QString pdf = ShellTempPath("from_preview.pdf");
    // Printing goes to a PDF file, whose size later shows that something was printed.
    PrintPrinter().setOutputFormat(QPrinter::PdfFormat);
    PrintPrinter().setOutputFileName(pdf);
    bool asked = false;
    Click(preview, kPreviewPrint);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    // The print dialog comes once the preview has gone.
    QTimer::singleShot(0, [&asked] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->accept();
        }
    });
    // Waiting runs the event loop, in which the dialog opens and the timer accepts it. If the
    // timer finds no modal dialog, asked stays false and the wait runs out.
    QTRY_VERIFY_WITH_TIMEOUT(asked, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0, 5000);
    EXPECT_EQ(View(doc)->m_printSettings.fitToPage, 1);
    // One page instead of the two at 100%: the fit chosen in the preview reached the view's
    // settings.
    EXPECT_EQ(PrintPageCount(doc->CurrentPage(), View(doc)->m_printSettings), 1);
}

TEST_F(PreviewTest, ClosingTheDocumentClosesItsPreview)
{
    QPointer<CVrkPreview> preview = OpenPreview();
    ASSERT_FALSE(preview.isNull());
    // Deleting the parent widget takes the child frame with it, which closes the document's window
    // without going through a menu command.
    for (CChildFrame* child : frame->Children())
        delete child->parentWidget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
}

}  // namespace
