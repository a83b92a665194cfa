/*
 * Tests text runs and the nodes around them: how a run's buffer grows, what survives a failed
 * allocation, how changes mark a tree for a new layout, and how text is classed as compound. Trees
 * are built from markup or as single nodes, changed through the layout functions, then checked as
 * markup, plain text or fields. Tree owns each root, while child pointers taken from it are only
 * borrowed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fail_heap.h"
#include "text_fixture.h"

namespace {

using TextRuns = TextTest;

// A new buffer has room for the text, its zero and 16 spare bytes: 5 + 1 + 16 = 22, and later 22 +
// 1 + 16 = 39. While the text still fits, the pointer must not change.
TEST_F(TextRuns, AppendGrowsTheBufferOnlyWhenFull)
{
    Tree run(LayNodeNew(kLayText, nullptr, 0));
    ASSERT_TRUE(LayTextSetChars(run.get(), "abcde", 5));
    const LayTextPart* part = LayPart<LayTextPart>(run.get());
    EXPECT_EQ(part->allocated, 22);
    const char* before = part->text;
    ASSERT_TRUE(LayTextAppend(run.get(), "0123456789", 10));  // 5 + 10 + 1 <= 22
    EXPECT_EQ(part->text, before);
    EXPECT_EQ(part->allocated, 22);
    ASSERT_TRUE(LayTextAppend(run.get(), "ABCDEFG", 7));  // needs 23 bytes
    EXPECT_EQ(part->allocated, 39);
    EXPECT_EQ(Text(run.get()), "abcde0123456789ABCDEFG");
    EXPECT_EQ(part->text[part->length], '\0');
    // A run without a buffer gets one.
    Tree empty(LayNodeNew(kLayText, nullptr, 0));
    ASSERT_TRUE(LayTextAppend(empty.get(), "xy", 2));
    EXPECT_EQ(Text(empty.get()), "xy");
}

TEST_F(TextRuns, FailedAllocationKeepsTheOldText)
{
    Tree run(LayNodeNew(kLayText, nullptr, 0));
    ASSERT_TRUE(LayTextSetString(run.get(), "kept"));
    FailHeapScope heap;
    heap.Arm(1, true);
    EXPECT_EQ(LayTextSetChars(run.get(), "other", 5), 0);
    // "kept" and these 20 characters need 25 bytes, which is more than its buffer has, so the
    // append must allocate and fail.
    EXPECT_EQ(LayTextAppend(run.get(), "0123456789abcdefghij", 20), 0);
    heap.Disarm();
    EXPECT_EQ(Text(run.get()), "kept");
    int32_t length = -1;
    EXPECT_EQ(LayTextGet(run.get(), &length), LayPart<LayTextPart>(run.get())->text);
    EXPECT_EQ(length, 4);
}

// The changed run is marked 1 and the row above it 2. The next layout gives 3 + 1 characters of
// advance 7, so 28.
TEST_F(TextRuns, SettingTextMarksTheRunDirty)
{
    Tree tree = ParseTree("<H<T1xa><T1xb>>");
    LayDrawContext ctx = Context();
    LayNodeLayout(tree.get(), &ctx);
    LayTextSetString(tree->firstChild, "abc");
    EXPECT_EQ(tree->firstChild->dirty, 1);
    EXPECT_EQ(tree->dirty, 2);
    LayNodeLayout(tree.get(), &ctx);
    EXPECT_EQ(tree->width, 28);
}

// A space or an operator makes a text compound, even a leading minus; brackets alone do not. A
// style node answers for its child.
TEST_F(TextRuns, GroupingByCharacters)
{
    struct Case {
        const char* text;
        int32_t grouping;
    } cases[] = {{"x1", 0}, {"a b", 1}, {"a+b", 1}, {"-1", 1}, {"a/b", 1}, {"2*x", 1}, {"a<b", 1},
                 {"b>a", 1}, {"n!", 1}, {"", 0}, {"(x)", 0}};
    for (const Case& c : cases) {
        Tree run(LayNodeFromText(c.text, std::string(c.text).size(), false));
        EXPECT_EQ(LayIsCompound(run.get()), c.grouping) << c.text;
    }
    Tree style = ParseTree("<SW2<T3xa b>>");
    EXPECT_EQ(LayIsCompound(style.get()), 1);
}

TEST_F(TextRuns, PlaceholderTextIsAQuestionMark)
{
    Tree row = ParseTree("<H<T1xa>>");
    LayoutNode* placeholder = LayNewPlaceholderText(row.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(Write(row.get()), "<H<T1xa><T1x?>>");
    FailHeapScope heap;
    heap.Arm(2);  // the node is made, its text is not
    EXPECT_EQ(LayNewPlaceholderText(row.get()), nullptr);
    heap.Disarm();
    EXPECT_EQ(Write(row.get()), "<H<T1xa><T1x?>>");
}

// Size and weight replace the old values, but the level is added: 1 + 1 = 2. Size 14 is written as
// the hex digit E.
TEST_F(TextRuns, StyleNodeSetStyleAddsLevels)
{
    Tree node = ParseTree("<SW2+1<T1xa>>");
    TextStyle change{};
    change.size = 14;
    change.weight = 1;
    change.level = 1;
    LayStyleNodeSetStyle(node.get(), change);
    EXPECT_EQ(Write(node.get()), "<S#EW1+2<T1xa>>");
}

}  // namespace
