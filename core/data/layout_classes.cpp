// The layout class table: one row per tag letter, in class-id order. The
// engine skips an empty slot or takes its answer as 0. The parser takes the
// first row whose tag letter matches.
#include <iterator>

#include "core/text/layout.h"
#include "core/text/layout_delim.h"
#include "core/text/layout_parts.h"
#include "core/text/layout_row.h"
#include "core/text/layout_script.h"
#include "core/text/layout_symbol.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"

// Builds the constant table that tells the layout engine how each kind of node is sized, parsed,
// measured, drawn, hit-tested and written out. Small constexpr builders fill the rows of classes
// that share methods, and the remaining rows are spelled out in place. A row's position must equal
// its class id, and compile-time checks at the end stop the build when an id or tag is out of
// place. The size helpers give a node's bytes as the common LayoutNode plus the part its class
// adds.
template <typename Part>
inline constexpr int32_t kSizeWith = static_cast<int32_t>(sizeof(LayoutNode) + sizeof(Part));
// For classes that add no part of their own, such as the row, the scripts and the placeholder. A
// class whose methods use a part must take kSizeWith instead, or its instance size would not cover
// that part.
inline constexpr int32_t kNodeSize = static_cast<int32_t>(sizeof(LayoutNode));

// Shared by the 'H' and 'S' rows, which also share their walk and child position methods. The
// stack takes only the caret flag out of this set.
inline constexpr uint32_t kGroupFlags = kLayCaretEndInLastChild | kLayWordContinues | kLayInsertDescendsLast;

using CreateForEditor = LayoutNode* (*)(LayoutNode**, LayoutNode**, LayoutNode**);

// The five delimited classes share every method but the editor's creation.
static constexpr LayoutClass Delimited(int32_t id, char tag, CreateForEditor create)
{
    // The init, destroy, childStyle, writeParams and needsGrouping slots stay empty here, so the
    // engine skips them or reads 0. Changing a method here changes all five classes at once, while
    // id, tag and create are what tell their rows apart.
    return {.id = id, .instanceSize = kSizeWith<LayDelimPart>, .flags = 0, .edge = LayEdgeForward,
            .measure = LayDelimMeasure, .draw = LayDelimDraw, .walk = LayDelimWalk, .hit = LayDelimHit,
            .childPosition = LayDelimChildPosition, .normalize = LayHoistNormalize, .createForEditor = create,
            .parse = LayParseChildren, .writePlain = LayDelimWritePlain, .copyOwn = LayDelimCopyOwn,
            .keepsOneLine = LayAnswerOneForChild, .tag = tag};
}

// Superscripts and subscripts share every method but creation and plain text.
static constexpr LayoutClass Script(int32_t id, char tag, CreateForEditor create,
                                    size_t (*writePlain)(const LayoutNode*, char*, const LayWriteOptions*))
{
    // Unlike the delimited classes, scripts fill childStyle and needsGrouping, and they need only
    // the plain node size because no part is added. There is no copyOwn for the same reason.
    return {.id = id, .instanceSize = kNodeSize, .flags = 0, .edge = LayScriptEdge, .measure = LayScriptMeasure,
            .draw = LayScriptDraw, .walk = LayScriptWalk, .hit = LayScriptHit,
            .childPosition = LayScriptChildPosition, .childStyle = LayScriptChildStyle,
            .normalize = LayScriptNormalize, .createForEditor = create, .parse = LayParseChildren,
            .writePlain = writePlain, .needsGrouping = LayScriptNeedsGrouping,
            .keepsOneLine = LayAnswerOneForChild, .tag = tag};
}

