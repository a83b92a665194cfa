/*
 * Opens the property panes of buttons in a two-page document, edits the pane fields as a user
 * would, then applies or cancels and checks what became of the buttons. The path is
 * PropBuildPanes, which loads a button into the global gPropertySet, direct writes to its fields,
 * PropApplyPanes with true for OK or false for Cancel, and PropFreePanes. Because the panes sit in
 * one global set, each round closes its panes before the next is built. Results are read from the
 * button's data or by comparing the stored bytes of both pages, and alerts are read from the fake
 * host. The last test repeats the round with allocations failing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../files/every_row_sketch.h"
#include "core/base/memory.h"
#include "core/base/packed_real.h"
#include "core/interaction/buttons.h"
#include "core/interaction/doc_options.h"
#include "core/interaction/motion_params.h"
#include "core/interaction/property_panes.h"
#include "core/model/object_list.h"
#include "core/text/descriptions.h"
#include "core/text/labels.h"
#include "fail_heap.h"
#include "fake_host.h"
#include "panes_fixture.h"

namespace {

// Copies the text with its terminator into a MemAlloc block, because the places that take it,
// linkText and the address field of the link pane, are released with MemFree. The receiver becomes
// the owner. Returns null when the allocation fails, which the test with failing allocations
// relies on.
char* HeapString(const std::string& text)
{
    auto* copy = static_cast<char*>(MemAlloc(text.size() + 1, 0));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Takes the length from LabelText instead of searching for a terminator; a label without text
// gives an empty string.
std::string Caption(const SketchObject* b)
{
    int32_t length = 0;
    const char* text = LabelText(b->detail->label, &length);
    return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// A document of two pages. The first, current, has a button of every kind
// over two points and a midpoint; the second has buttons a page link can
// start (a hide and a show button around a link, which cannot be started).
class ButtonPanesTest : public PanesTest {
protected:
    void SetUp() override
    {
        PanesTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check Fill would go on to use a page and document that may not have been made.
        if (!HasFatalFailure())
            Fill();
    }

    void TearDown() override
    {
        // A test can end with its panes still open, after a failed ASSERT or because it leaves the
        // closing to this step. They are cancelled and freed while the document they were loaded
        // from still exists, so before the base class tears it down.
        PropApplyPanes(false);
        PropFreePanes();
        PanesTest::TearDown();
    }

    // Makes a button of the given kind on the current page, with the parents in the order given.
    // With no parents the list handle stays 0. A failure is reported but does not stop the caller,
    // which gets null.
    static SketchObject* Button(int32_t kind, std::vector<SketchObject*> parents)
    {
        ListHandle list = 0;
        for (SketchObject* o : parents)
            ListAppend(&list, o->handle);
        SketchObject* b = ButtonCreate(kind, list, static_cast<int32_t>(parents.size()), false, false);
        EXPECT_NE(b, nullptr) << "kind " << kind;
        return b;
    }

    // Makes the second page before the buttons of the first, since the page link needs the number
    // of a button there. It sets all the object pointers anew, so Rebuild can call it again on a
    // fresh document.
    void Fill()
    {
        // Page ids are drawn at random: fixed ones make every build store alike.
        page->pageId = 0x8001;
        p = BuilderPoint(100, 100);
        q = BuilderPoint(200, 120);
        mid = BuilderMake(kBuilderRowMidpoint, {BuilderMake(kBuilderRowSegment, {p, q})});
        other = BuilderPage(document, [this](Sketch* made) {
            made->pageId = 0x8002;
            otherPoint = BuilderPoint(40, 40);
            // The two linkable buttons are at positions 1 and 2 for the link pane, although a page
            // link is made between them, because positions count linkable buttons only.
            firstLinkable = Button(kButtonHide, {otherPoint});
            Button(kButtonLinkPage, {});
            secondLinkable = Button(kButtonShow, {otherPoint});
        });
        ASSERT_NE(other, nullptr);
        hideToggle = Button(kButtonHide, {p, q});
        showPlain = Button(kButtonShow, {p});
        // Assigning the whole options word clears what ButtonCreate set, so this button selects
        // its targets afterwards and does not fade. The hide button above keeps the options it was
        // created with.
        ButtonData(showPlain)->options = kButtonSelectAfter;
        animate = Button(kButtonAnimate, {p, mid});
        move = Button(kButtonMove, {p, q});
        scroll = Button(kButtonScroll, {p});
        ButtonData(scroll)->options = 1;
        pageLink = Button(kButtonLinkPage, {});
        ASSERT_EQ(ButtonData(pageLink)->kind, kButtonLinkPage);
        // In a page link the time field holds the number of the button to start, not a time.
        // ButtonNumberLinkable returns the number that firstLinkable goes by on the other page.
        // The page itself is not set here: the tests count on the new link already naming the
        // second page.
        ButtonData(pageLink)->time = static_cast<int16_t>(ButtonNumberLinkable(firstLinkable, other));
        urlLink = Button(kButtonLinkUrl, {});
        ButtonData(urlLink)->linkText = HeapString("http://example.org/lesson");
        // Address and options were written straight into the data after creation, so the caption
        // has to be made again to match them. The sequence below needs the same.
        Recaption(urlLink);
        present = Button(kButtonPresent, {hideToggle, move});
        sequence = Button(kButtonPresent, {showPlain, scroll});
        ButtonData(sequence)->options = kPresentSequential | kPresentDeselect;
        // Times are in tenths of a second, so 25 is a pause of 2.5 seconds.
        ButtonData(sequence)->time = 25;
        Recaption(sequence);
        // A description names what it mentions the first time it is made,
        // which moves the label counters: make them all once first.
        for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
            MemFree(DescObjectSentence(o, 0));
    }

    // A fresh document made as SetUp made it.
    void Rebuild()
    {
        // The order matters: the panes are closed while their button exists, the page stops being
        // current before its document is freed, and Fill runs once the new page is current. Object
        // pointers taken before this call are dangling afterwards and must be read again from the
        // fixture.
        PropApplyPanes(false);
        PropFreePanes();
        SetCurrentSketch(previous, nullptr);
        FreeDocument(document);
        ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
        ASSERT_EQ(AddDocumentItem(document, &page, kDocSlotPages, nullptr), kStatusOk);
        SetCurrentSketch(page, &previous);
        Fill();
    }

    // Both pages as stored, one after the other, without a selection.
    std::vector<uint8_t> StoredDocument()
    {
        std::vector<uint8_t> bytes = Stored();
        // The second page is current only while it is written; the scope ends with the function,
        // so callers find the first page current as before.
        SketchScope scope(other);
        StatusCode status = kStatusOk;
        const std::vector<uint8_t> second = BuilderWriteSketch(other, true, false, &status);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(status, kStatusOk);
        bytes.insert(bytes.end(), second.begin(), second.end());
        return bytes;
    }

    // The caption a button's kind and settings give, as OK on its pane makes it.
    static void Recaption(SketchObject* b)
    {
        // The label is marked provisional first so that the automatic name is worked out again
        // from the button's present data. No buffer is passed, as the new caption is wanted on the
        // button and not as a returned text.
        LabelSetState(b, kLabelProvisional);
        LabelGetTypedName(b, kLabelAutomatic, nullptr, 0, false);
    }

    // Null when the pane is not offered for the loaded object. The fields belong to gPropertySet,
    // so the pointer must not be used after PropFreePanes.
    static ControlField* Pane(int32_t pane) { return gPropertySet.panes[pane]; }

    // These objects belong to the document and are freed with it; the fixture merely points at
    // them.
    SketchObject* p = nullptr;
    SketchObject* q = nullptr;
    SketchObject* mid = nullptr;
    Sketch* other = nullptr;
    SketchObject* otherPoint = nullptr;
    SketchObject* firstLinkable = nullptr;
    SketchObject* secondLinkable = nullptr;
    SketchObject* hideToggle = nullptr;
    SketchObject* showPlain = nullptr;
    SketchObject* animate = nullptr;
    SketchObject* move = nullptr;
    SketchObject* scroll = nullptr;
    SketchObject* pageLink = nullptr;
    SketchObject* urlLink = nullptr;
    SketchObject* present = nullptr;
    SketchObject* sequence = nullptr;
    // Records what is reported to the host, so tests can count alerts through Calls() and read
    // their code and text.
    FakeHostScope host;
};

// What a user might change on the button panes; false when the typed address
// could not be allocated (the page then cannot save, and the sheet cancels).
bool ChangeButtonPanes(PropertySet* set)
{
    // Each change is followed by PropApplyLive, as later fields depend on earlier ones: speed
    // index 3 brings up the typed speed, and choosing target 2 moves the pane to another record,
    // to which the mode then applies.
    if (ControlField* f = set->panes[kPaneAnimate]) {
        f[kAnimSpeedIndex].value.whole = 3;
        f[kAnimTypedSpeed].value.real = 2;
        PropApplyLive(set);
        f[kAnimChooser].value.whole = 2;
        PropApplyLive(set);
        f[kAnimMode].value.whole = 1;
        PropApplyLive(set);
    }
    if (ControlField* f = set->panes[kPaneHideShow]) {
        // Adding one and wrapping gives a valid action that differs from the loaded one, for
        // example 2 (toggle) becomes 0 (show). The same is done below for the four speeds and the
        // three stop rules.
        f[0].value.whole = (f[0].value.whole + 1) % 3;
        f[1].value.whole = !f[1].value.whole;
        f[2].value.whole = !f[2].value.whole;
    }
    if (ControlField* f = set->panes[kPaneMove]) {
        f[0].value.whole = (f[0].value.whole + 1) % 4;
        f[1].value.whole = !f[1].value.whole;
    }
    if (ControlField* f = set->panes[kPaneScroll])
        f[0].value.whole = !f[0].value.whole;
    if (ControlField* f = set->panes[kPaneLink]) {
        f[0].value.whole = !f[0].value.whole;
        f[2].value.whole = 2;
        // The new text is allocated before the old one is freed, so on failure the field still
        // holds its loaded text and the sheet can be cancelled and freed as usual.
        char* typed = HeapString("http://example.org/changed");
        if (!typed)
            return false;
        MemFree(f[3].value.text);
        f[3].value.text = typed;
    }
    if (ControlField* f = set->panes[kPanePresent]) {
        // Flags are 0 when the presentation has a single action, which offers no choice between
        // together and one after another; the field is then left as loaded.
        if (f[0].flags)
            f[0].value.whole = !f[0].value.whole;
        f[1].value.whole = !f[1].value.whole;
        f[3].value.whole = !f[3].value.whole;
        f[4].value.whole = (f[4].value.whole + 1) % 3;
        // Past the limit of 300 seconds on purpose, so that storing it also goes through the
        // clamp. The next field, the pause, is used when the presentation is sequential.
        f[5].value.real = 301;
        f[6].value.real = 2.5;
    }
    return true;
}

// OK without a change and Cancel after many changes must both leave the same bytes in both pages,
// add no undo record and raise no alert.
TEST_F(ButtonPanesTest, UnchangedApplyAndCancelLeaveTheStoredDocumentAsItWas)
{
    struct Case {
        const char* what;
        SketchObject* button;
        int32_t pane;
    };
    const Case cases[] = {
        {"toggle hide", hideToggle, kPaneHideShow}, {"show", showPlain, kPaneHideShow},
        {"animate", animate, kPaneAnimate},         {"move", move, kPaneMove},
        {"scroll", scroll, kPaneScroll},            {"page link", pageLink, kPaneLink},
        {"URL link", urlLink, kPaneLink},           {"simultaneous", present, kPanePresent},
        {"sequential", sequence, kPanePresent},
    };
    for (const Case& c : cases) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (ok ? " applied" : " cancelled"));
            const std::vector<uint8_t> before = StoredDocument();
            UndoRecord* newest = gCurrentSketch->undoNewest;
            ASSERT_TRUE(PropBuildPanes(c.button, 0));
            ASSERT_NE(Pane(c.pane), nullptr) << "the button's pane is offered";
            // The button gets its own pane and none of the others in this range, so a null entry
            // is as much a part of the result as the one that is there.
            for (int32_t pane = kPaneAnimate; pane <= kPanePresent; ++pane)
                EXPECT_EQ(Pane(pane) != nullptr, pane == c.pane) << "pane " << pane;
            if (!ok) {
                ASSERT_TRUE(ChangeButtonPanes(&gPropertySet));
            }
            PropApplyPanes(ok);
            PropFreePanes();
            EXPECT_EQ(FirstDifference(StoredDocument(), before), "");
            EXPECT_EQ(gCurrentSketch->undoNewest, newest);
        }
    }
    EXPECT_TRUE(host.Calls().empty()) << "no alert";
}

TEST_F(ButtonPanesTest, PresentationTimesAreClampedAndStoredInTenths)
{
    struct Case {
        const char* what;
        int32_t sequential;
        int32_t rule;
        double elapsed;
        double pause;
        uint16_t options;
        int16_t tenths;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The options column shows how the rule is stored: 32 for elapsed time, 16 for the first
    // action, 0 for the last. Times are rounded to tenths, so 4.56 gives 46 and 12.34 gives 123.
    // They are held between 0 and 3000, so 301 seconds gives 3000 and -4 gives 0; not a number
    // also gives 0.
    const Case cases[] = {
        {"301 seconds", 0, kRuleElapsedTime, 301, 0, 32, 3000},
        {"first action stops", 0, kRuleFirstActionStops, 60, 0, 16, 600},
        {"last action stops", 0, kRuleLastActionStops, 4.56, 0, 0, 46},
        {"negative", 0, kRuleElapsedTime, -4, 0, 32, 0},
        {"not a number", 0, kRuleElapsedTime, nan, 0, 32, 0},
        // Sequential: the pause is the time, the stop rule is not kept.
        {"sequential pause", 1, kRuleElapsedTime, 10, 12.34, kPresentSequential, 123},
        {"sequential 1000 seconds", 1, 0, 10, 1000, kPresentSequential, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PropBuildPanes(present, 0));
        ControlField* f = Pane(kPanePresent);
        f[0].value.whole = c.sequential;
        f[4].value.whole = c.rule;
        f[5].value.real = c.elapsed;
        f[6].value.real = c.pause;
        PropApplyPanes(true);
        PropFreePanes();
        EXPECT_EQ(ButtonData(present)->options, c.options);
        EXPECT_EQ(ButtonData(present)->time, c.tenths);
    }
    // Loading shows a sequential time as the pause, a simultaneous one as the limit.
    ButtonData(present)->options = kPresentSequential | kPresentEraseTraces;
    // 35 tenths appear as a pause of 3.5 seconds. The limit field does not take the stored time of
    // a sequential presentation and shows 10 seconds instead.
    ButtonData(present)->time = 35;
    ASSERT_TRUE(PropBuildPanes(present, 0));
    ControlField* f = Pane(kPanePresent);
    EXPECT_EQ(f[0].value.whole, 1);
    EXPECT_EQ(f[3].value.whole, 1);
    EXPECT_EQ(f[5].value.real, 10.0);
    EXPECT_DOUBLE_EQ(f[6].value.real, 3.5);
}

TEST_F(ButtonPanesTest, APresentationOfOneActionStopsAtTheFirstUnlessItHasARule)
{
    struct Case {
        uint16_t options;
        int32_t shownRule;
        uint16_t stored;
    };
    // With one action there is no order to keep, so the sequential flag is dropped, and a
    // presentation without a rule is shown and stored with the first-action rule, 16. A rule that
    // is already there, 32 in the last row, stays together with its other flag.
    const Case cases[] = {
        {0, kRuleFirstActionStops, 16},
        {kPresentSequential, kRuleFirstActionStops, 16},
        {32 | kPresentStopMotions, kRuleElapsedTime, 32 | kPresentStopMotions},
    };
    SketchObject* single = Button(kButtonPresent, {move});
    for (const Case& c : cases) {
        ButtonData(single)->options = c.options;
        // 70 tenths are shown as a limit of 7 seconds, in the sequential row too, because a single
        // action is treated as simultaneous.
        ButtonData(single)->time = 70;
        ASSERT_TRUE(PropBuildPanes(single, 0));
        ControlField* f = Pane(kPanePresent);
        EXPECT_EQ(f[0].flags, 0) << "no choice between together and one after another";
        EXPECT_EQ(f[0].value.whole, 0);
        EXPECT_EQ(f[4].value.whole, c.shownRule);
        EXPECT_DOUBLE_EQ(f[5].value.real, 7.0);
        PropApplyPanes(true);
        PropFreePanes();
        EXPECT_EQ(ButtonData(single)->options, c.stored) << c.options;
        EXPECT_EQ(ButtonData(single)->time, 70);
    }
}

TEST_F(ButtonPanesTest, HideShowPaneSetsTheActionAndItsOptions)
{
    struct Case {
        const char* what;
        SketchObject* button;
        int32_t shownAction, shownSelect, shownFade;
        int32_t action, select, fade;
        uint32_t kind;
        uint16_t options;
    };
    SketchObject* single = Button(kButtonHide, {q});
    ButtonData(single)->options = 0;
    // q is hidden so that the last row meets a hidden target, which decides whether a toggle is
    // stored as a hide or a show button.
    SetObjectHidden(q, kVisHiddenByUser, false);
    // The first three numbers are what the pane must show on loading, the next three what is typed
    // in. Action 0 is show, 1 is hide and 2 is toggle. The last two rows share one button, so the
    // fourth loads what the third stored and their order cannot be changed.
    const Case cases[] = {
        {"toggle", hideToggle, 2, 1, 1, 1, 0, 1, kButtonHide, kButtonFade},
        {"show made hide", showPlain, 0, 1, 0, 1, 1, 0, kButtonHide, kButtonSelectAfter},
        {"hide made show", single, 1, 0, 0, 0, 1, 1, kButtonShow, kButtonSelectAfter | kButtonFade},
        // A toggle over hidden targets becomes a show button.
        {"made toggle", single, 0, 1, 1, 2, 0, 0, kButtonShow, kButtonToggle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PropBuildPanes(c.button, 0));
        ControlField* f = Pane(kPaneHideShow);
        EXPECT_EQ(f[0].value.whole, c.shownAction);
        EXPECT_EQ(f[1].value.whole, c.shownSelect);
        EXPECT_EQ(f[2].value.whole, c.shownFade);
        f[0].value.whole = c.action;
        f[1].value.whole = c.select;
        f[2].value.whole = c.fade;
        PropApplyPanes(true);
        PropFreePanes();
        EXPECT_EQ(ButtonData(c.button)->kind, c.kind);
        EXPECT_EQ(ButtonData(c.button)->options, c.options);
    }
    EXPECT_EQ(Caption(showPlain).substr(0, 4), "Hide") << "the caption follows the kind";
}

TEST_F(ButtonPanesTest, MovePaneKeepsTheFollowModeOfAnInstantMove)
{
    struct Case {
        const char* what;
        // A toward of -1 leaves that field as it was loaded. Speeds run from 0 to 3, with 3 the
        // instant move.
        int32_t speed, toward;
        uint16_t options;
        int16_t time;
    };
    // The rows work on one button and each starts from what the one before stored. That is why
    // speed 9 ends as 2, the speed of the row above it, with the time still 1.
    const Case cases[] = {
        {"instant, left alone", 3, -1, 3, 1},
        {"slow, following", 0, 0, 0, 0},
        {"fast, toward the start", 2, 1, 2, 1},
        // A speed the list cannot show keeps the stored one.
        {"out of range", 9, -1, 2, 1},
    };
    ButtonData(move)->options = 3;
    ButtonData(move)->time = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int16_t loadedTime = ButtonData(move)->time;
        ASSERT_TRUE(PropBuildPanes(move, 0));
        ControlField* f = Pane(kPaneMove);
        EXPECT_EQ(f[0].value.whole, ButtonData(move)->options);
        // The follow mode is the lowest bit of the time field, which a move button uses for this
        // and not for a duration.
        EXPECT_EQ(f[1].value.whole, loadedTime & 1);
        f[0].value.whole = c.speed;
        if (c.toward >= 0)
            f[1].value.whole = c.toward;
        PropApplyPanes(true);
        PropFreePanes();
        EXPECT_EQ(ButtonData(move)->options, c.options);
        EXPECT_EQ(ButtonData(move)->time, c.time);
    }
}

TEST_F(ButtonPanesTest, ScrollPaneShowsAndStoresTheTarget)
{
    ASSERT_TRUE(PropBuildPanes(scroll, 0));
    ControlField* f = Pane(kPaneScroll);
    EXPECT_EQ(f[0].flags, kFieldShownEnabled);
    EXPECT_EQ(f[0].value.whole, 1) << "centre of the window";
    f[0].value.whole = 0;
    PropApplyPanes(true);
    EXPECT_EQ(ButtonData(scroll)->options, 0);
}

// The pane edits a copy of the records: the button changes on OK only.
TEST_F(ButtonPanesTest, AnimatePaneChangesTheButtonOnlyWhenApplied)
{
    // Cancel comes first, so the second pass still starts from the unchanged speed of 3.0.
    for (bool ok : {false, true}) {
        ASSERT_TRUE(PropBuildPanes(animate, kPaneAnimate));
        ControlField* f = Pane(kPaneAnimate);
        EXPECT_EQ(static_cast<ListHandle>(f[kAnimTargets].value.whole), animate->parents);
        EXPECT_EQ(f[kAnimTargets].flags, kFieldShownEnabled);
        EXPECT_EQ(f[kAnimShown].value.whole, 1);
        EXPECT_EQ(f[kAnimChooser].upper, 2);
        // The pane must hold a list of records of its own; with the button's own handle here,
        // edits would reach the button before OK.
        EXPECT_NE(static_cast<ListHandle>(f[kAnimRecords].value.whole), animate->params);
        EXPECT_TRUE(static_cast<uint32_t>(f[kAnimMask].value.whole) & kMaskNoteFree);
        f[kAnimSpeedIndex].value.whole = 3;
        f[kAnimTypedSpeed].value.real = 2;
        EXPECT_EQ(PropApplyLive(&gPropertySet), 1) << "the typed speed is offered now";
        f[kAnimChooser].value.whole = 2;
        // Moving the chooser from p to the midpoint must keep the speed typed for p, and the mask
        // then reports a dependent point instead of a free one.
        EXPECT_EQ(PropApplyLive(&gPropertySet), 1);
        EXPECT_TRUE(static_cast<uint32_t>(f[kAnimMask].value.whole) & kMaskNoteDependent);
        char text[100];
        MotionParamsDescribe(f, 1, text, sizeof text);
        EXPECT_NE(std::string(text).find("at speed 2"), std::string::npos) << text;
        MotionParams r{};
        // Record 0 belongs to target 1 of the chooser, since the records count from 0 and the
        // chooser from 1.
        ASSERT_TRUE(MotionParamsGet(animate, 0, &r));
        EXPECT_EQ(MotionParamsSpeed(r), 3.0) << "not yet on the button";
        PropApplyPanes(ok);
        PropFreePanes();
        ASSERT_TRUE(MotionParamsGet(animate, 0, &r));
        // A typed speed of 2 is read back from the record as 6.0, where the untouched record gives
        // 3.0.
        EXPECT_EQ(MotionParamsSpeed(r), ok ? 6.0 : 3.0);
        EXPECT_EQ((r.flags & kParamsOtherSpeed) != 0, ok);
    }
}

// A parameter's record made for another unit is made again from the
// parameter on the pane's copy; the button keeps its own until OK.
TEST_F(ButtonPanesTest, AnimatePaneRefreshesAStaleParameterRecordOnItsCopy)
{
    EveryRowBuilder builder;
    SketchObject* parameter = builder.Parameter();
    ASSERT_NE(parameter, nullptr);
    SketchObject* b = Button(kButtonAnimate, {parameter});
    MotionParams stale{};
    ASSERT_TRUE(MotionParamsGet(b, 0, &stale));
    // Puts a 1 in the unit bits, where a record made afresh has 0, so the record looks made for
    // another unit. The low bound of 40 differs from the parameter's own -2, which shows whether
    // the record was made again.
    stale.flags = (stale.flags & ~kParamsUnitMask) | (1u << kParamsUnitShift);
    stale.low = EncodePackedReal(40);
    ASSERT_TRUE(MotionParamsSet(b, 0, stale));
    // Cancel goes first because OK replaces the stale record, which would leave nothing for a
    // second pass to refresh.
    for (bool ok : {false, true}) {
        ASSERT_TRUE(PropBuildPanes(b, 0));
        ControlField* f = Pane(kPaneAnimate);
        EXPECT_EQ(f[kAnimLow].value.real, -2) << "the parameter's own domain";
        EXPECT_EQ(f[kAnimHigh].value.real, 7.5);
        MotionParams r{};
        ASSERT_TRUE(MotionParamsGet(b, 0, &r));
        EXPECT_EQ(DecodePackedReal(r.low), 40) << "the button is not changed by loading";
        PropApplyPanes(ok);
        PropFreePanes();
        ASSERT_TRUE(MotionParamsGet(b, 0, &r));
        // OK stores the refreshed record even though no field was edited: the low bound goes from
        // 40 to -2 and the unit bits back to 0.
        EXPECT_EQ(DecodePackedReal(r.low), ok ? -2 : 40);
        EXPECT_EQ(r.flags & kParamsUnitMask, ok ? 0u : 1u << kParamsUnitShift);
    }
}

TEST_F(ButtonPanesTest, AnOverLongLinkAddressIsRefusedWithAnAlert)
{
    struct Case {
        const char* what;
        size_t length;
        bool stored;  // the address the button had was already this one
        bool refused;
    };
    // kPropTextSize counts the terminator, so the longest text accepted has one character less. An
    // address the button already had is accepted at any rate in the last row, so a long one from
    // elsewhere does not block the pane.
    const Case cases[] = {
        {"longest that fits", kPropTextSize - 1, false, false},
        {"one more", kPropTextSize, false, true},
        {"far too long", 4000, false, true},
        {"long, but the button's own", 400, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixed start of the address is 19 characters long, so the whole has exactly the
        // length of the row. No row may be shorter than 19, or the subtraction would wrap.
        const std::string address = "http://example.org/" + std::string(c.length - 19, 'a');
        if (c.stored) {
            MemFree(ButtonData(urlLink)->linkText);
            ButtonData(urlLink)->linkText = HeapString(address);
        }
        // Copied into a string because applying the pane may replace the button's own text.
        const std::string before = ButtonData(urlLink)->linkText;
        const size_t alerts = host.Calls().size();
        ASSERT_TRUE(PropBuildPanes(urlLink, 0));
        ControlField* f = Pane(kPaneLink);
        EXPECT_EQ(f[3].upper, kPropTextSize);
        MemFree(f[3].value.text);
        f[3].value.text = HeapString(address);
        // A refusal must hold back the whole pane, so the kind may not change either while the
        // address stays as it was.
        f[0].value.whole = 0;  // also asked to become a page link
        PropApplyPanes(true);
        PropFreePanes();
        ASSERT_NE(ButtonData(urlLink)->linkText, nullptr);
        // An accepted address is kept although the button becomes a page link; it is the default
        // address that page links drop, as the next test shows.
        EXPECT_EQ(ButtonData(urlLink)->linkText, c.refused ? before : address);
        EXPECT_EQ(ButtonData(urlLink)->kind, c.refused ? kButtonLinkUrl : kButtonLinkPage) << "left as loaded";
        ASSERT_EQ(host.Calls().size(), alerts + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_EQ(host.Calls().back().code, kStatusLinkTooLong);
            EXPECT_EQ(host.Calls().back().text, "The link address is too long.");
        }
        // Accepted rows leave a page link behind, so the kind is set back for the next row.
        ButtonData(urlLink)->kind = kButtonLinkUrl;
    }
}

TEST_F(ButtonPanesTest, TheDefaultAddressIsShownAndDroppedByPageLinks)
{
    SketchObject* bare = Button(kButtonLinkUrl, {});
    ASSERT_TRUE(PropBuildPanes(bare, 0));
    EXPECT_STREQ(Pane(kPaneLink)[3].value.text, kDefaultWebAddress);
    EXPECT_EQ(Pane(kPaneLink)[0].value.whole, 1);
    PropApplyPanes(true);
    PropFreePanes();
    ASSERT_NE(ButtonData(bare)->linkText, nullptr) << "an address link takes the address it showed";
    EXPECT_STREQ(ButtonData(bare)->linkText, kDefaultWebAddress);

    ASSERT_TRUE(PropBuildPanes(pageLink, 0));
    // The pane shows the default address for a page link too, but OK must not store it there, so
    // linkText is still null at the end.
    EXPECT_STREQ(Pane(kPaneLink)[3].value.text, kDefaultWebAddress);
    EXPECT_EQ(Pane(kPaneLink)[0].value.whole, 0);
    EXPECT_EQ(Pane(kPaneLink)[1].flags, kFieldShownEnabled) << "two pages to choose from";
    PropApplyPanes(true);
    PropFreePanes();
    EXPECT_EQ(ButtonData(pageLink)->linkText, nullptr);
}

TEST_F(ButtonPanesTest, ALinkTargetWithoutANumberGetsOneAboveTheLargest)
{
    // Sets a known largest number, 7, and points the link at it. The show button chosen below has
    // no number yet and so gets 7 + 1 = 8, which the link then stores.
    ButtonData(firstLinkable)->serial = 7;
    ButtonData(pageLink)->time = 7;
    ASSERT_TRUE(PropBuildPanes(pageLink, 0));
    ControlField* f = Pane(kPaneLink);
    EXPECT_EQ(f[1].value.whole, 2) << "the second page";
    EXPECT_EQ(f[2].value.whole, 1) << "its first linkable button";
    f[2].value.whole = 2;  // the show button: the link between does not count
    PropApplyPanes(true);
    PropFreePanes();
    EXPECT_EQ(ButtonData(secondLinkable)->serial, 8u);
    EXPECT_EQ(ButtonData(pageLink)->time, 8);
    EXPECT_EQ(ButtonLinkTarget(document, pageLink), kLinkIntact);
    ASSERT_TRUE(PropBuildPanes(pageLink, 0));
    EXPECT_EQ(Pane(kPaneLink)[2].value.whole, 2);
    // A position past the page's buttons names none.
    Pane(kPaneLink)[2].value.whole = 5;
    PropApplyPanes(true);
    PropFreePanes();
    // A position beyond the two linkable buttons is stored as 0, which stands for no button, and
    // no error is raised.
    EXPECT_EQ(ButtonData(pageLink)->time, 0);
}

TEST_F(ButtonPanesTest, ChoosingAnotherPageResetsTheTargetButton)
{
    ASSERT_TRUE(PropBuildPanes(pageLink, 0));
    ControlField* f = Pane(kPaneLink);
    ASSERT_EQ(f[2].value.whole, 1);
    // Choosing the page that is already chosen must not count as a change; choosing another one
    // sets the button to 0, since a position on one page means nothing on another.
    PropLinkChoosePage(f, 2);
    EXPECT_EQ(f[2].value.whole, 1) << "the same page keeps its button";
    PropLinkChoosePage(f, 1);
    EXPECT_EQ(f[1].value.whole, 1);
    EXPECT_EQ(f[2].value.whole, 0);
    PropLinkChoosePage(f, 2);
    EXPECT_EQ(f[2].value.whole, 0) << "and coming back does not bring it back";
    PropApplyPanes(true);
    EXPECT_EQ(ButtonData(pageLink)->time, 0);
    EXPECT_EQ(ButtonData(pageLink)->pageOrStep, other->pageId);
}

// A target that is gone is told apart from a page that is gone, kept when the
// user leaves it alone, and counted as a broken link.
TEST_F(ButtonPanesTest, ALostTargetIsToldAndKeptUntilChanged)
{
    EXPECT_EQ(ButtonLinkTarget(document, pageLink), kLinkIntact);
    EXPECT_EQ(DocOptFindBrokenLinks(document, page, false), 0);
    // Without its number the button can no longer be found by the link, although the button and
    // its page are both still there.
    ButtonData(firstLinkable)->serial = 0;
    EXPECT_EQ(ButtonLinkTarget(document, pageLink), kLinkButtonMissing);
    EXPECT_EQ(DocOptFindBrokenLinks(document, page, false), 1);
    const int16_t number = ButtonData(pageLink)->time;
    ASSERT_TRUE(PropBuildPanes(pageLink, 0));
    EXPECT_EQ(Pane(kPaneLink)[1].value.whole, 2);
    EXPECT_EQ(Pane(kPaneLink)[2].value.whole, 0) << "shown as none";
    PropApplyPanes(true);
    PropFreePanes();
    // The pane shows 0 for the lost button, but storing that 0 would wipe the old number, so an
    // untouched field must leave the link's time as it was.
    EXPECT_EQ(ButtonData(pageLink)->time, number) << "left alone, kept";

    // No page has this id, as the two pages were given 0x8001 and 0x8002.
    ButtonData(pageLink)->pageOrStep = 999;
    EXPECT_EQ(ButtonLinkTarget(document, pageLink), kLinkPageMissing);
    ASSERT_TRUE(PropBuildPanes(pageLink, 0));
    EXPECT_EQ(Pane(kPaneLink)[1].value.whole, 0) << "a missing page names none";
    EXPECT_EQ(ButtonLinkTarget(document, urlLink), kLinkIntact) << "an address link has no target";
}

TEST_F(ButtonPanesTest, APageLinkStartsItsNumberedButtonThere)
{
    ASSERT_EQ(otherPoint->visibility, kVisShown);
    // Performing the link makes the second page current and then presses firstLinkable, the hide
    // button over otherPoint, so the point's visibility shows that both steps ran.
    EXPECT_EQ(ButtonPerform(pageLink), kStatusOk);
    EXPECT_EQ(document->currentPage, other);
    EXPECT_NE(otherPoint->visibility, kVisShown) << "the hide button there was pressed";
}

TEST_F(ButtonPanesTest, LinkTargetNumbersSurviveTheFile)
{
    ButtonData(secondLinkable)->serial = 12;
    ButtonData(pageLink)->time = 12;
    StatusCode status = kStatusOk;
    const std::vector<uint8_t> bytes = BuilderWrite(document, false, &status);
    ASSERT_EQ(status, kStatusOk);
    Document* read = nullptr;
    ASSERT_EQ(BuilderRead(bytes, &read), kStatusOk);
    ASSERT_NE(read, nullptr);
    const SketchObject* link = nullptr;
    // Stops at the first page link on the first page of the document read back; objects have to be
    // looked up again, since the fixture's pointers refer to the document that was written.
    for (const SketchObject* o = GetPage(read, 0)->firstObject; o && !link; o = o->next)
        if (ButtonQueryKind(o) == kButtonLinkPage)
            link = o;
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(ButtonData(link)->time, 12);
    // Number 12 is found at position 2, so the number was kept with the second linkable button and
    // not with the first.
    EXPECT_EQ(ButtonLinkablePosition(GetPage(read, 1), 12), 2);
    EXPECT_EQ(ButtonLinkTarget(read, link), kLinkIntact);
    FreeDocument(read);
}

// Each pane under failing allocations: the document ends either as the
// change made it or as it was loaded, never between; Cancel always as loaded.
TEST_F(ButtonPanesTest, FailingAllocationsLeaveAButtonAppliedOrAsLoaded)
{
    struct Case {
        const char* what;
        std::function<SketchObject*()> button;  // of the document as it is now
    };
    // Functions and not pointers, because Rebuild frees the document and makes new buttons; a
    // pointer stored in this table would be dangling after the first rebuild.
    const Case cases[] = {
        {"toggle hide", [this] { return hideToggle; }}, {"custom caption", [this] { return showPlain; }},
        {"animate", [this] { return animate; }},         {"move", [this] { return move; }},
        {"scroll", [this] { return scroll; }},           {"page link", [this] { return pageLink; }},
        {"URL link", [this] { return urlLink; }},        {"presentation", [this] { return present; }},
    };
    // A caption too long to be kept inline, so switching its word allocates.
    const auto prepare = [this] { LabelSetUserText(showPlain, "Show every one of the points of this lesson", false); };
    for (const Case& c : cases) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (ok ? " applied" : " cancelled"));
            Rebuild();
            prepare();
            const std::vector<uint8_t> loaded = StoredDocument();
            const auto run = [&] {
                SketchObject* b = c.button();
                // Building the panes may itself run out of memory. Whatever was built is freed,
                // and the document has to be as loaded.
                if (!PropBuildPanes(b, 0)) {
                    PropFreePanes();
                    return;
                }
                const bool changed = ChangeButtonPanes(&gPropertySet);
                // When the new address could not be allocated the round ends as a Cancel, even if
                // OK was asked for.
                PropApplyPanes(ok && changed);
                PropFreePanes();
            };
            // A first run without failures gives the applied state that later runs are compared
            // with.
            run();
            const std::vector<uint8_t> applied = StoredDocument();
            if (ok) {
                // If the change left no trace, applied and loaded would be equal and the
                // comparison below would prove nothing.
                EXPECT_NE(FirstDifference(applied, loaded), "") << "the change shows";
            }
            Rebuild();
            prepare();
            // The states are compared across separate documents, so a rebuilt one must give the
            // same bytes as the first. The fixed page ids set in Fill are needed for this.
            ASSERT_EQ(FirstDifference(StoredDocument(), loaded), "") << "rebuilt as before";
            RunWithAllocFailures(run, [&](bool) {
                const std::vector<uint8_t> now = StoredDocument();
                const bool asLoaded = FirstDifference(now, loaded).empty();
                // For Cancel this stays false, so the loaded state is the one result accepted.
                const bool asApplied = ok && FirstDifference(now, applied).empty();
                EXPECT_TRUE(asLoaded || asApplied) << "differs from loaded at " << FirstDifference(now, loaded);
                // The run just checked may have changed the document, so the next one gets a fresh
                // copy in the loaded state.
                Rebuild();
                prepare();
            });
        }
    }
}

}  // namespace
