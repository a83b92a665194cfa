// Merged text: references and their slot entries, the refresh rules, the
// compute functions, the Merge Text, Merge Text To Point and Split Merged Text
// commands with their undo steps, templates, and the default value interface.
#include "core/text/labels.h"
#include "core/text/merged_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../geometry/point_fixture.h"
#include "caption_fixture.h"
#include "core/model/classes.h"
#include "core/model/handles.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/ui_metrics.h"
#include "core/base/units.h"
#include "core/model/undo.h"
#include "core/text/captions.h"
#include "core/text/layout_editor.h"
#include "core/text/layout_symbol.h"
#include "core/text/text_objects.h"
#include "core/text/value_interface.h"
#include "core/values/measurements.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "fake_clipboard.h"
#include "fake_editor_platform.h"
#include "fake_host.h"
#include "text_fixture.h"
#include "core/model/kind_table.h"
#include "core/model/constructions.h"

namespace {

// The second failure code the new-caption test accepts from CaptionEditOrCreate, beside
// kStatusNoMemory.
constexpr StatusCode kStatusNoEditorMemory = 101;

// The markup of a text run.
std::string RunMarkup(const std::string& text)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%zX", text.size());
    return "<T" + std::string(hex) + "x" + text + ">";
}

// Each test builds captions, points and measurements, merges them through the real command, and
// then reads the tree, the slot list, the visibility and the undo history. The helpers are static
// where they need only the current sketch or the object they are given.
class MergedText : public PointFixture {
public:
    void SetUp() override
    {
        PointFixture::SetUp();
        // The core member is constructed with the fixture, before SetUp runs, so a failed start
        // shows up here and not as a crash in a test body.
        ASSERT_TRUE(core.started);
        FakeTextReset();
        FakeEditorReset();
        // Fixed metrics make the widths exact: the tests count 8 pixels plus 7 for each character.
        gUIMetrics = kScreenUIMetrics;
        // With pixels as the unit, a measured length equals the distance between the coordinates,
        // which the drag test relies on when it expects 7.
        sketch->prefs.distanceUnit = kUnitPixels;
    }

    // A defined caption, as the editor makes them.
    static SketchObject* Caption(const std::string& markup, int32_t x = 10, int32_t y = 20)
    {
        SketchObject* caption = MakeCaption(markup, x, y);
        if (caption)
            caption->defined = 1;
        return caption;
    }

    // The order of the list matters: the merge numbers its parts in the order in which they were
    // selected. The old selection is cleared first, so nothing from an earlier step joins in.
    static void Select(std::initializer_list<SketchObject*> objects)
    {
        SelClear();
        for (SketchObject* o : objects)
            SelAdd(o);
    }

    // Merges the objects in that order; the new text, or null.
    static SketchObject* Merge(std::initializer_list<SketchObject*> objects, int32_t toPoint = 0)
    {
        Select(objects);
        // The last object is noted before the command runs, because a command may return without
        // having made anything. Comparing it afterwards tells a new text from a refusal, provided
        // that new objects are appended at the end of the list.
        SketchObject* newest = gCurrentSketch->lastObject;
        if (CaptionMergeCommand(toPoint) != kStatusOk || gCurrentSketch->lastObject == newest)
            return nullptr;
        return gCurrentSketch->lastObject;
    }

    // The text as laid out now, with references replaced by what they show, unlike Write, which
    // gives the markup with its choices.
    static std::string Shown(const SketchObject* object) { return Plain(TextData(object)->root); }

    // Walks the parent indices until the first null, so the result keeps the parents' order, which
    // is the order reference numbers count in.
    static std::vector<SketchObject*> Parents(const SketchObject* object)
    {
        std::vector<SketchObject*> out;
        for (uint16_t i = 0; ObjParent(object, i); ++i)
            out.push_back(ObjParent(object, i));
        return out;
    }

    // The list is counted in words, not in references: a text with three references gives 3 *
    // kValueRefWords. The count starts at 0, which is also the answer if ListCount leaves it
    // alone.
    static uint32_t SlotWords(const SketchObject* object)
    {
        uint16_t count = 0;
        ListCount(TextData(object)->valueSlots, &count);
        return count;
    }

    // The choice and stamp of entry i of the value-slot list.
    static LayoutNode* EntryChoice(const SketchObject* object, uint32_t i)
    {
        LayoutNode* choice = nullptr;
        // The node pointer is stored across the words from word 2 on. It is copied bytewise
        // because that position need not be aligned for a pointer.
        std::memcpy(&choice, ListEntries(TextData(object)->valueSlots) + i * kValueRefWords + 2, sizeof choice);
        return choice;
    }

