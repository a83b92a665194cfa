// A teacher's exchanges with the world outside the sketch, only through what a
// user touches: a triangle drawn with the straightedge saved as a web page
// for the applet, a sketch two pages wide printed into a PDF file through the
// print dialog, a selection copied and read back as a picture and pasted into
// a second document, and a document of the previous generation opened.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>

#include <string>
#include <vector>

#include "../files/old_doc_writer.h"
#include "core/model/selection.h"
#include "platform/qt/clipboard.h"
#include "print_fixture.h"
#include "scenario_fixture_b.h"

namespace {

// The triangle's corners, in the view's client pixels.
constexpr QPoint kA(40, 130);
constexpr QPoint kB(200, 130);
constexpr QPoint kC(120, 30);

QPoint Middle(QPoint p, QPoint q)
{
    return (p + q) / 2;
}

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExchangeScenario : public ScenarioTest {
public:
    // The main window is on the screen, as a user has it.
    void SetUp() override
    {
        ScenarioTest::SetUp();
        frame->show();
        QApplication::processEvents();
    }
    // A new document from the File menu, its view the size of the fixture's.
    void NewDocument()
    {
        ASSERT_TRUE(Choose(CMD_NEW_SKETCH));
        // The new window's activation arrives after the command.
        QApplication::processEvents();
        doc = frame->ActiveDocument();
        ASSERT_NE(doc, nullptr);
        View(doc)->resize(kViewWidth, kViewHeight);
        ASSERT_EQ(ObjectCount(), 0);
    }
    // The triangle ABC with the straightedge, click by click, in a new document.
    void DrawTriangle()
    {
        NewDocument();
        Click(kIdStraightGroup);
        for (auto [from, to] : {std::pair{kA, kB}, {kB, kC}, {kC, kA}}) {
            ClickAt(from);
            ClickAt(to);
        }
        ChooseArrow();
        ASSERT_EQ(ObjectCount(), 6);
    }
    // The file dialog of the command as a user answers it: the type chosen in
    // its type box with the arrow keys (none when type is negative), then the
    // folder and Enter, the name and Enter.
    bool ChooseFile(int32_t code, int type, const QString& file, const char* shot)
    {
        bool answered = false;
        const bool shown = ChooseWithDialog(code, [&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            QLineEdit* field = ActiveFileNameField(dialog);
            ASSERT_NE(field, nullptr);
            if (type >= 0) {
                auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
                ASSERT_NE(types, nullptr);
                types->setFocus();
                for (int i = types->currentIndex(); i < type; ++i)
                    QTest::keyClick(types, Qt::Key_Down);
                ASSERT_EQ(types->currentIndex(), type);
            }
            const QFileInfo info(file);
            for (const QString& typed : {info.path(), info.fileName()}) {
                RetypeField(field, typed);
                // The completion list, when it shows, would take the Enter.
                if (QWidget* completion = QApplication::activePopupWidget())
                    completion->hide();
                if (typed == info.fileName())
                    Screenshot(dialog, shot);
                QTest::keyClick(field, Qt::Key_Return);
            }
            answered = !dialog->isVisible();
            if (!answered)
                dialog->reject();
        });
        return shown && answered;
    }
    std::vector<int32_t> Kinds() const
    {
        std::vector<int32_t> kinds;
        for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
            kinds.push_back(o->kind);
        return kinds;
    }
};

// The construction lines of a web page, without their CR LF.
std::vector<std::string> AppletLines(const std::string& page)
{
    std::vector<std::string> lines;
    const std::string open = "<PARAM NAME=Construction VALUE=\"\r\n";
    size_t at = page.find(open);
    if (at == std::string::npos)
        return lines;
    for (at += open.size(); at < page.size() && page[at] == '{';) {
        const size_t end = page.find("\r\n", at);
        if (end == std::string::npos)
            break;
        lines.push_back(page.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST_F(ExchangeScenario, ATriangleSavedAsAWebPageWritesOneAppletLinePerObject)
{
    DrawTriangle();
    Shot("exchange_triangle");
    const QString title = doc->GetTitle();
    // The web page type from the box, the name without its extension.
    ASSERT_TRUE(ChooseFile(CMD_SAVE_AS, 2, ShellTempPath("triangle"), "scenario_exchange_save_web"));
    const QString page = ShellTempPath("triangle.htm");
    ASSERT_TRUE(QFileInfo::exists(page));
    // Without the applet beside the page there is nothing to preview.
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].caption, "Corvanet");
    EXPECT_EQ(ShellBoxes()[0].text,
              "Be sure to move your HTML document to a folder containing a valid cvn folder before testing it in "
              "your browser.");
    // The document keeps its name and its changes.
    EXPECT_EQ(doc->GetTitle(), title);
    EXPECT_TRUE(doc->IsModified());

    const std::string text = ReadAll(page).toStdString();
    EXPECT_EQ(text.rfind("<!--", 0), 0u);
    EXPECT_NE(text.find("<TITLE>triangle</TITLE>"), std::string::npos);
    const QString applet = QString("<APPLET CODE=\"VRK.class\"  ARCHIVE=\"cvn4.jar\" CODEBASE=\"cvn\" WIDTH=%1 HEIGHT=%2 "
                                   "ALIGN=CENTER><PARAM NAME=MeasureInDegrees VALUE=1><PARAM NAME=DirectedAngles "
                                   "VALUE=0>\r\n<PARAM NAME=BackRed VALUE=255>\r\n")
                               .arg(kViewWidth)
                               .arg(kViewHeight);
    EXPECT_NE(text.find(applet.toStdString()), std::string::npos) << text;
    // Each point at its place in the window, each segment naming its ends'
    // lines in reverse order, in the order they were drawn.
    const auto point = [](int line, QPoint at) {
        return QString("{%1} Point(%2,%3);").arg(line).arg(at.x()).arg(at.y()).toStdString();
    };
    const std::vector<std::string> want = {
        point(1, kA),
        point(2, kB),
        "{3} Segment(2,1)[color(0,0,128)];",
        point(4, kC),
        "{5} Segment(4,2)[color(0,0,128)];",
        "{6} Segment(1,4)[color(0,0,128)];",
    };
    EXPECT_EQ(AppletLines(text), want) << text;
    const std::string end = "\">\r\nSorry, this page requires a Java-compatible web browser.</APPLET>\r\n"
                            "<P ALIGN=CENTER>triangle</P></H4>\r\n</BODY>\r\n</HTML>\r\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);

    // With the applet's folder beside the page the user is offered a preview,
    // which the test declines.
    ASSERT_TRUE(QDir().mkpath(ShellTempPath("cvn")));
    QFile jar(ShellTempPath("cvn/cvn4.jar"));
    ASSERT_TRUE(jar.open(QIODevice::WriteOnly));
    jar.close();
    ShellBoxesClear();
    ASSERT_TRUE(ChooseFile(CMD_SAVE_AS, 2, ShellTempPath("with_applet"), "scenario_exchange_save_web_again"));
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].text.rfind("Your sketch has been successfully converted to Corvanet format.", 0), 0u);
    EXPECT_EQ(AppletLines(ReadAll(ShellTempPath("with_applet.htm")).toStdString()), want);
}