// Text runs, empty nodes and fields share their leaf methods.
static constexpr LayoutClass Leaf(int32_t id, uint32_t flags, char tag)
{
    // The size includes LayTextPart for every leaf, since init, destroy and the other methods here
    // are the text ones whatever the tag. Parse and the writers are left empty for the callers to
    // fill, and the child slots stay empty.
    return {.id = id, .instanceSize = kSizeWith<LayTextPart>, .flags = flags, .edge = LayTextEdge,
            .measure = LayTextMeasure, .draw = LayTextDraw, .init = LayTextInit, .destroy = LayTextDestroy,
            .walk = LayTextWalk, .hit = LayTextHit, .tag = tag};
}

// Takes the row by value, so the caller's row is untouched and the changed copy is returned. It
// replaces only the parse slot.
static constexpr LayoutClass With(LayoutClass row, int32_t (*parse)(int32_t, LayoutNode**, LayCursor*, LayoutNode*,
                                                                      LayoutContext*))
{
    row.parse = parse;
    return row;
}

// Adds to the leaf methods what only real text needs: its own parameters, plain text, copying and
// a grouping answer.
static constexpr LayoutClass TextRow()
{
    // Text carries kLayWordContinues, as the symbol row does, while the leaves made by EmptyRow
    // pass 0 for their flags.
    LayoutClass row = Leaf(kLayText, kLayWordContinues, 'T');
    row.parse = LayTextParse;
    row.writeParams = LayTextWriteParams;
    row.writePlain = LayTextWritePlain;
    row.copyOwn = LayTextCopyOwn;
    row.needsGrouping = LayTextNeedsGrouping;
    return row;
}

// Serves the '0' and 'F' rows, which differ only in id, tag and parser. Their writeParams, copyOwn
// and needsGrouping slots stay empty, so grouping is answered as 0.
static constexpr LayoutClass EmptyRow(int32_t id, char tag,
                                      int32_t (*parse)(int32_t, LayoutNode**, LayCursor*, LayoutNode*, LayoutContext*))
{
    LayoutClass row = With(Leaf(id, 0, tag), parse);
    row.writePlain = LayWritePlainChildren;
    return row;
}