    // Raw access to one word of an entry. The tests read word 0 as the parent's handle and word 4
    // as the parent's recompute count when the entry was last filled.
    static uint32_t EntryWord(const SketchObject* object, uint32_t i, uint32_t word)
    {
        return ListEntries(TextData(object)->valueSlots)[i * kValueRefWords + word];
    }

    // Tests compare the returned pointer before and after a refresh: the same node means that the
    // part was kept, another node that it was rebuilt.
    static LayoutNode* ShownAlternative(const SketchObject* object, uint32_t i)
    {
        return LayChoiceGetShown(EntryChoice(object, i), nullptr);
    }

    // What the value interface lays out for the part, as plain text.
    static std::string PartText(SketchObject* object, int32_t part)
    {
        int32_t drop = 0, stacks = 0, wrap = 0, fresh = 0;
        TextStyle style{};
        // The last output says who owns the node. When fresh is set the caller must free it,
        // otherwise it stays with the object. The text is therefore copied out before the node is
        // freed.
        LayoutNode* node = CaptionValueOps(object)->partLayout(object, part, &drop, &stacks, &wrap, &style, &fresh);
        std::string text = node ? Plain(node) : "";
        if (fresh)
            LayNodeFree(node);
        return text;
    }

    // The measurement's parent 0 is the new segment, whose parents 0 and 1 are the end points in
    // the order given. The drag test follows this chain to find the point to move.
    SketchObject* Length(double x0, double y0, double x1, double y1)
    {
        return Make(kRowLength, {Make(kRowSegment, {Free(x0, y0), Free(x1, y1)})});
    }

    // Undone or split objects leave the sketch's list, yet the tests go on using their pointers,
    // since a later undo or redo puts the same object back. Being listed is what tells the two
    // states apart.
    static bool Listed(const SketchObject* object) { return ObjIsListed(object); }

    CoreScope core;
};

// One reference and its written form. An m of 0 stands for a reference without a part and is left
// out of the text, so {1, 0} gives "1" and not "1.0".
struct RefFormCase {
    int32_t n, m;
    bool braces;
    const char* text;
};

TEST(ValueRefForm, NumbersWithAndWithoutBraces)
{
    const RefFormCase cases[] = {
        {1, 0, false, "1"},        {1, 0, true, "{1}"},
        {2, 3, true, "{2.3}"},     {12, 1, false, "12.1"},
        {65535, 65535, true, "{65535.65535}"},
    };
    for (const RefFormCase& c : cases) {
        char buffer[32] = "unchanged";
        // The returned length leaves out the terminating null. The last case has the largest
        // 16-bit value in both numbers and needs 13 characters, well within the buffer.
        size_t length = CaptionFormatValueRef(buffer, sizeof buffer, c.n, c.m, c.braces);
        EXPECT_EQ(std::string(buffer), c.text);
        EXPECT_EQ(length, std::string(c.text).size());
    }
    char small[3] = "xy";
    // "{12.3}" needs 6 characters and the buffer has room for 2 and the null. The return value is
    // still the full length, so a caller can detect the overflow by comparing it with the buffer
    // size.
    EXPECT_EQ(CaptionFormatValueRef(small, sizeof small, 12, 3, true), 6u);
    EXPECT_EQ(std::string(small), "xy");  // too small: nothing written
}

TEST_F(MergedText, ClassesWithoutTheirOwnInterfaceQuoteTheirNames)
{
    SketchObject* point = Free(3, 4);
    const ValueInterface* ops = CaptionValueOps(point);
    ASSERT_EQ(ops, &kDefaultValueInterface);
    EXPECT_EQ(ops->hasValue(point), 0);
    EXPECT_EQ(ops->partCount(point), 2);
    // Outputs start at -1 throughout this test, so one that the interface forgets to write fails
    // the comparison instead of passing by chance.
    int32_t changes = -1, names = -1;
    ops->partFlags(point, 0, &changes, &names);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(names, 1);
    for (int32_t part : {0, 1}) {
        int32_t drop = -1, stacks = -1, wrap = -1, fresh = -1;
        TextStyle style{};
        // Tree takes ownership of the node, which is right only because the default interface
        // builds a new one for each call, as the check of fresh confirms.
        Tree node(ops->partLayout(point, part, &drop, &stacks, &wrap, &style, &fresh));
        ASSERT_NE(node, nullptr);
        // The two parts differ in their flags: part 0 sets drop and not wrap, part 1 the reverse.
        EXPECT_EQ(drop, part == 0);
        EXPECT_EQ(wrap, part != 0);
        EXPECT_EQ(stacks, 0);
        EXPECT_EQ(fresh, 1);
        EXPECT_EQ(style.size, point->detail->style.size);
    }
    SketchObject* caption = Caption("<T1xa>");
    EXPECT_EQ(CaptionValueOps(caption), &kTextValueInterface);
}