// The number of pages of a PDF file: its page objects, not the page tree.
int PdfPageCount(const QByteArray& pdf)
{
    int count = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        count += at + 11 >= pdf.size() || pdf[at + 11] != 's';
    return count;
}

TEST_F(ExchangeScenario, ASketchTwoPagesWideIsPrintedIntoATwoPagePdf)
{
    const QString wide = ShellTempPath("wide_sketch.vrk");
    ASSERT_TRUE(WriteWideDocument(wide));
    ASSERT_TRUE(ChooseFile(CMD_OPEN, -1, wide, "scenario_exchange_open_wide"));
    doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetTitle(), "wide_sketch.vrk");
    ASSERT_EQ(ObjectCount(), 3);

    // The print dialog prints to a file of the name typed.
    const QString pdf = ShellTempPath("wide_sketch.pdf");
    bool printed = false;
    ASSERT_TRUE(ChooseWithDialog(CMD_PRINT, [&](QWidget* dialog) {
        auto* printers = dialog->findChild<QComboBox*>("printers");
        ASSERT_NE(printers, nullptr);
        const int toFile = printers->findText("Print to File (PDF)");
        ASSERT_GE(toFile, 0);
        printers->setFocus();
        while (printers->currentIndex() < toFile)
            QTest::keyClick(printers, Qt::Key_Down);
        auto* name = dialog->findChild<QLineEdit*>("filename");
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(name->isEnabled());
        RetypeField(name, pdf);
        Screenshot(dialog, "scenario_exchange_print_dialog");
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* print = buttons->button(QDialogButtonBox::Ok);
        ASSERT_NE(print, nullptr);
        QTest::mouseClick(print, Qt::LeftButton);
        printed = !dialog->isVisible();
        if (!printed)
            static_cast<QDialog*>(dialog)->reject();
    }));
    ASSERT_TRUE(printed);
    EXPECT_TRUE(ShellBoxes().empty());
    const QByteArray bytes = ReadAll(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(PdfPageCount(bytes), 2);
    // The first page as a picture, when the PDF renderer is at hand.
    QDir().mkpath("screens");
    QProcess::execute("pdftoppm", {"-r", "48", "-png", "-f", "1", "-l", "1", "-singlefile", pdf,
                                   "screens/scenario_exchange_printed"});
}

