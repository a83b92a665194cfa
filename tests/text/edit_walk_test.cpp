// The cut and line-break walks (modes 6 and 8) of every class, driven the way
// the tree edits drive them: ranges start and end at leaf boundaries, the cut
// visit moves nodes wholly in the range into the cut row, and the root is
// normalized afterwards.
#include <gtest/gtest.h>

#include <string>

#include "core/text/layout_parts.h"
#include "core/text/layout_row.h"
#include "fail_heap.h"
#include "text_fixture.h"

namespace {

using EditWalk = TextTest;

// A node wholly in the range goes to the cut parent, an empty node takes its place.
void CutVisit(LayoutNode* node, LayWalk* walk)
{
    if (walk->pos < walk->start || walk->pos + node->charCount > walk->end)
        return LayWalkVisit(node, walk);
    LayoutNode* empty = LayNodeNew(kLayEmpty, nullptr, 0);
    if (node->parent)
        LayReplaceChild(node->parent, node, empty);
    else {
        LayNodeFree(empty);
        walk->newRoot = nullptr;
    }
    LayAppendChild(walk->cutParent, node);
}

struct CutResult {
    std::string remaining, cut;
    int32_t removedBefore;
};

CutResult Cut(const std::string& markup, int32_t start, int32_t end)
{
    Tree tree = ParseTree(markup);
    Tree cutRow(LayNewHoldingRow());
    if (!tree || !cutRow)
        return {"unparsed", "", 0};
    LayDrawContext ctx = Context();
    LayWalk walk;
    LayWalkInit(tree.get(), &ctx, start, end, &walk, nullptr);
    walk.mode = kWalkCut;
    walk.visit = CutVisit;
    walk.cutTop = walk.cutParent = cutRow.get();
    walk.newRoot = tree.get();
    walk.visit(tree.get(), &walk);
    (void)tree.release();  // the walk's new root, or in the cut row
    LayoutNode* root = walk.newRoot;
    Tree remaining(root ? LayNodeNormalize(root, nullptr) : LayNodeNew(kLayEmpty, nullptr, 0));
    Tree cut(LayNodeNormalize(cutRow.release(), nullptr));
    LayNodeLayout(remaining.get(), &ctx);
    return {Write(remaining.get()), Write(cut.get()), walk.removedBefore};
}

TEST_F(EditWalk, Cuts)
{
    struct Case {
        const char* markup;
        int32_t start, end;
        const char* remaining;
        const char* cut;
        int32_t removedBefore;
    };
    const Case cases[] = {
        // From before the opening parenthesis into the content: the brackets go.
        {"<H<T1xa><(<H<T1xb><T1xc>>>>", 1, 3, "<T2xac>", "<(<T1xb>>", 0},
        // Inside the content only.
        {"<H<T1xa><(<H<T1xb><T1xc>>>>", 2, 3, "<H<T1xa><(<T1xc>>>", "<T1xb>", 0},
        // From inside past the closing stop: the opening stop vanishes before the range.
        {"<H<(<H<T1xb><T1xc>>><T1xd>>", 2, 5, "<T1xb>", "<H<(<T1xc>><T1xd>>", 1},
        // The radical stays when only its end is passed.
        {"<H<R<H<T1xb><T1xc>>><T1xd>>", 2, 5, "<R<T1xb>>", "<T2xcd>", 0},
        // Over a fraction's bar: numerator and denominator stay in a row.
        {"</<H<T1x1><T1x2>><H<T1x3><T1x4>>>", 2, 5, "<T2x14>", "</<T1x2><T1x3>>", 1},
        {"</<H<T1x1><T1x2>><H<T1x3><T1x4>>>", 2, 3, "</<T1x1><T2x34>>", "<T1x2>", 0},
        // A fraction's numerator alone, from its first stop: the stop stays.
        {"<H<T1xa></<H<T1x1><T1x2>><T1x3>>>", 1, 3, "<H<T1xa></<T1x2><T1x3>>>", "<T1x1>", -1},
        // Over a script's stop: a new script node in the cut tree, the node stays.
        {"<+<H<T1xx><T1xy>><H<T1x2><T1x3>>>", 1, 4, "<+<T1xx><T1x3>>", "<+<T1xy><T1x2>>", 0},
        // Over a line end: the lines join.
        {"<VL<H<T1xa><T1xb>><H<T1xc><T1xd>>>", 1, 4, "<T2xad>", "<VL<T1xb><T1xc>>", 0},
        {"<VL<H<T1xa><T1xb>><T1xc><T1xd>>", 1, 2, "<VL<T1xa><T1xc><T1xd>>", "<T1xb>", 0},
    };
    for (const Case& c : cases) {
        CutResult r = Cut(c.markup, c.start, c.end);
        EXPECT_EQ(r.remaining, c.remaining) << c.markup << " " << c.start << ".." << c.end;
        EXPECT_EQ(r.cut, c.cut) << c.markup << " " << c.start << ".." << c.end;
        EXPECT_EQ(r.removedBefore, c.removedBefore) << c.markup;
    }
}

// The line break as the editor makes it; "refused" when a structure refuses.
std::string Break(const std::string& markup, int32_t pos, bool inside, bool plain = false)
{
    Tree tree = ParseTree(markup);
    if (!tree)
        return "unparsed";
    LayDrawContext ctx = Context();
    LayWalk walk;
    LayWalkInit(tree.get(), &ctx, pos, pos, &walk, nullptr);
    walk.mode = kWalkSplit;
    walk.breakInside = inside;
    walk.visit(tree.get(), &walk);
    LayoutNode* root = tree.release();
    if (!walk.escaped) {
        if (LayStackFromParts(&root, &walk, kAlignLeft))
            walk.notDone = 0;
    }
    LayNodeFree(walk.leftPart);
    LayNodeFree(walk.rightPart);
    Tree result(root);
    if (walk.notDone)
        return "refused";
    while (result->parent)
        (void)result.release(), result.reset(result->parent);
    Tree normalized(LayNodeNormalize(result.release(), nullptr));
    LayNodeLayout(normalized.get(), &ctx);
    return plain ? Plain(normalized.get()) : Write(normalized.get());
}

TEST_F(EditWalk, LineBreaks)
{
    struct Case {
        const char* markup;
        int32_t pos;
        bool inside;
        const char* result;
    };
    const Case cases[] = {
        {"<T2xab>", 2, false, "<VL<T2xab><0>>"},
        {"<T2xab>", 1, false, "<VL<T1xa><T1xb>>"},
        {"<T2xab>", 0, false, "<VL<0><T2xab>>"},
        {"<H<T2xab></<T1x1><T1x2>>>", 1, false, "<VL<T1xa><H<T1xb></<T1x1><T1x2>>>>"},
        // At a fraction's first stop the fraction goes down whole.
        {"<H<T1xa></<T1x1><T1x2>>>", 1, false, "<VL<T1xa></<T1x1><T1x2>>>"},
        // Inside a structure only with permission; the break stays inside.
        {"</<T2x12><T1x3>>", 2, false, "refused"},
        {"</<T2x12><T1x3>>", 2, true, "</<VC<T1x1><T1x2>><T1x3>>"},
        {"<H<T1xa><(<T2xbc>>>", 3, false, "refused"},
        {"<H<T1xa><(<T2xbc>>>", 3, true, "<H<T1xa><(<VC<T1xb><T1xc>>>>"},
        {"<+<T2xxy><T1x2>>", 1, true, "<+<VR<T1xx><T1xy>><T1x2>>"},
        {"<+<T2xxy><T2x23>>", 4, true, "<+<T2xxy><VL<T1x2><T1x3>>>"},
        // A stack takes the halves as lines; at a line end an empty line follows.
        {"<VL<T2xab><T2xcd>>", 1, false, "<VL<T1xa><T1xb><T2xcd>>"},
        {"<VL<T2xab><T2xcd>>", 2, false, "<VL<T2xab><0><T2xcd>>"},
        // Both halves keep the style.
        {"<H<T1xa><SW2<T2xbc>>>", 2, false, "<VL<H<T1xa><SW2<T1xb>>><SW2<T1xc>>>"},
        {"<H<T1xa><!70><T1xb>>", 1, false, "<VL<T1xa><H<!70><T1xb>>>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Break(c.markup, c.pos, c.inside), c.result) << c.markup << " at " << c.pos;
}

TEST_F(EditWalk, UnderFailingAllocations)
{
    const char* breakMarkup = "<H<T1xa><SW2<(<T2xbc>>><VL<T1xd><T1xe>>>";
    const char* cutMarkup = "<H<T1xa></<H<T1x1><T1x2>><H<T1x3><T1x4>>><VL<T1xd><T1xe>>>";
    EXPECT_EQ(Break(breakMarkup, 3, true), "<VL<H<T1xa><SW2<(<VC<T1xb><T1xc>>>><T1xd>><T1xe>>");
    std::string broken = Break(breakMarkup, 3, true, true);
    CutResult cut = Cut(cutMarkup, 3, 9);
    EXPECT_EQ(cut.remaining, "<VL<T2xa1><T1xe>>");
    EXPECT_EQ(cut.cut, "<H</<T1x2><T2x34>><T1xd>>");
    RunWithAllocFailures(
        [&] {
            // A normalize step short of memory leaves the tree unsimplified,
            // so the plain texts are compared.
            std::string b = Break(breakMarkup, 3, true, true);
            if (b != "refused" && b != "unparsed") {
                EXPECT_EQ(b, broken);
            }
            CutResult c = Cut(cutMarkup, 3, 9);
            EXPECT_FALSE(c.remaining.empty());
        },
        [](bool) {});
}

}  // namespace