TEST_F(MergedText, APlainMergeOfThreeCaptionsQuotesEachAndHidesThem)
{
    SketchObject* a = Caption("<T1xa>", 30, 40);
    SketchObject* b = Caption("<T2xbb>", 100, 40);
    SketchObject* c = Caption("<T3xccc>", 200, 40);
    SketchObject* merged = Merge({a, b, c});
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->row, kConstructionMergedText);
    EXPECT_EQ(merged->kind, kKindMergedText);
    EXPECT_EQ(Parents(merged), (std::vector<SketchObject*>{a, b, c}));
    EXPECT_EQ(SlotWords(merged), 3 * kValueRefWords);
    EXPECT_EQ(Shown(merged), "abbccc");
    // In the markup the number after the x of a choice names what it quotes: the low 16 bits are
    // the parent, counted from 1, and the high bits the part. Here they are 1, 2 and 3, so each
    // choice quotes part 0 of its own caption.
    EXPECT_EQ(Write(TextData(merged)->root), "<H<?1x1<T1xa>><?1x2<T2xbb>><?1x3<T3xccc>>>");
    // At the first caption's place, fitted with the fixed metrics: six characters of 7.
    EXPECT_EQ(merged->bounds.left, 30);
    EXPECT_EQ(merged->bounds.top, 40);
    EXPECT_EQ(merged->bounds.right, 30 + 8 + 6 * 7);
    EXPECT_EQ(TextData(merged)->style.size, 12);
    EXPECT_FALSE(CaptionHasOwnText(merged));
    for (SketchObject* o : {a, b, c})
        EXPECT_EQ(o->visibility, kVisHiddenByProgram);
    EXPECT_EQ(sketch->selection, merged);
    EXPECT_EQ(sketch->undoNewest->verb, kUndoVerbMergeText);
}

TEST_F(MergedText, AMergeUndoesAndRedoesExactly)
{
    SketchObject* a = Caption("<T1xa>");
    SketchObject* b = Caption("<T2xbb>");
    SketchObject* merged = Merge({a, b});
    ASSERT_NE(merged, nullptr);
    // True replays backwards, as an undo, and false forwards, as a redo. Undoing the merge has to
    // bring back the selection as well as the visibility.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_FALSE(Listed(merged));
    for (SketchObject* o : {a, b}) {
        EXPECT_EQ(o->visibility, kVisShown);
        EXPECT_TRUE(SelIsSelected(o));
    }
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_TRUE(Listed(merged));
    EXPECT_EQ(Shown(merged), "abb");
    for (SketchObject* o : {a, b}) {
        EXPECT_EQ(o->visibility, kVisHiddenByProgram);
        EXPECT_FALSE(SelIsSelected(o));
    }
}

TEST_F(MergedText, MergedTextFollowsAnEditedPartAndItsUndo)
{
    SketchObject* a = Caption("<T1xa>");
    SketchObject* b = Caption("<T2xbb>");
    SketchObject* merged = Merge({a, b});
    ASSERT_NE(merged, nullptr);
    // The released tree is handed over as the caption's new text. No explicit recompute follows,
    // so the merged text must have been brought up to date by the time the call returns.
    ASSERT_EQ(CaptionRecordTextUndo(b, ParseTree("<T4xBBBB>").release()), kStatusOk);
    EXPECT_EQ(Shown(merged), "aBBBB");
    // "aBBBB" is 5 characters, 8 + 35 = 43 pixels wide. After the undo "abb" takes 8 + 21 = 29, so
    // the bounds must shrink again and not just grow.
    EXPECT_EQ(merged->bounds.right, merged->bounds.left + 8 + 5 * 7);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(Shown(merged), "abb");
    EXPECT_EQ(merged->bounds.right, merged->bounds.left + 8 + 3 * 7);
}