TEST_F(ExchangeScenario, ACopiedSelectionIsAPictureAndPastesIntoASecondDocument)
{
    DrawTriangle();
    CVellumoxDoc* first = doc;
    // The base and its two ends.
    SelectByClicks({kA, kB, Middle(kA, kB)});
    std::vector<int32_t> copied;
    {
        SketchScope scope(doc->CurrentPage());
        for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
            if (SelIsSelected(o))
                copied.push_back(o->kind);
    }
    ASSERT_EQ(copied.size(), 3u);
    ASSERT_TRUE(Choose(CMD_COPY));
    Shot("exchange_copied");

    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kMimeScript)) << data->formats().join(',').toStdString();
    ASSERT_TRUE(data->hasFormat(kMimePng)) << data->formats().join(',').toStdString();
    const QImage picture = QImage::fromData(data->data(kMimePng), "PNG");
    ASSERT_FALSE(picture.isNull());
    QDir().mkpath("screens");
    picture.save("screens/scenario_exchange_clipboard.png");
    // The picture spans the base, and the base is drawn across it.
    EXPECT_GE(picture.width(), kB.x() - kA.x());
    EXPECT_LT(picture.height(), kB.x() - kA.x());
    int inked = 0;
    const int row = picture.height() / 2;
    for (int y = row - 3; y <= row + 3; ++y)
        for (int x = 0; x < picture.width(); ++x)
            inked += Pixel(picture, x, y) != 0xFFFFFFu;
    EXPECT_GT(inked, (kB.x() - kA.x()) / 2);

    NewDocument();
    ASSERT_NE(doc, first);
    ASSERT_TRUE(Choose(CMD_PASTE));
    ASSERT_EQ(Kinds(), copied);
    Shot("exchange_pasted");
    SketchScope scope(doc->CurrentPage());
    SketchObject* base = Object(doc, 2);
    ASSERT_EQ(base->objClass, kClassStraight);
    EXPECT_EQ(ObjParent(base, 0), Object(doc, 0));
    EXPECT_EQ(ObjParent(base, 1), Object(doc, 1));
    const RealPoint a = PointPosition(Object(doc, 0));
    const RealPoint b = PointPosition(Object(doc, 1));
    EXPECT_NEAR(b.x - a.x, kB.x() - kA.x(), 0.5);
    EXPECT_NEAR(b.y - a.y, 0, 0.5);
}

TEST_F(ExchangeScenario, APreviousGenerationDocumentOpensWithItsTriangle)
{
    // A triangle of the previous generation: three points, then three
    // segments whose parents are stored by number.
    OldDocWriter w(false);
    OldHeaderFields header;
    header.count = 6;
    w.Header(header);
    const QPoint corners[] = {{60, 120}, {180, 120}, {120, 40}};
    for (QPoint at : corners) {
        w.Record(OldRecordFields{});
        w.PointBlock(at.x(), at.y());
    }
    for (auto [from, to] : {std::pair<uint16_t, uint16_t>{1, 2}, {2, 3}, {3, 1}}) {
        OldRecordFields segment;
        segment.kind = 8;
        segment.oldClass = 2;
        segment.row = 2;
        segment.parentCount = 2;
        w.Record(segment);
        std::vector<uint8_t> straight(30, 0);
        straight[29] = 2;  // the segment form
        w.Raw(straight);
        w.Parents({from, to});
    }
    w.EndRecord();
    w.TrailerEnd();
    const QString file = ShellTempPath("old_triangle.vrk");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(w.Bytes().data()), static_cast<qint64>(w.Bytes().size()));
    }
    ASSERT_TRUE(ChooseFile(CMD_OPEN, -1, file, "scenario_exchange_open_old"));
    doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    // It opens as an untitled copy, and says so.
    ASSERT_EQ(ShellBoxes().size(), 1u);
    EXPECT_EQ(ShellBoxes()[0].caption, "Imported Document");
    EXPECT_EQ(ShellBoxes()[0].text, "This document was created by a previous version of Planimond and will open as a copy.");
    EXPECT_EQ(doc->GetTitle(), "old_triangle copy");
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    EXPECT_TRUE(doc->IsModified());
    View(doc)->resize(kViewWidth, kViewHeight);
    Shot("exchange_old_document");
    ASSERT_EQ(ObjectCount(), 6);
    SketchScope scope(doc->CurrentPage());
    for (int i = 0; i < 3; ++i) {
        SketchObject* corner = Object(doc, i);
        ASSERT_EQ(corner->objClass, kClassPoint) << i;
        EXPECT_DOUBLE_EQ(PointPosition(corner).x, corners[i].x()) << i;
        EXPECT_DOUBLE_EQ(PointPosition(corner).y, corners[i].y()) << i;
    }
    // The old order of parents is reversed.
    for (int i = 0; i < 3; ++i) {
        SketchObject* side = Object(doc, 3 + i);
        ASSERT_EQ(side->objClass, kClassStraight) << i;
        EXPECT_EQ(ObjParent(side, 0), Object(doc, (i + 1) % 3)) << i;
        EXPECT_EQ(ObjParent(side, 1), Object(doc, i)) << i;
    }
}

}  // namespace
