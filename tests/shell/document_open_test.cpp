// Opening documents as a user meets it: the text a newer writer left for the
// file, the action buttons a document was saved with selected, and link
// buttons that open another document beside the one they are in, or one
// beside the program.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "core/interaction/buttons.h"
#include "core/interaction/property_panes.h"
#include "core/model/document.h"
#include "core/model/selection.h"
#include "doc_builder.h"
#include "platform/colors.h"
#include "shell/child_frame.h"
#include "scenario_fixture_b.h"
#include "shell/prop_dlg.h"
#include "shell/prop_pages.h"

namespace {

// What the message boxes showed, with the number of document windows open
// at the time.
struct SeenBox {
    std::string text;
    qsizetype windows;
};
std::vector<SeenBox> gSeen;

QMessageBox::StandardButton RecordWithWindows(const ShellMessage& message)
{
    gSeen.push_back({message.text.toStdString(), TheApp().m_pMainWnd->Children().size()});
    return QMessageBox::Ok;
}

// The page section's version record, after the header and its record head.
constexpr qsizetype kPageWriterLevel = 4 + 8 + 28 + 10;
constexpr qsizetype kPageMinimumLevel = kPageWriterLevel + 2;

// The two-point document as a newer writer would have written it.
bool WriteNewerDocument(const QString& file, uint16_t writerLevel, uint16_t minimumLevel)
{
    if (!ShellWriteTwoPointDocument(file))
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    bytes[kPageWriterLevel] = static_cast<char>(writerLevel);
    bytes[kPageMinimumLevel] = static_cast<char>(minimumLevel);
    f.seek(0);
    return f.write(bytes) == bytes.size();
}

class DocumentOpenTest : public ScenarioTest {
public:
    void SetUp() override
    {
        ScenarioTest::SetUp();
        gSeen.clear();
        previousHook = TheApp().SetMessageBoxHook(RecordWithWindows);
    }
    void TearDown() override
    {
        TheApp().SetMessageBoxHook(previousHook);
        ScenarioTest::TearDown();
    }

    CVellumoxDoc* FindOpen(const QString& file) const
    {
        for (CChildFrame* child : frame->Children())
            if (child->m_pDocument->GetPathName() == QFileInfo(file).absoluteFilePath())
                return child->m_pDocument;
        return nullptr;
    }

    MessageBoxHook previousHook = nullptr;
};

TEST_F(DocumentOpenTest, ANewerWritersTextIsShownOnceTheDocumentIsShown)
{
    const QString file = ShellTempPath("newer.vrk");
    ASSERT_TRUE(WriteNewerDocument(file, 5, 4));
    const qsizetype before = frame->Children().size();
    CVellumoxDoc* opened = Open(file);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetTitle(), "newer copy") << "a newer page opens as a copy";
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].text, "This document was created with a newer version of Planimond. Some information may be "
                             "lost. The document will open as a copy.");
    EXPECT_EQ(gSeen[0].windows, before + 1) << "after its window came";
}

// A newer writer's text for a file this program must not read takes the
// place of the failure's own alert.
TEST_F(DocumentOpenTest, ARefusedDocumentShowsItsWritersTextInsteadOfTheAlert)
{
    const QString file = ShellTempPath("too_new.vrk");
    ASSERT_TRUE(WriteNewerDocument(file, 5, 5));
    const qsizetype before = frame->Children().size();
    EXPECT_EQ(Open(file), nullptr);
    EXPECT_EQ(frame->Children().size(), before);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].text, "That document was created with a newer version of Planimond and cannot be opened.");
}

// Each page's own colours choose the view's highlight: as the document opens,
// and again when the page tab shows a page of a dark background.
TEST_F(DocumentOpenTest, TheViewsHighlightFollowsThePagesColours)
{
    Document* built = nullptr;
    ASSERT_EQ(NewDocument(&built, nullptr), kStatusOk);
    const auto fill = [](Sketch*) { BuilderPoint(40, 50); };
    Sketch* light = BuilderPage(built, fill);
    Sketch* dark = BuilderPage(built, fill);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(dark, nullptr);
    light->prefs.colors[6] = ColorRgb(255, 255, 0);
    dark->prefs.colors[7] = ColorRgb(10, 10, 40);
    dark->prefs.colors[6] = ColorRgb(0, 0, 255);
    const HighlightChoice onLight = ColorChooseHighlight(static_cast<ColorRef>(light->prefs.colors[7]) & 0xFFFFFF,
                                                         static_cast<ColorRef>(light->prefs.colors[6]) & 0xFFFFFF);
    const HighlightChoice onDark = ColorChooseHighlight(static_cast<ColorRef>(dark->prefs.colors[7]) & 0xFFFFFF,
                                                        static_cast<ColorRef>(dark->prefs.colors[6]) & 0xFFFFFF);
    ASSERT_NE(onLight.highlight, onDark.highlight);
    const QString file = ShellTempPath("two_backgrounds.vrk");
    ASSERT_EQ(DocFileSave(QFile::encodeName(file).constData(), built, false), kStatusOk);
    FreeDocument(built);

    doc = Open(file);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->m_views.empty());
    const GraphicsPort& port = doc->m_views.front()->m_port;
    EXPECT_EQ(port.highlightColor, onLight.highlight);
    EXPECT_EQ(port.contrastColor, onLight.contrast);
    frame->ActiveChild()->m_pTabs->setCurrentIndex(1);
    EXPECT_EQ(port.highlightColor, onDark.highlight);
    EXPECT_EQ(port.contrastColor, onDark.contrast);
}