// Needs the measurements' own value interface for the values themselves: until
// it exists, measurements quote their names, which do not change under drags.
TEST_F(MergedText, ThreeMeasurementsFollowTheirValuesUnderDragsAndSplitBack)
{
    // Right triangles with whole-number lengths of 50, 13 and 17.
    SketchObject* m[3] = {Length(0, 0, 30, 40), Length(0, 0, 5, 12), Length(0, 0, 8, 15)};
    SketchObject* merged = Merge({m[0], m[1], m[2]});
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(SlotWords(merged), 3 * kValueRefWords);
    // A lambda and not a stored string, because the parts' texts have to be read again after the
    // drag.
    auto expected = [&] { return PartText(m[0], 0) + PartText(m[1], 0) + PartText(m[2], 0); };
    EXPECT_EQ(Shown(merged), expected());
    for (SketchObject* o : m)
        EXPECT_EQ(o->visibility, CaptionValueOps(o)->hasValue(o) ? kVisHiddenByProgram : kVisShown);

    // Drag the far end of the first segment.
    SketchObject* end = ObjParent(ObjParent(m[0], 0), 1);
    LayoutNode* before = ShownAlternative(merged, 0);
    // The segment starts at (0, 0), so moving its far end to (0, 7) changes the length from 50 to
    // 7.
    MoveFree(end, 0, 7);
    double value = 0;
    ASSERT_TRUE(MeasGetValue(m[0], &value));
    EXPECT_EQ(value, 7);
    int32_t changes = 0, names = 0;
    CaptionValueOps(m[0])->partFlags(m[0], 0, &changes, &names);
    // Both outcomes are checked: a part that changes must have a new node and carry the current
    // recompute count as its stamp, while a part that does not must keep the very same node.
    if (changes) {
        EXPECT_NE(ShownAlternative(merged, 0), before);
        EXPECT_EQ(EntryWord(merged, 0, 4), static_cast<uint32_t>(m[0]->recomputeCount));
    } else {
        EXPECT_EQ(ShownAlternative(merged, 0), before);
    }
    EXPECT_EQ(Shown(merged), expected());

    // Split: nothing depends on the merged text, so it goes and the parts show.
    const std::string text = Shown(merged);
    ASSERT_EQ(CaptionSplit(merged), kStatusOk);
    EXPECT_FALSE(Listed(merged));
    for (SketchObject* o : m) {
        EXPECT_EQ(o->visibility, kVisShown);
        EXPECT_TRUE(SelIsSelected(o));
    }
    EXPECT_EQ(sketch->undoNewest->verb, kUndoVerbSplitText);
    // The history holds two steps here. The first undo reverses the split and hides the valued
    // parts again, the second removes the merge.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_TRUE(Listed(merged));
    EXPECT_EQ(Shown(merged), text);
    for (SketchObject* o : m)
        EXPECT_EQ(o->visibility, CaptionValueOps(o)->hasValue(o) ? kVisHiddenByProgram : kVisShown);
    ASSERT_EQ(UndoReplay(true), kStatusOk);  // the merge itself
    EXPECT_FALSE(Listed(merged));
    for (SketchObject* o : m)
        EXPECT_EQ(o->visibility, kVisShown);
}

TEST_F(MergedText, SplittingAMergeOfCaptionsShowsThemAndUndoHidesThemAgain)
{
    SketchObject* a = Caption("<T1xa>");
    SketchObject* b = Caption("<T1xb>");
    SketchObject* merged = Merge({a, b});
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(CaptionSplit(merged), kStatusOk);
    EXPECT_FALSE(Listed(merged));
    EXPECT_EQ(a->visibility, kVisShown);
    EXPECT_EQ(b->visibility, kVisShown);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_TRUE(Listed(merged));
    EXPECT_EQ(a->visibility, kVisHiddenByProgram);
    EXPECT_EQ(b->visibility, kVisHiddenByProgram);
    EXPECT_EQ(Shown(merged), "ab");
    // Redoing the split takes the merged text out once more and shows the parts, so the step works
    // in both directions.
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_FALSE(Listed(merged));
    EXPECT_EQ(a->visibility, kVisShown);
}

TEST_F(MergedText, MergedTextWithDependentsIsHiddenBySplitNotDeleted)
{
    SketchObject* a = Caption("<T1xa>");
    SketchObject* b = Caption("<T1xb>");
    // A merged text can itself be a part. Merging it again hides it as it would a caption and
    // gives it a dependent, which keeps the split from deleting it.
    SketchObject* inner = Merge({a, b});
    ASSERT_NE(inner, nullptr);
    SketchObject* c = Caption("<T1xc>");
    SketchObject* outer = Merge({inner, c});
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(Shown(outer), "abc");
    EXPECT_EQ(inner->visibility, kVisHiddenByProgram);
    // Hidden already: the split only shows the parts.
    ASSERT_EQ(CaptionSplit(inner), kStatusOk);
    EXPECT_TRUE(Listed(inner));
    EXPECT_EQ(inner->visibility, kVisHiddenByProgram);
    EXPECT_EQ(a->visibility, kVisShown);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    ASSERT_EQ(UndoReplay(true), kStatusOk);  // the outer merge: inner shows again
    EXPECT_EQ(inner->visibility, kVisShown);
    // Shown with a dependent: hidden by the user, so that undo shows it.
    SketchObject* dependent = Make(kConstructionMergedText, {inner});
    ASSERT_NE(dependent, nullptr);
    ASSERT_EQ(CaptionSplit(inner), kStatusOk);
    EXPECT_TRUE(Listed(inner));
    EXPECT_EQ(inner->visibility, kVisHiddenByUser);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(inner->visibility, kVisShown);
    // The undo covers both halves of the split: the merged text shows again and its parts go back
    // to being hidden.
    EXPECT_EQ(a->visibility, kVisHiddenByProgram);
}

