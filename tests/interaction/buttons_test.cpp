/*
 * Presses sketch buttons and checks what follows in their targets, their class data, the current
 * sketch's lists of motions and running buttons, and the fakes for shell, host and editor. A
 * typical test builds points or segments, puts a button over them, sets its options directly in
 * the class data and calls ButtonPerform. Nothing moves by itself: presentations go on when a test
 * advances the fake clock and then calls ButtonTickPresentations, and animations when it calls
 * MotionTick. A running action also reports its end to the presentation that started it, so
 * MotionStopAll can end or continue one without a tick.
 */
#include "core/interaction/buttons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/packed_real.h"
#include "core/files/links.h"
#include "core/model/document.h"
#include "core/interaction/motion.h"
#include "core/interaction/motion_params.h"
#include "core/interaction/property_panes.h"
#include "core/model/dialog_host.h"
#include "core/model/ui_metrics.h"
#include "core/text/labels.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "fake_clock.h"
#include "fake_document_host.h"
#include "fake_editor_platform.h"
#include "fake_host.h"
#include "fake_shell.h"

namespace {

class ButtonTest : public PointFixture {
protected:
    void SetUp() override
    {
        PointFixture::SetUp();
        // The core member was constructed before SetUp, so a failed start is seen here. A fatal
        // failure in SetUp makes gtest skip the test body, which could not work without the core.
        ASSERT_TRUE(core.started);
        ActivateSketch();
        FakeShellReset();
    }

    void TearDown() override
    {
        // Motions are stopped before the base class tears down, so that none is still listed over
        // objects the base may release.
        MotionStopAll(0);
        PointFixture::TearDown();
    }

    // The order of the parents matters for a presentation: it is the order in which a sequence
    // performs its actions. The result may be null when creation fails, so tests that read it
    // check it first or rely on the fixture's plain conditions.
    static SketchObject* Button(int32_t kind, std::initializer_list<const SketchObject*> parents)
    {
        return ButtonCreate(kind, Handles(parents), static_cast<int32_t>(parents.size()), false, false);
    }

    // Copies the label by its reported length instead of looking for a terminating zero. A label
    // without text gives an empty string; the button itself and its detail must exist.
    static std::string Caption(const SketchObject* b)
    {
        int32_t length = 0;
        const char* text = LabelText(b->detail->label, &length);
        return text ? std::string(text, static_cast<size_t>(length)) : std::string();
    }

    // A point on a segment from (0, 0) to (300, 0).
    SketchObject* PointOnSegment()
    {
        SketchObject* s = Straight(kRowSegment, {0, 0}, {300, 0});
        return Make(kRowPointOnPath, {s}, Reals({0.5}));
    }

    // Members are constructed in this order and destroyed in reverse, so the fake host goes away
    // while the core still exists.
    CoreScope core;
    FakeHostScope host;
};

// The kind follows the targets. One button goes full circle here: the first press hides both
// points and turns kind and caption to Show, the second shows them and turns both back.
TEST_F(ButtonTest, AToggleButtonOverHiddenTargetsShowsThemAndTurnsIntoAHideButton)
{
    SketchObject* p = Free(10, 10);
    SketchObject* q = Free(20, 20);
    SketchObject* b = Button(kButtonHide, {p, q});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Caption(b), "Hide Points");
    EXPECT_EQ(ButtonPerform(b), kStatusOk);
    EXPECT_EQ(p->visibility, kVisHiddenByUser);
    EXPECT_EQ(q->visibility, kVisHiddenByUser);
    EXPECT_EQ(ButtonData(b)->kind, kButtonShow) << "its targets are all hidden";
    EXPECT_EQ(Caption(b), "Show Points");
    EXPECT_EQ(ButtonPerform(b), kStatusOk);
    EXPECT_EQ(p->visibility, kVisShown);
    EXPECT_EQ(ButtonData(b)->kind, kButtonHide);
    EXPECT_EQ(Caption(b), "Hide Points");
    // The options are still those ButtonCreate gave; with them the press that shows the points
    // also selects them.
    EXPECT_TRUE(SelIsSelected(p) && SelIsSelected(q)) << "select after showing";
}

