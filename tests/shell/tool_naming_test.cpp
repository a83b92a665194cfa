// Naming a new custom tool: the proposal, a name already in use asked again,
// cancelling, and the shell's text box behind the prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "core/interaction/command_host.h"
#include "core/interaction/script_view.h"
#include "core/interaction/tool_create.h"
#include "core/model/sketch.h"
#include "core/model/tool_list.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/host_services.h"
#include "platform/qt/small_services.h"
#include "shell/value_dialogs.h"
#include "doc_builder.h"
#include "shell_fixture.h"

namespace {

// Shared by the tests and ScriptedPrompt: the prompt appends the text it was opened with here and
// takes its answers from the front of gAnswers.
std::vector<std::string> gProposals;
std::vector<std::string> gAnswers;  // an empty answer cancels

// Takes the place of the shell's text box in gHostShell. On entry text holds the proposed name, on
// return the answer. Once the answers run out it cancels, so a caller that keeps asking comes to
// an end.
bool ScriptedPrompt(const char*, const char*, char* text, int32_t capacity)
{
    gProposals.emplace_back(text);
    const std::string answer = gAnswers.empty() ? std::string() : gAnswers.front();
    if (!gAnswers.empty())
        gAnswers.erase(gAnswers.begin());
    // A cancelled prompt leaves the proposal in text as it was.
    if (answer.empty())
        return false;
    // Cuts an answer that is too long for the buffer and still ends it with a null.
    std::snprintf(text, static_cast<size_t>(capacity), "%s", answer.c_str());
    return true;
}

class ToolNaming : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Saved before it is changed. TearDown restores the whole set of services, and one test
        // uses the copy to get the shell's own prompt back.
        saved = gHostShell;
        gHostShell.promptText = ScriptedPrompt;
        // The vector is global and would otherwise still hold the proposals of an earlier test.
        gProposals.clear();
        list = ToolListCreate(2, nullptr);
        ASSERT_NE(list, nullptr);
        for (const char* name : {"Tool #1", "Tool #2"}) {
            Sketch* tool = SkCreate(0, nullptr);
            ASSERT_NE(tool, nullptr);
            SkSetName(tool, name);
            const ToolEntry entry = {.tool = tool, .tag = 0, .useCount = 0, .flags = 0};
            ASSERT_TRUE(ToolListAdd(&list, &entry, 0));
        }
    }
    void TearDown() override
    {
        ToolListFree(list);
        gHostShell = saved;
        ShellTest::TearDown();
    }

    HostShellServices saved{};
    ToolList* list = nullptr;
};

TEST_F(ToolNaming, TheFirstUnusedNameIsProposedAndANameInUseIsAskedAgain)
{
    // "Tool #1" is in the list, so it brings the alert and a second prompt. That prompt proposes
    // "Tool #3" again, the first number free after 1 and 2, and not the refused answer.
    gAnswers = {"Tool #1", "Squares"};
    char name[32] = {};
    ASSERT_TRUE(NameNewTool(list, name, sizeof name));
    EXPECT_STREQ(name, "Squares");
    EXPECT_EQ(gProposals, (std::vector<std::string>{"Tool #3", "Tool #3"}));
    EXPECT_EQ(ShellBoxes().size(), 1u);  // the name-in-use alert
}

TEST_F(ToolNaming, CancellingNamesNothing)
{
    gAnswers = {};
    char name[32] = {};
    EXPECT_FALSE(NameNewTool(list, name, sizeof name));
    EXPECT_EQ(gProposals, (std::vector<std::string>{"Tool #3"}));
    EXPECT_TRUE(ShellBoxes().empty());
}

TEST_F(ToolNaming, TheShellsTextBoxAnswersWithinTheBuffer)
{
    gHostShell = saved;  // the shell's own prompt
    // The buffer holds 8 bytes, seven characters and the null. "Squares" just fits, while the long
    // name is cut to "A rathe". A rejected box leaves the initial "Tool".
    const struct {
        const char* typed;
        bool accept;
        const char* expected;
    } cases[] = {
        {"Squares", true, "Squares"},
        {"A rather long name", true, "A rathe"},
        {"Ignored", false, "Tool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Queued first, because HostPromptText blocks until the box is accepted or rejected.
        QTimer::singleShot(0, [&] {
            auto* box = dynamic_cast<CNewToolDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            auto* name = qobject_cast<QLineEdit*>(FindControlById(box, kToolNameId));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), "Tool");
            name->setText(c.typed);
            if (c.accept)
                box->accept();
            else
                box->reject();
        });
        char text[8] = "Tool";
        EXPECT_EQ(HostPromptText("New Tool", "Tool Name:", text, sizeof text), c.accept);
        EXPECT_STREQ(text, c.expected);
    }
}

}  // namespace

namespace {

// Picks the item of the popup, once it is open, whose text is given with
// the Return key; none closes it with Escape.
void PickFromPopup(const QString& text)
{
    // Returns at once and must be called before the menu is opened. The timer then ticks every 10
    // ms until a popup is active. It lives on the heap and captures by value because this function
    // has ended by then.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        // Stopped before any key is sent, so that no second tick acts on the same popup. The
        // deletion is deferred because the timer is still emitting its signal.
        timer->stop();
        timer->deleteLater();
        QStringList texts;
        for (QAction* action : popup->actions()) {
            texts << action->text();
            if (!text.isEmpty() && action->text() == text)
                popup->setActiveAction(action);
        }
        EXPECT_TRUE(text.isEmpty() || popup->activeAction()) << texts.join('|').toStdString();
        // If the wanted item is missing, Escape closes the menu after the failure is recorded, so
        // the blocked menu call still returns.
        QTest::keyClick(popup, text.isEmpty() || !popup->activeAction() ? Qt::Key_Escape : Qt::Key_Return);
    });
    timer->start(10);
}

TEST_F(ShellTest, TheCustomToolMenuOffersTheDocumentsToolsAndSelectsTheChosenOne)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(BuilderAddTool(doc->m_document, BuilderTool(2, "Pair & Co")));
    ASSERT_EQ(gFrontDocument, doc->m_document);
    // Starts with no current tool, so that the check after the cancelled menu shows that nothing
    // was selected.
    ToolReleaseCurrent();

    PickFromPopup(QString());
    EXPECT_EQ(TrackCustomToolMenu(10, 10, frame), 0);
    CurrentTool current{};
    EXPECT_FALSE(ToolGetCurrent(&current));

    // The ampersand in the tool's name is doubled in the menu, as Qt reads a single one as a
    // shortcut marker.
    PickFromPopup("Pair && Co");
    EXPECT_NE(TrackCustomToolMenu(10, 10, frame), 0);
    ASSERT_TRUE(ToolGetCurrent(&current));
    EXPECT_EQ(current.index, 0);
    // The chosen tool belongs to this document, so it is released rather than left current for the
    // tests that follow.
    ToolReleaseCurrent();
    ScriptSetTool(nullptr, nullptr);
}

}  // namespace