TEST_F(MergedText, ATemplateCaptionQuotesAroundTheValueAndStaysOut)
{
    SketchObject* length = Length(0, 0, 30, 40);
    // The leading equals sign together with a valid reference makes the caption a template. {1}
    // counts the other selected objects, so it means the measurement and not the caption.
    SketchObject* caption = Caption(RunMarkup("=length {1} cm"), 50, 60);
    ASSERT_NE(caption, nullptr);
    SketchObject* merged = Merge({caption, length});
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(Parents(merged), std::vector<SketchObject*>{length});
    EXPECT_EQ(Shown(merged), "length " + PartText(length, 0) + " cm");
    // The tree opens with an empty node, which a plain merge does not have. Then comes the
    // 7-character run "length " and the choice quoting parent 1. The 22 characters compared stop
    // before the choice's content, which depends on the measurement.
    EXPECT_EQ(Write(TextData(merged)->root).substr(0, 22), "<H<0><T7xlength ><?1x1");
    EXPECT_TRUE(CaptionHasOwnText(merged));
    EXPECT_EQ(caption->visibility, kVisShown);
    EXPECT_EQ(length->visibility, kVisShown);  // a template merge hides nothing
}

TEST_F(MergedText, ATemplateRenumbersTheQuotedObjectsAndDropsTheOthers)
{
    SketchObject* one = Caption("<T3xone>");
    SketchObject* two = Caption("<T3xtwo>");
    SketchObject* three = Caption("<T5xthree>");
    SketchObject* caption = Caption(RunMarkup("={1} and {3.1}!"));
    SketchObject* merged = Merge({caption, one, two, three});
    ASSERT_NE(merged, nullptr);
    // Only quoted objects become parents. With two left out, the old number 3 becomes parent 2,
    // and the references in the tree have to be renumbered to match.
    EXPECT_EQ(Parents(merged), (std::vector<SketchObject*>{one, three}));
    EXPECT_EQ(TextData(merged)->root->firstChild->nodeClass, kLayEmpty);
    LayoutNode* second = EntryChoice(merged, 1);
    // 0x10002 is part 1 in the high half and parent 2 in the low half.
    EXPECT_EQ(second->user, 0x10002u);  // part 1 of the second parent
    EXPECT_EQ(Shown(merged), "one and " + PartText(three, 1) + "!");
}

// One caption text merged with a number of "q" captions. The parent count shows whether it was
// taken as a template: a template stays out of the parents, while ordinary text is a parent itself
// and its text is shown as it stands.
struct TemplateCase {
    const char* name;
    const char* text;
    int32_t others;
    int32_t parents;  // 0: nothing is made
    const char* shown;
};

TEST_F(MergedText, WhatMakesATemplateAndWhatItQuotes)
{
    const TemplateCase cases[] = {
        {"quotes past the list stay text", "={1}{2}", 1, 1, "q{2}"},
        {"parts past the object's stay text", "={1} {1.5}", 1, 1, "q {1.5}"},
        {"a leading zero: no template", "={01}", 1, 2, "={01}q"},
        {"part 0 with its number: no template", "={1.0}", 1, 2, "={1.0}q"},
        {"no equals sign: no template", "x{1}", 1, 2, "x{1}q"},
        {"the equals sign alone: no template", "=", 1, 2, "=q"},
        {"alone it quotes nothing", "={1}", 0, 0, ""},
        {"two references in one run", "={1}/{1}", 1, 1, "q/q"},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SketchObject*> list{Caption(RunMarkup(c.text))};
        for (int32_t i = 0; i < c.others; ++i)
            list.push_back(Caption("<T1xq>"));
        SelClear();
        for (SketchObject* o : list)
            SelAdd(o);
        // Taken after the captions are created, otherwise the last of them would be mistaken for a
        // merged text.
        SketchObject* newest = sketch->lastObject;
        const int32_t beeps = gFakeClipboard.beeps;
        CaptionMergeCommand(0);
        SketchObject* made = sketch->lastObject == newest ? nullptr : sketch->lastObject;
        // A merge that makes nothing has to beep once, and a successful one must stay silent.
        EXPECT_EQ(gFakeClipboard.beeps, beeps + (c.parents == 0 ? 1 : 0));
        if (c.parents == 0) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(Parents(made).size(), static_cast<size_t>(c.parents));
        EXPECT_EQ(Shown(made), c.shown);
    }
}