// Switching keeps the letter case of the word it replaces, so "hide" becomes "show" and "HIDE"
// becomes "SHOW". Switching back must give exactly the typed text again, also for a caption
// without such a word.
TEST_F(ButtonTest, ACustomCaptionKeepsItsTextAndSwitchesItsLeadingWord)
{
    struct Case {
        const char* typed;
        const char* switched;
    };
    const Case cases[] = {
        {"Hide the answer", "Show the answer"},
        {"hide it", "show it"},
        {"HIDE ALL", "SHOW ALL"},
        {"Reveal", "Reveal"},  // no word to switch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SketchObject* b = Button(kButtonHide, {Free(1, 2)});
        // The typed text has to be in place before the kind is switched, since the test is about
        // user text and not the caption made from the targets.
        ASSERT_EQ(LabelSetUserText(b, c.typed, false), kStatusOk);
        ButtonSetShowKind(b, true);
        EXPECT_EQ(Caption(b), c.switched);
        ButtonSetShowKind(b, false);
        EXPECT_EQ(Caption(b), c.typed);
    }
}

TEST_F(ButtonTest, ASequentialPresentationRunsOneSecondApartAndASecondPressStopsIt)
{
    // The fake clock is installed before the first press, because the pause after the first action
    // is measured from that press.
    FakeClockScope clock;
    SketchObject* targets[3] = {Free(1, 1), Free(2, 2), Free(3, 3)};
    SketchObject* hide[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        hide[i] = Button(kButtonHide, {targets[i]});
        ButtonData(hide[i])->options = 0;
    }
    SketchObject* present = Button(kButtonPresent, {hide[0], hide[1], hide[2]});
    ASSERT_NE(present, nullptr);
    ButtonData(present)->options = kPresentSequential;
    // The time counts in tenths of a second: 10 stands for 1000 ms, so the tick at 999 ms changes
    // nothing and the one at 1000 ms performs the second action.
    ButtonData(present)->time = 10;
    // Gives one number for each target, 1 when it is not shown, so that a whole state compares at
    // once: {1, 1, 0} means the first two are hidden.
    auto hidden = [&] {
        std::vector<int> v;
        for (SketchObject* t : targets)
            v.push_back(t->visibility != kVisShown);
        return v;
    };
    EXPECT_EQ(ButtonPerform(present), kStatusOk);
    EXPECT_TRUE(ButtonIsRunning(present));
    // The first action belongs to the press itself; no time has passed and no tick has run yet.
    EXPECT_EQ(hidden(), (std::vector<int>{1, 0, 0}));
    FakeClockScope::Advance(999);
    ButtonTickPresentations();
    EXPECT_EQ(hidden(), (std::vector<int>{1, 0, 0}));
    // Advances add up: 999 and 1 reach the 1000 ms at which the next action is due.
    FakeClockScope::Advance(1);
    ButtonTickPresentations();
    EXPECT_EQ(hidden(), (std::vector<int>{1, 1, 0}));
    FakeClockScope::Advance(1000);
    ButtonTickPresentations();
    EXPECT_EQ(hidden(), (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(ButtonIsRunning(present)) << "the sequence ended";
    // A finished presentation must also leave the sketch's list of running buttons, not just
    // report that it has stopped.
    EXPECT_EQ(gCurrentSketch->runningButtons, nullptr);

    // The targets are shown again by hand, so the second run starts from the same picture as the
    // first.
    for (SketchObject* t : targets)
        t->visibility = kVisShown;
    EXPECT_EQ(ButtonPerform(present), kStatusOk);
    EXPECT_EQ(hidden(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(ButtonPerform(present), kStatusOk) << "pressed while it waits";
    EXPECT_FALSE(ButtonIsRunning(present));
    // Five times the pause goes by after the stop. The second and third targets stay shown, so the
    // stop has cancelled the waiting actions too.
    FakeClockScope::Advance(5000);
    ButtonTickPresentations();
    EXPECT_EQ(hidden(), (std::vector<int>{1, 0, 0}));
}

TEST_F(ButtonTest, PresentationsRefuseLinksTheyCannotPresent)
{
    SketchObject* url = Button(kButtonLinkUrl, {});
    ASSERT_NE(url, nullptr);
    SketchObject* present = Button(kButtonPresent, {url});
    // The refusal comes back as the status of the press on the presentation. The shell is not
    // reached, and the presentation does not stay listed as running.
    EXPECT_EQ(ButtonPerform(present), kStatusUrlPresented);
    EXPECT_TRUE(gFakeShell.opened.empty());
    EXPECT_FALSE(ButtonIsRunning(present));
}

TEST_F(ButtonTest, APageLinkIsPresentedOnlyLastInASequence)
{
    SketchObject* link = Button(kButtonLinkPage, {});
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(ButtonData(link)->kind, kButtonLinkUrl) << "a document of one page has no page to link to";
    // Creation fell back to a URL link, so the kind is forced here. This lets the ordering rule
    // for page links be tested in a document that has just one page.
    ButtonData(link)->kind = kButtonLinkPage;
    SketchObject* hide = Button(kButtonHide, {Free(1, 1)});
    struct Case {
        const char* name;
        uint16_t options;
        bool linkLast;
        StatusCode status;
    };
    // A simultaneous presentation refuses the page link even when it is the last parent. The third
    // case passes the ordering rule and then fails in the link itself, with the same status as
    // pressing the link alone at the end of the test.
    const Case cases[] = {
        {"simultaneous", 0, true, kStatusLinkNotLast},
        {"sequential, not last", kPresentSequential, false, kStatusLinkNotLast},
        {"sequential, last", kPresentSequential, true, kStatusPageMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SketchObject* present = c.linkLast ? Button(kButtonPresent, {hide, link}) : Button(kButtonPresent, {link, hide});
        ButtonData(present)->options = c.options;
        // Without a pause the sequence goes from the hide button to the link within the same
        // press, so the link's failure is the status that ButtonPerform returns.
        ButtonData(present)->time = 0;
        EXPECT_EQ(ButtonPerform(present), c.status);
        EXPECT_FALSE(ButtonIsRunning(present));
    }
    EXPECT_EQ(ButtonPerform(link), kStatusPageMissing);
}

TEST_F(ButtonTest, URLsOfOtherSchemesAskBeforeOpening)
{
    struct Case {
        const char* url;
        bool answer;
        bool asks;
        StatusCode status;
        bool opened;
    };
    // Web and mail addresses, and one starting with www, open at once: their prepared answer is
    // no, so a question would have cancelled them. The ftp address is tried with both answers. The
    // empty address fails before any question, although the answer would be yes.
    const Case cases[] = {
        {"http://example.org/", false, false, kStatusOk, true},
        {"mailto:someone@example.org", false, false, kStatusOk, true},
        {"www.example.org", false, false, kStatusOk, true},
        {"ftp://example.org/x", false, true, kStatusCancelled, false},
        {"ftp://example.org/x", true, true, kStatusOk, true},
        {"file:///tmp/page.html", false, true, kStatusCancelled, false},  // a local file asks too
        {"", true, false, kStatusUrlNotOpened, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        FakeShellReset();
        // This scope hides nothing of the fixture's own host by name, but holds the answer and the
        // recorded calls of a single case.
        FakeHostScope scope;
        scope.SetAnswer(c.answer);
        SketchObject* b = Button(kButtonLinkUrl, {});
        // The address is kept as a zero-terminated string from the core's allocator, hence one
        // byte more than its length; the empty address takes one byte.
        ButtonData(b)->linkText = static_cast<char*>(MemAlloc(std::strlen(c.url) + 1, 0));
        std::memcpy(ButtonData(b)->linkText, c.url, std::strlen(c.url) + 1);
        EXPECT_EQ(ButtonPerform(b), c.status);
        bool asked = false;
        // Looks for this one question among the recorded calls, so other calls to the host do not
        // count as asking.
        for (const HostCall& call : scope.Calls())
            asked = asked || (call.kind == HostCallKind::kAskYesNo && call.code == kStatusUrlAsk);
        EXPECT_EQ(asked, c.asks);
        EXPECT_EQ(!gFakeShell.opened.empty(), c.opened);
    }
}

// Addresses beside the document resolve in its folder, those beside the
// program in the program's; a document without a file has no folder.
TEST_F(ButtonTest, LinksResolveBesideTheDocumentAndBesideTheProgram)
{
    Document* document = nullptr;
    ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
    // The earlier document is remembered, because the test puts its own in the global while the
    // links are resolved.
    void* const before = gCurrentDocument;
    gCurrentDocument = document;
    struct Case {
        const char* url;
        const char* documentPath;
        StatusCode status;
        const char* opened;  // null: nothing
    };
    // The part after the scheme is joined to a folder: Next.vrk beside /home/t/lessons/First.vrk
    // gives /home/t/lessons/Next.vrk. The scheme matches in capitals too. A program address gives
    // the same result with and without a document path, so only the document scheme depends on
    // one.
    const Case cases[] = {
        {"planidoc://Next.vrk", "/home/t/lessons/First.vrk", kStatusOk, "file:///home/t/lessons/Next.vrk"},
        {"PLANIDOC://sub/Next.vrk", "/home/t/lessons/First.vrk", kStatusOk, "file:///home/t/lessons/sub/Next.vrk"},
        {"planiapp://Samples/Intro.vrk", "/home/t/lessons/First.vrk", kStatusOk, "file:///opt/planimond/Samples/Intro.vrk"},
        {"planiapp://Samples/Intro.vrk", "", kStatusOk, "file:///opt/planimond/Samples/Intro.vrk"},
        {"planidoc://Next.vrk", "", kStatusUrlNoDocumentFolder, nullptr},  // never saved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " in " + c.documentPath);
        FakeShellReset();
        gFakeDocumentHost.documentPath = c.documentPath;
        SketchObject* b = Button(kButtonLinkUrl, {});
        ButtonData(b)->linkText = static_cast<char*>(MemAlloc(std::strlen(c.url) + 1, 0));
        std::memcpy(ButtonData(b)->linkText, c.url, std::strlen(c.url) + 1);
        EXPECT_EQ(ButtonPerform(b), c.status);
        // The count is asserted before the first entry is read, so a link that opened nothing
        // cannot lead to reading an empty list.
        ASSERT_EQ(gFakeShell.opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(gFakeShell.opened[0], c.opened);
        }
    }
    gFakeDocumentHost.documentPath.clear();
    // The global is put back before the document is freed, so it never points to a freed document.
    gCurrentDocument = before;
    FreeDocument(document);
}

TEST_F(ButtonTest, AScrollButtonMovesTheWindowInEightEqualSteps)
{
    // The window starts with its corner at the origin, so the whole way to the point is (800,
    // 600). An eighth of it is (100, 75), and the eighth step puts the point in the window's top
    // left corner.
    gCurrentSketch->window = {0, 0, 400, 300};
    SketchObject* p = Free(800, 600);
    SketchObject* b = Button(kButtonScroll, {p});
    ButtonData(b)->options = 0;
    // Origins recorded earlier would spoil the count of eight.
    gFakeEditor.scrollOrigins.clear();
    EXPECT_EQ(ButtonPerform(b), kStatusOk);
    ASSERT_EQ(gFakeEditor.scrollOrigins.size(), 8u);
    // Steps are compared with multiples of the step, not with each other: the third must be at
    // (300, 225).
    for (int32_t k = 1; k <= 8; ++k) {
        EXPECT_EQ(gFakeEditor.scrollOrigins[static_cast<size_t>(k - 1)].x, 100 * k);
        EXPECT_EQ(gFakeEditor.scrollOrigins[static_cast<size_t>(k - 1)].y, 75 * k);
    }
}

TEST_F(ButtonTest, AnAnimateButtonRunsWithItsRecordsAndASecondPressStopsIt)
{
    SketchObject* p = PointOnSegment();
    SketchObject* b = Button(kButtonAnimate, {p});
    ASSERT_NE(b, nullptr);
    MotionParams r{};
    // Creating the button already gives it a record for its target, with the speed 3.0 and the
    // full range from 0 to 100.
    ASSERT_TRUE(MotionParamsGet(b, 0, &r));
    EXPECT_EQ(MotionParamsSpeed(r), 3.0);
    EXPECT_EQ(DecodePackedReal(r.low), 0.0);
    EXPECT_EQ(DecodePackedReal(r.high), 100.0);
    EXPECT_EQ(ButtonPerform(b), kStatusOk);
    EXPECT_TRUE(ButtonIsRunning(b));
    // The position is read after the press and before the tick, so the difference below comes from
    // one MotionTick.
    const double x = PointPosition(p).x;
    MotionTick();
    EXPECT_NE(PointPosition(p).x, x);
    EXPECT_EQ(ButtonPerform(b), kStatusOk);
    EXPECT_FALSE(ButtonIsRunning(b));
    // The button was the only source of motion, so stopping it must leave the sketch without an
    // active one.
    EXPECT_EQ(gCurrentSketch->motion.state.active, nullptr);
}

TEST_F(ButtonTest, ASimultaneousPresentationRunsWhileItsAnimationRuns)
{
    SketchObject* p = PointOnSegment();
    SketchObject* animate = Button(kButtonAnimate, {p});
    SketchObject* present = Button(kButtonPresent, {animate});
    ButtonData(present)->options = 0;  // last action stops
    EXPECT_EQ(ButtonPerform(present), kStatusOk);
    EXPECT_TRUE(ButtonIsRunning(animate));
    EXPECT_TRUE(ButtonIsRunning(present));
    // The presenter link is how the end of the animation finds its presentation.
    EXPECT_EQ(ButtonData(animate)->presenter, present);
    // Only the motions are stopped here. The animate button ends with them and the presentation
    // ends through it, without a call to ButtonTickPresentations.
    MotionStopAll(0);
    EXPECT_FALSE(ButtonIsRunning(animate));
    EXPECT_FALSE(ButtonIsRunning(present));
}

TEST_F(ButtonTest, ASequenceWaitsForARunningActionBeforeTheNext)
{
    SketchObject* animate = Button(kButtonAnimate, {PointOnSegment()});
    SketchObject* target = Free(9, 9);
    SketchObject* hide = Button(kButtonHide, {target});
    SketchObject* present = Button(kButtonPresent, {animate, hide});
    ButtonData(present)->options = kPresentSequential;
    // With no pause, the running animation is the one thing that can hold the sequence back.
    ButtonData(present)->time = 0;
    ASSERT_EQ(ButtonPerform(present), kStatusOk);
    EXPECT_TRUE(ButtonIsRunning(animate));
    EXPECT_TRUE(ButtonIsRunning(present));
    EXPECT_EQ(target->visibility, kVisShown) << "the animation still runs";
    // The end of the motion continues the sequence inside this call: the hide action runs and the
    // presentation finishes, with no clock or tick involved.
    MotionStopAll(0);
    EXPECT_NE(target->visibility, kVisShown) << "the next action followed its end";
    EXPECT_FALSE(ButtonIsRunning(present));
}

TEST_F(ButtonTest, SimultaneousStopRulesEndThePresentationAsTheySay)
{
    FakeClockScope clock;
    struct Case {
        const char* name;
        int32_t rule;
    };
    for (const Case c : {Case{"first action stops", kRuleFirstActionStops}, Case{"elapsed time", kRuleElapsedTime}}) {
        SCOPED_TRACE(c.name);
        SketchObject* a = Button(kButtonAnimate, {PointOnSegment()});
        SketchObject* b = Button(kButtonAnimate, {PointOnSegment()});
        SketchObject* present = Button(kButtonPresent, {a, b});
        // The stop rule lies in the bits from kPresentRuleShift upwards. The bits below stay zero,
        // so the presentation is simultaneous.
        ButtonData(present)->options = static_cast<uint16_t>(c.rule << kPresentRuleShift);
        ButtonData(present)->time = 10;
        ASSERT_EQ(ButtonPerform(present), kStatusOk);
        ASSERT_TRUE(ButtonIsRunning(a) && ButtonIsRunning(b) && ButtonIsRunning(present));
        if (c.rule == kRuleFirstActionStops) {
            // Pressing a running animate button stops it. That first end must take the other
            // animation and the presentation with it.
            EXPECT_EQ(ButtonPerform(a), kStatusOk) << "the first action ends";
        } else {
            // The time of 10 is again 1000 ms: the tick at 999 leaves everything running, the one
            // at 1000 ends it.
            FakeClockScope::Advance(999);
            ButtonTickPresentations();
            EXPECT_TRUE(ButtonIsRunning(present));
            FakeClockScope::Advance(1);
            ButtonTickPresentations();
        }
        EXPECT_FALSE(ButtonIsRunning(a));
        EXPECT_FALSE(ButtonIsRunning(b));
        EXPECT_FALSE(ButtonIsRunning(present));
        EXPECT_EQ(gCurrentSketch->motion.state.active, nullptr);
        EXPECT_EQ(gCurrentSketch->runningButtons, nullptr);
        // Running and stopping must not overwrite the rule stored in the options, or the next
        // press would follow another one.
        EXPECT_EQ(ButtonData(present)->options >> kPresentRuleShift, c.rule) << "the rule is kept";
    }
}

TEST_F(ButtonTest, TheAnimatePageStoresWhatTheFieldsSay)
{
    struct Case {
        const char* name;
        double low, high;
        double storedLow, storedHigh;
    };
    // Ends typed in the wrong order are exchanged, so 10 and 5 are stored as 5 and 10. Equal ends
    // are moved apart by one, so 7 and 7 become 7 and 8 and the range is never empty.
    const Case cases[] = {
        {"in order", 1, 9, 1, 9},
        {"swapped", 10, 5, 5, 10},
        {"equal ends", 7, 7, 7, 8},
    };
    SketchObject* p = PointOnSegment();
    // Two targets give two records: the point on the path comes first, the free point second.
    SketchObject* b = Button(kButtonAnimate, {p, Free(5, 5)});
    {
        ControlField pane[kAnimFieldCount];
        PropCopyTemplate(kPaneAnimate, pane);
        MotionParamsLoadPane(pane, b);
        EXPECT_EQ(pane[kAnimSpeedIndex].value.whole, 1) << "a new record runs at medium speed";
        EXPECT_FALSE(static_cast<uint32_t>(pane[kAnimMask].value.whole) & kMaskTypedSpeed);
        // A pane that was loaded ends in one call to PropExchangeAnimate, with cancel as here or
        // with apply as below.
        PropExchangeAnimate(kPaneCancel, b, pane);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlField pane[kAnimFieldCount];
        PropCopyTemplate(kPaneAnimate, pane);
        MotionParamsLoadPane(pane, b);
        EXPECT_TRUE(static_cast<uint32_t>(pane[kAnimMask].value.whole) & kMaskSpeed);
        EXPECT_TRUE(static_cast<uint32_t>(pane[kAnimMask].value.whole) & kMaskForwardWords);
        pane[kAnimLow].value.real = c.low;
        pane[kAnimHigh].value.real = c.high;
        // Index 3 selects the typed speed, which multiplies the medium speed of 3.0. The typed 2
        // is therefore read back as 6.0.
        pane[kAnimSpeedIndex].value.whole = 3;
        pane[kAnimTypedSpeed].value.real = 2;
        // The mask still describes the old speed choice until the dialog is applied, so this call
        // comes before the typed-speed bit is checked.
        MotionParamsApplyDialog(pane);
        EXPECT_TRUE(static_cast<uint32_t>(pane[kAnimMask].value.whole) & kMaskTypedSpeed);
        PropExchangeAnimate(kPaneApply, b, pane);
        MotionParams r{};
        ASSERT_TRUE(MotionParamsGet(b, 0, &r));
        EXPECT_EQ(DecodePackedReal(r.low), c.storedLow);
        EXPECT_EQ(DecodePackedReal(r.high), c.storedHigh);
        EXPECT_EQ(MotionParamsSpeed(r), 6.0);
        EXPECT_TRUE(r.flags & kParamsOtherSpeed);
    }
    ControlField pane[kAnimFieldCount];
    PropCopyTemplate(kPaneAnimate, pane);
    MotionParamsLoadPane(pane, b);
    // The chooser counts records from 1, while MotionParamsGet counts from 0, so 2 means the free
    // point. It has no path, and the note and the description change accordingly.
    pane[kAnimChooser].value.whole = 2;
    EXPECT_TRUE(MotionParamsApplyDialog(pane));
    EXPECT_EQ(pane[kAnimShown].value.whole, 2);
    EXPECT_TRUE(static_cast<uint32_t>(pane[kAnimMask].value.whole) & kMaskNoteFree);
    char text[256];
    MotionParamsDescribe(pane, 2, text, sizeof text);
    EXPECT_NE(std::string(text).find("randomly on the plane at medium speed"), std::string::npos) << text;
    PropExchangeAnimate(kPaneCancel, b, pane);
}

TEST_F(ButtonTest, PressingTheSelectionPerformsOnlyASelectionOfButtons)
{
    SketchObject* p = Free(1, 1);
    SketchObject* q = Free(2, 2);
    SketchObject* a = Button(kButtonHide, {p});
    SketchObject* b = Button(kButtonHide, {q});
    // A point among the selected objects makes the call refuse as a whole; the button beside it is
    // not pressed either.
    Select({p, a});
    EXPECT_FALSE(ButtonPerformSelected());
    EXPECT_EQ(p->visibility, kVisShown);
    Select({a, b});
    EXPECT_TRUE(ButtonPerformSelected());
    EXPECT_NE(p->visibility, kVisShown);
    EXPECT_NE(q->visibility, kVisShown);
}

TEST_F(ButtonTest, TheFaceLiesRightOfTheColourBoxAndTheBoundsHoldIt)
{
    SketchObject* b = Button(kButtonScroll, {Free(1, 1)});
    ASSERT_NE(b, nullptr);
    const IntRect& r = b->bounds;
    const ButtonClassData* d = ButtonData(b);
    const UIMetrics& m = gUIMetrics;
    // The face is left, top, right and bottom, measured from the corner of the bounds and not in
    // sketch coordinates.
    EXPECT_EQ(d->face[0], m.buttonBoxWidth);
    EXPECT_EQ(d->face[1], m.buttonFaceTop);
    // The face is wider than its two paddings, so there is room left for the caption.
    EXPECT_GT(d->face[2], d->face[0] + 2 * m.buttonPadX);
    EXPECT_EQ(r.right, r.left + d->face[2] + m.buttonRightGap);
    EXPECT_EQ(r.bottom, r.top + d->face[3] + m.buttonBottomGap);
    struct Case {
        int32_t dx, dy;
        bool hit;
    };
    // The right and bottom edges lie outside the face: a point at right minus one hits, a point at
    // right misses.
    const Case cases[] = {
        {d->face[0], d->face[1], true},
        {d->face[2] - 1, d->face[3] - 1, true},
        {d->face[0] - 1, d->face[1], false},  // the colour box
        {d->face[2], d->face[1], false},
        {d->face[0], d->face[3], false},
    };
    for (const Case& c : cases) {
        // The offsets are turned back into sketch coordinates, which ButtonHitFace expects.
        const IntPoint at = {static_cast<int16_t>(r.left + c.dx), static_cast<int16_t>(r.top + c.dy)};
        EXPECT_EQ(ButtonHitFace(b, at), c.hit) << c.dx << "," << c.dy;
    }
    EXPECT_FALSE(ButtonHitFace(Free(5, 5), {5, 5})) << "no button, no face";
}

TEST_F(ButtonTest, DeletingARunningButtonStopsItsMotions)
{
    SketchObject* p = PointOnSegment();
    SketchObject* b = Button(kButtonAnimate, {p});
    ASSERT_EQ(ButtonPerform(b), kStatusOk);
    // Makes sure a motion exists, as the check for none after the detach would otherwise prove
    // nothing.
    ASSERT_NE(gCurrentSketch->motion.state.active, nullptr);
    ButtonDetach(b);
    EXPECT_EQ(gCurrentSketch->motion.state.active, nullptr);
    EXPECT_FALSE(ButtonIsRunning(b));
}

TEST_F(ButtonTest, CreatingAndPressingUnderFailingAllocationsKeepsTheSketchWhole)
{
    // The targets are made before the failing runs, so the allocations that fail are those of the
    // button and its motion.
    SketchObject* p = PointOnSegment();
    SketchObject* q = Free(40, 40);
    RunWithAllocFailures(
        [&] {
            SketchObject* b = Button(kButtonAnimate, {p, q});
            // Without memory the button may not come into being, and that is an accepted outcome.
            // Ticking and stopping go ahead either way.
            if (b)
                ButtonPerform(b);
            MotionTick();
            MotionStopAll(0);
        },
        [&](bool) {
            EXPECT_EQ(gCurrentSketch->motion.state.active, nullptr);
            // Walks the whole sketch, points and segment included, since a failed creation returns
            // no pointer to check. ButtonIsRunning must answer false for objects that are not
            // buttons.
            for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
                EXPECT_FALSE(ButtonIsRunning(o));
        });
}

}  // namespace