// A document saved with a hide button selected: the button is performed as
// the document opens, so the segment it hides is hidden.
TEST_F(DocumentOpenTest, TheSelectedButtonsArePerformedWhenTheDocumentOpens)
{
    Document* built = nullptr;
    ASSERT_EQ(NewDocument(&built, nullptr), kStatusOk);
    BuilderPage(built, [](Sketch*) {
        SketchObject* a = BuilderPoint(40, 50);
        SketchObject* b = BuilderPoint(160, 50);
        SketchObject* segment = BuilderMake(kBuilderRowSegment, {a, b});
        ListHandle targets = 0;
        ListAppend(&targets, segment->handle);
        SketchObject* hide = ButtonCreate(kButtonHide, targets, 1, false, false);
        ASSERT_NE(hide, nullptr);
        ButtonData(hide)->options = 0;  // no fading: the segment goes at once
        SelClear();
        SelAdd(hide);
    });
    const QString file = ShellTempPath("opens_hiding.vrk");
    ASSERT_EQ(DocFileSave(QFile::encodeName(file).constData(), built, false), kStatusOk);
    FreeDocument(built);

    doc = Open(file);
    ASSERT_NE(doc, nullptr);
    SketchObject* segment = Object(doc, 2);
    ASSERT_EQ(segment->objClass, kClassStraight);
    EXPECT_NE(segment->visibility, 0) << "hidden by the selected button";
    Shot("opened_with_button");
}

// A link button made from the Edit menu in a saved lesson, its address typed
// into the Properties sheet's Link page, then pressed.
class LinkButtonTest : public DocumentOpenTest {
public:
    void SetUp() override
    {
        DocumentOpenTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(ShellTempPath("lessons")));
        lesson = ShellTempPath("lessons/First.vrk");
        ASSERT_TRUE(ShellWriteTwoPointDocument(lesson));
        doc = Open(lesson);
        ASSERT_NE(doc, nullptr);
    }

    // Makes the button with the address and presses it; the windows' count
    // afterwards.
    qsizetype MakeAndPress(const char* address)
    {
        ClickEmpty();
        AnswerDialog(
            [address](QWidget* shown) {
                auto* sheet = dynamic_cast<CPropDlg*>(shown);
                ASSERT_NE(sheet, nullptr);
                VRKPropPage* page = sheet->PageOfPane(kPaneLink);
                ASSERT_NE(page, nullptr);
                auto* edit = dynamic_cast<QLineEdit*>(FindControlById(page, 1153));
                ASSERT_NE(edit, nullptr);
                edit->setFocus();
                edit->selectAll();  // the page offers a web address to start from
                QTest::keyClicks(edit, address);
                QTest::mouseClick(sheet->Button(kIdOk), Qt::LeftButton);
            },
            [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* sheet = dynamic_cast<CPropDlg*>(w); sheet && sheet->isVisible())
                        return static_cast<QWidget*>(sheet);
                return static_cast<QWidget*>(nullptr);
            });
        EXPECT_TRUE(Choose(CMD_BUTTON_LINK));
        SketchObject* link = NewestOfClass(kClassButton);
        EXPECT_NE(link, nullptr);
        if (!link)
            return 0;
        EXPECT_EQ(ButtonData(link)->kind, kButtonLinkUrl);
        EXPECT_STREQ(ButtonData(link)->linkText, address);
        ClickEmpty();
        const ButtonClassData* d = ButtonData(link);
        ClickAt(ClientOf({link->bounds.left + (d->face[0] + d->face[2]) / 2.0,
                          link->bounds.top + (d->face[1] + d->face[3]) / 2.0}));
        QCoreApplication::processEvents();
        return frame->Children().size();
    }

    QString lesson;
};

TEST_F(LinkButtonTest, ALinkToADocumentBesideTheLessonOpensItInAWindowOfItsOwn)
{
    const QString next = ShellTempPath("lessons/Next Lesson.vrk");
    ASSERT_TRUE(ShellWriteTwoPointDocument(next, 2));
    const qsizetype before = frame->Children().size();
    EXPECT_EQ(MakeAndPress("planidoc://Next Lesson.vrk"), before + 1);
    CVellumoxDoc* opened = FindOpen(next);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(frame->ActiveDocument(), opened);
    EXPECT_EQ(DocPageCount(opened->m_document), 2);
    EXPECT_TRUE(gSeen.empty()) << gSeen.front().text;
    Shot("link_opened_beside");
}

TEST_F(LinkButtonTest, ALinkToADocumentBesideTheProgramOpensIt)
{
    const QString sample = QCoreApplication::applicationDirPath() + "/link_sample.vrk";
    ASSERT_TRUE(ShellWriteTwoPointDocument(sample));
    const qsizetype before = frame->Children().size();
    EXPECT_EQ(MakeAndPress("planiapp://link_sample.vrk"), before + 1);
    EXPECT_NE(FindOpen(sample), nullptr);
    EXPECT_TRUE(gSeen.empty()) << gSeen.front().text;
    QFile::remove(sample);
}

// The lesson's neighbour is missing: nothing opens and the user is told.
TEST_F(LinkButtonTest, ALinkToAMissingDocumentSaysItCannotBeOpened)
{
    const qsizetype before = frame->Children().size();
    EXPECT_EQ(MakeAndPress("planidoc://Missing.vrk"), before);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].text, "That URL cannot be opened in a browser.");
}

// A document never saved has no folder for its neighbours.
TEST_F(LinkButtonTest, ALinkBesideADocumentNeverSavedAsksToSaveItFirst)
{
    ASSERT_TRUE(Choose(CMD_NEW_SKETCH));
    doc = frame->ActiveDocument();
    View(doc)->resize(kViewWidth, kViewHeight);
    const qsizetype before = frame->Children().size();
    EXPECT_EQ(MakeAndPress("planidoc://Next.vrk"), before);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].text, "A planidoc:// URL cannot be opened until after the document has been saved to "
                             "establish a base location.");
}

}  // namespace