TEST_F(MergedText, TextMergedToAPointStaysCentredOnIt)
{
    SketchObject* point = Free(100, 80);
    SketchObject* caption = Caption("<T4xname>");
    // The point becomes the first parent whichever way the two were selected. Only the caption
    // takes a slot entry; the point gives the position.
    for (bool pointFirst : {true, false}) {
        SketchObject* merged = pointFirst ? Merge({point, caption}, 1) : Merge({caption, point}, 1);
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->row, kConstructionCaptionOfObject);
        EXPECT_EQ(Parents(merged), (std::vector<SketchObject*>{point, caption}));
        EXPECT_EQ(Shown(merged), "name");
        EXPECT_EQ(SlotWords(merged), kValueRefWords);
        // The position is rounded to whole pixels, 150.4 to 150 and 90.6 to 91. The text is 8 + 4
        // * 7 = 36 wide, so its left edge lies at 150 - 18 = 132.
        MoveFree(point, 150.4, 90.6);
        const IntRect& b = merged->bounds;
        EXPECT_EQ(b.left, 150 - (b.right - b.left) / 2);
        EXPECT_EQ(b.top, 91 - (b.bottom - b.top) / 2);
        EXPECT_EQ(b.right - b.left, 8 + 4 * 7);
        EXPECT_EQ(caption->visibility, kVisShown);
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_FALSE(Listed(merged));
    }
    int32_t beeps = gFakeClipboard.beeps;
    EXPECT_EQ(Merge({caption, Caption("<T1xz>")}, 1), nullptr);  // no point
    EXPECT_EQ(gFakeClipboard.beeps, beeps + 1);
}

TEST_F(MergedText, PartsThatKeepTheirTextAreBuiltOnceUntilNamesChange)
{
    SketchObject* point = Free(1, 1);
    SketchObject* caption = Caption("<T1xa>");
    // The two parts behave differently: the point quotes its name, which a refresh leaves alone,
    // while the caption quotes text that may change.
    SketchObject* merged = Merge({point, caption});
    ASSERT_NE(merged, nullptr);
    LayoutNode* name = ShownAlternative(merged, 0);
    LayoutNode* text = ShownAlternative(merged, 1);
    ASSERT_NE(name, nullptr);
    // The caption's part changes: skipped once, rebuilt at the next refresh.
    CaptionRefreshValueRefs(merged, true);
    EXPECT_EQ(ShownAlternative(merged, 0), name);
    EXPECT_EQ(ShownAlternative(merged, 1), text);
    CaptionRefreshValueRefs(merged, true);
    EXPECT_EQ(ShownAlternative(merged, 0), name);
    EXPECT_NE(ShownAlternative(merged, 1), text);
    text = ShownAlternative(merged, 1);
    // The entry's stamp no longer matches the parent's count, which overrides the one-time skip
    // seen above.
    ++caption->recomputeCount;  // recomputed since: rebuilt at once
    CaptionRefreshValueRefs(merged, true);
    EXPECT_NE(ShownAlternative(merged, 1), text);
    text = ShownAlternative(merged, 1);
    CaptionRefreshValueRefs(merged, false);  // without refreshChanged nothing filled is rebuilt
    EXPECT_EQ(ShownAlternative(merged, 1), text);
    // A name change empties the parts that show names: both, for these classes.
    CaptionClearNameRefs(merged);
    EXPECT_EQ(LayChoiceCount(EntryChoice(merged, 0)), 0);
    EXPECT_EQ(LayChoiceCount(EntryChoice(merged, 1)), 0);
    // Emptied choices are filled even though refreshChanged is false; that flag only governs
    // choices that already have content.
    CaptionRefreshValueRefs(merged, false);
    EXPECT_NE(ShownAlternative(merged, 0), nullptr);
    EXPECT_EQ(LayChoiceCount(EntryChoice(merged, 1)), 1);
    EXPECT_EQ(Shown(merged), std::string(GetObjectLabel(point, 2, nullptr)) + "a");  // the point's name, then the caption's
}

TEST_F(MergedText, OnlyChoicesThatQuoteAParentsPartAreReferences)
{
    SketchObject* a = Caption("<T1xa>");
    // Parent 0, parent 2 of one, part 2 of a caption (it offers 0 and 1), a nested choice.
    TextInitRecord init = {.root = ParseTree("<H<?0x1><?0x0><?0x2><?0x20001><?1x1<?0x1>><T1xq>>").release(),
                           .style = {}, .x = 0, .y = 0};
    SketchObject* merged = CreateFromRow(kConstructionMergedText, Handles({a}), &init);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(SlotWords(merged), 2 * kValueRefWords);
    EXPECT_EQ(EntryWord(merged, 0, 0), a->handle);
    EXPECT_EQ(EntryWord(merged, 1, 1), 0u);
    EXPECT_EQ(LayChoiceCount(EntryChoice(merged, 1)), 0);  // collected empty
    RecomputeObject(merged, nullptr, true);
    // The first and the fifth choice each show "a" and the plain run adds "q". The three choices
    // that are not references contribute nothing.
    EXPECT_EQ(Shown(merged), "aaq");
}