// Rows must stay in class-id order: the parentheses row stands third, so kLayParens has to be 2. A
// new class needs its row at the index of its id, its letter at the same index in kTags, and a tag
// no earlier row uses, or the parser would stop at the earlier one. The placeholder fills only
// parse, so it is neither measured nor drawn through this table. A choice puts LayRefuseCopy in
// copyOwn, where other classes have a copying method or an empty slot.
constexpr LayoutClass gLayoutClasses[kLayClassCount] = {
    {.id = kLayRow, .instanceSize = kNodeSize, .flags = kGroupFlags,
     .edge = LayEdgeForward, .measure = LayRowMeasure, .draw = LayDrawChildren, .walk = LayRowWalk,
     .hit = LayRowHit, .childPosition = LayRowChildPosition, .normalize = LayRowNormalize,
     .parse = LayParseChildren, .writePlain = LayWritePlainChildren, .needsGrouping = LayNeedsGroupingAny,
     .tag = 'H'},
    {.id = kLayStack, .instanceSize = kSizeWith<LayStackPart>, .flags = kLayCaretEndInLastChild,
     .edge = LayEdgeNotText, .measure = LayStackMeasure, .draw = LayDrawChildren, .init = LayStackInit,
     .walk = LayStackWalk, .hit = LayStackHit, .childPosition = LayStackChildPosition,
     .normalize = LayStackNormalize, .parse = LayStackParse, .writeParams = LayStackWriteParams,
     .writePlain = LayStackWritePlain, .copyOwn = LayStackCopyOwn, .needsGrouping = LayAnswerOne, .tag = 'V'},
    Delimited(kLayParens, '(', LayParensCreate),
    Delimited(kLayBrackets, '[', LayBracketsCreate),
    Delimited(kLayBraces, '{', LayBracesCreate),
    Delimited(kLayBars, '|', LayBarsCreate),
    Delimited(kLayRadical, 'R', LayRadicalCreate),
    TextRow(),
    {.id = kLayFraction, .instanceSize = kSizeWith<LayFractionPart>, .flags = 0, .edge = LayEdgeNotText,
     .measure = LayFractionMeasure, .draw = LayFractionDraw, .walk = LayFractionWalk, .hit = LayFractionHit,
     .childPosition = LayFractionChildPosition, .normalize = LayHoistNormalize,
     .createForEditor = LayFractionCreate, .parse = LayParseChildren, .writePlain = LayFractionWritePlain,
     .keepsOneLine = LayAnswerOneForChild, .tag = '/'},
    {.id = kLayStyle, .instanceSize = kSizeWith<TextStyle>, .flags = kGroupFlags,
     .edge = LayEdgeForward, .measure = LayStyleMeasure, .draw = LayStyleDraw, .walk = LayRowWalk,
     .hit = LayStyleHit, .childPosition = LayRowChildPosition, .childStyle = LayStyleChildStyle,
     .normalize = LayStyleNormalize, .parse = LayStyleParse, .writeParams = LayStyleWriteParams,
     .writePlain = LayWritePlainChildren, .copyOwn = LayStyleCopyOwn, .needsGrouping = LayNeedsGroupingAny,
     .tag = 'S'},
    Script(kLaySuperscript, '+', LaySuperscriptCreate, LaySuperscriptWritePlain),
    {.id = kLaySymbol, .instanceSize = kSizeWith<LaySymbolPart>, .flags = kLayWordContinues, .edge = LayTextEdge,
     .measure = LaySymbolMeasure, .draw = LaySymbolDraw, .walk = LayLeafWalk, .hit = LayLeafHit,
     .parse = LaySymbolParse, .writeParams = LaySymbolWriteParams, .writePlain = LaySymbolWritePlain,
     .copyOwn = LaySymbolCopyOwn, .needsGrouping = LaySymbolNeedsGrouping, .tag = '!'},
    Script(kLaySubscript, '-', LaySubscriptCreate, LaySubscriptWritePlain),
    EmptyRow(kLayEmpty, '0', LayEmptyParse),
    {.id = kLayPlaceholder, .instanceSize = kNodeSize, .flags = 0, .parse = LayPlaceholderParse, .tag = '%'},
    {.id = kLayChoice, .instanceSize = kSizeWith<LayChoicePart>, .flags = 0, .edge = LayChoiceEdge,
     .measure = LayChoiceMeasure, .draw = LayChoiceDraw, .init = LayChoiceInit, .destroy = LayChoiceDestroy,
     .walk = LayLeafWalk, .hit = LayLeafHit, .parse = LayChoiceParse, .writeParams = LayChoiceWriteParams,
     .writePlain = LayChoiceWritePlain, .copyOwn = LayRefuseCopy, .needsGrouping = LayChoiceNeedsGrouping,
     .tag = '?'},
    EmptyRow(kLayField, 'F', LayFieldParse),
};

static_assert(std::size(gLayoutClasses) == kLayClassCount);

// Runs in the compiler, which is why the table and the builders it uses are constexpr. It compares
// both id and tag, so a row moved with its id or given the wrong letter is caught.
static constexpr bool LayoutRowsInOrder()
{
    // One letter per class id, in table order: index 0 is 'H', index 7 is 'T' and index 16 is 'F'.
    constexpr char kTags[] = "HV([{|RT/S+!-0%?F";
    // sizeof counts the closing null, so the 17 letters give 18 - 1 = 17. This keeps the loop
    // below from comparing a row with the null or reading past the string.
    static_assert(sizeof kTags - 1 == kLayClassCount);
    // For c = 8 the row must have id 8 and tag '/', which is the fraction. If the fraction and
    // style rows were swapped, index 8 would hold the style's id and 'S', and the result would be
    // false.
    for (int32_t c = 0; c < kLayClassCount; ++c)
        if (gLayoutClasses[c].id != c || gLayoutClasses[c].tag != kTags[c])
            return false;
    return true;
}
// A false result stops the build, so a misplaced row never reaches a running program.
static_assert(LayoutRowsInOrder());