TEST_F(MergedText, TheShownValueIsTheOneMeasurementQuoted)
{
    SketchObject* length = Length(0, 0, 3, 4);
    SketchObject* other = Length(0, 0, 6, 8);
    SketchObject* caption = Caption("<T1xa>");
    SketchObject* found = nullptr;
    SketchObject* one = Merge({caption, length});
    // The quoted caption does not count, so the one measurement is unambiguous. The search also
    // goes through a merged text inside another, as the nested case shows.
    EXPECT_EQ(CaptionShownValue(one, &found), 1);
    EXPECT_EQ(found, length);
    SketchObject* nested = Merge({one, Caption("<T1xb>")});
    EXPECT_EQ(CaptionShownValue(nested, &found), 1);
    EXPECT_EQ(found, length);
    SketchObject* two = Merge({length, other});
    EXPECT_EQ(CaptionShownValue(two, &found), 0);
    // With two measurements there is no single answer, and the pointer left from the earlier call
    // must be reset to null.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(CaptionShownValue(caption, &found), 0);
}

// One kind of merged text, the user's answer, and the code of the question expected for it. The
// question depends on how the text was merged and not on the answer.
struct SplitAskCase {
    const char* name;
    bool toPoint;
    bool ownText;
    bool yes;
    StatusCode asked;
};

TEST_F(MergedText, EditingMergedTextAsksBeforeSplitting)
{
    const SplitAskCase cases[] = {
        {"plain merge", false, false, true, 122},
        {"merged to a point", true, false, true, 123},
        {"custom template", false, true, true, 124},
        {"answered no", false, false, false, 122},
    };
    for (const SplitAskCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostScope host;
        host.SetAnswer(c.yes);
        SketchObject* value = Caption("<T1xv>");
        SketchObject* merged = c.toPoint  ? Merge({Free(5, 5), value}, 1)
                               : c.ownText ? Merge({Caption("<T4x={1}>"), value})
                                           : Merge({value});
        ASSERT_NE(merged, nullptr);
        // A refusal is not an error: the command returns kStatusOk for both answers, and only
        // whether the text is still listed tells them apart.
        EXPECT_EQ(CaptionSplitCommand(merged), kStatusOk);
        ASSERT_EQ(host.Calls().size(), 1u);
        EXPECT_EQ(host.Calls()[0].code, c.asked);
        EXPECT_EQ(Listed(merged), !c.yes);
    }
}

TEST_F(MergedText, TheSplitCommandAsksOnlyAboutCustomTemplates)
{
    FakeHostScope host;
    host.SetAnswer(false);
    SketchObject* value = Caption("<T1xv>");
    SketchObject* custom = Merge({Caption("<T4x={1}>"), value});
    ASSERT_NE(custom, nullptr);
    // CaptionSplitAsk takes no object and works on the selection, which a merge leaves on its new
    // text.
    EXPECT_EQ(CaptionSplitAsk(), kStatusOk);
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].code, 125);
    EXPECT_TRUE(Listed(custom));
    SketchObject* plain = Merge({Caption("<T1xw>")});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(CaptionSplitAsk(), kStatusOk);
    // The answer is still no, so the plain text could only have been split without being asked
    // about. The count of calls stays at 1.
    EXPECT_EQ(host.Calls().size(), 1u);
    EXPECT_FALSE(Listed(plain));
}

// ---- Under allocation failures

int32_t CountListed()
{
    int32_t n = 0;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        ++n;
    return n;
}

TEST_F(MergedText, MergeAndSplitUnderAllocationFailures)
{
    SketchObject* a = Caption("<T1xa>");
    SketchObject* b = Caption("<T2xbb>");
    SketchObject* m = Length(0, 0, 3, 4);
    // Taken once everything is set up, so that it includes the measurement's segment and points.
    const int32_t objects = CountListed();
    SketchObject* merged = nullptr;
    StatusCode status = kStatusOk;
    // The first lambda is the attempt, the second checks it and learns whether an allocation
    // failed. As attempts repeat, the check has to put the sketch back as it was.
    RunWithAllocFailures(
        [&] {
            // Selected anew for each attempt, because a successful merge moves the selection to
            // its result.
            Select({a, b, m});
            SketchObject* newest = sketch->lastObject;
            status = CaptionMergeCommand(0);
            merged = sketch->lastObject == newest ? nullptr : sketch->lastObject;
        },
        [&](bool fired) {
            EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory);
            if (status != kStatusOk) {
                EXPECT_TRUE(fired);
                EXPECT_EQ(merged, nullptr);
                EXPECT_EQ(CountListed(), objects);
                EXPECT_EQ(a->visibility, kVisShown);
                return;
            }
            ASSERT_NE(merged, nullptr);
            EXPECT_EQ(Parents(merged).size(), 3u);
            // A merge may succeed although an allocation failed on the way. The object and its
            // parents must then be complete, but its text is compared only when nothing failed.
            if (!fired) {
                EXPECT_EQ(Shown(merged), "abb" + PartText(m, 0));
            }
            ASSERT_EQ(UndoReplay(true), kStatusOk);
            EXPECT_EQ(a->visibility, kVisShown);
            // Dropping the history after the undo keeps steps from piling up, so the next attempt
            // starts from the same state.
            UndoDropHistory(sketch, 0);
        });
    Select({a, b});
    merged = Merge({a, b});
    ASSERT_NE(merged, nullptr);
    RunWithAllocFailures(
        [&] { status = CaptionSplit(merged); },
        [&](bool) {
            EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory);
            // A failed split has to change nothing: the merged text stays listed and its parts
            // hidden, so the next attempt can split the same object.
            if (status != kStatusOk) {
                EXPECT_TRUE(Listed(merged));
                EXPECT_EQ(a->visibility, kVisHiddenByProgram);
                return;
            }
            EXPECT_FALSE(Listed(merged));
            EXPECT_EQ(a->visibility, kVisShown);
            // Undoing a successful split restores the merged text that the following attempt
            // needs.
            ASSERT_EQ(UndoReplay(true), kStatusOk);
            EXPECT_TRUE(Listed(merged));
            EXPECT_EQ(Shown(merged), "abb");
            EXPECT_EQ(a->visibility, kVisHiddenByProgram);
        });
}

TEST_F(MergedText, TemplateAndPointMergesUnderAllocationFailures)
{
    SketchObject* one = Caption("<T3xone>");
    SketchObject* two = Caption("<T3xtwo>");
    // The references stand in reverse order, so the expected "two one." also shows that the text
    // follows the template and not the order of selection.
    SketchObject* caption = Caption(RunMarkup("={2} {1}."));
    SketchObject* point = Free(10, 10);
    for (int32_t toPoint : {0, 1}) {
        SketchObject* merged = nullptr;
        StatusCode status = kStatusOk;
        // Counted afresh for each kind of merge, before its first attempt.
        const int32_t objects = CountListed();
        RunWithAllocFailures(
            [&] {
                if (toPoint)
                    Select({point, one});
                else
                    Select({caption, one, two});
                SketchObject* newest = sketch->lastObject;
                status = CaptionMergeCommand(toPoint);
                merged = sketch->lastObject == newest ? nullptr : sketch->lastObject;
            },
            [&](bool fired) {
                EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory);
                if (status != kStatusOk) {
                    EXPECT_EQ(CountListed(), objects);
                    return;
                }
                ASSERT_NE(merged, nullptr);
                if (!toPoint && !fired) {
                    EXPECT_EQ(Shown(merged), "two one.");
                }
                ASSERT_EQ(UndoReplay(true), kStatusOk);
                EXPECT_EQ(CountListed(), objects);
                UndoDropHistory(sketch, 0);
            });
    }
}

TEST_F(MergedText, ANewCaptionOpensForEditingOrIsNotMade)
{
    StatusCode status = kStatusOk;
    // A null object asks for a new caption at the given place, here 12 across and 34 down.
    RunWithAllocFailures(
        [&] { status = CaptionEditOrCreate(nullptr, 12, 34); },
        [&](bool) {
            if (status != kStatusOk) {
                EXPECT_TRUE(status == kStatusNoMemory || status == kStatusNoEditorMemory);
                // The sketch starts empty and every successful attempt removes its caption below,
                // so after a failure the list has to be empty again.
                EXPECT_EQ(sketch->firstObject, nullptr);
                return;
            }
            SketchObject* caption = sketch->lastObject;
            ASSERT_NE(caption, nullptr);
            // The handle is read while the caption surely exists. Closing the editor may remove
            // the caption, and its pointer could not be used to find that out.
            const uint32_t handle = caption->handle;
            EXPECT_EQ(caption->kind, 19);
            EXPECT_TRUE(caption->defined);
            EXPECT_EQ(caption->bounds.left, 12);
            EXPECT_EQ(caption->bounds.top, 34);
            EXPECT_NE(sketch->textEditor, nullptr);
            LayEditFree(sketch->textEditor, 0);
            // Looks the caption up again by its handle and deletes it only if it is still listed,
            // leaving an empty sketch for the next attempt.
            if (SketchObject* left = ObjFromHandle(handle); left && ObjIsListed(left))
                DeleteObject(left, true, true);
        });
}

}  // namespace
