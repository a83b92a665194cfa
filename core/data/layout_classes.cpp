// The layout class table: one row per tag letter, in class-id order. Rows of
// classes whose methods are not built yet keep those slots empty; the engine
// skips an empty slot or takes its answer as 0. The parser takes the first
// row whose tag letter matches.
#include <iterator>

#include "core/text/layout.h"
#include "core/text/layout_row.h"
#include "core/text/layout_symbol.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"

template <typename Part>
inline constexpr int32_t kSizeWith = static_cast<int32_t>(sizeof(LayoutNode) + sizeof(Part));
inline constexpr int32_t kNodeSize = static_cast<int32_t>(sizeof(LayoutNode));

inline constexpr uint32_t kGroupFlags = kLayCaretEndInLastChild | kLayWordContinues | kLayInsertDescendsLast;

// The five delimited classes share one row form.
static constexpr LayoutClass Delimited(int32_t id, char tag)
{
    return {.id = id, .instanceSize = kNodeSize, .flags = 0, .edge = LayEdgeForward, .parse = LayParseChildren,
            .keepsOneLine = LayAnswerOneForChild, .tag = tag};
}

// Text runs, empty nodes and fields share their leaf methods.
static constexpr LayoutClass Leaf(int32_t id, uint32_t flags, char tag)
{
    return {.id = id, .instanceSize = kSizeWith<LayTextPart>, .flags = flags, .edge = LayTextEdge,
            .measure = LayTextMeasure, .draw = LayTextDraw, .init = LayTextInit, .destroy = LayTextDestroy,
            .walk = LayTextWalk, .hit = LayTextHit, .tag = tag};
}

static constexpr LayoutClass With(LayoutClass row, int32_t (*parse)(int32_t, LayoutNode**, LayCursor*, LayoutNode*,
                                                                      LayoutContext*))
{
    row.parse = parse;
    return row;
}

static constexpr LayoutClass TextRow()
{
    LayoutClass row = Leaf(kLayText, kLayWordContinues, 'T');
    row.parse = LayTextParse;
    row.writeParams = LayTextWriteParams;
    row.writePlain = LayTextWritePlain;
    row.copyOwn = LayTextCopyOwn;
    row.needsGrouping = LayTextNeedsGrouping;
    return row;
}

static constexpr LayoutClass EmptyRow(int32_t id, char tag,
                                      int32_t (*parse)(int32_t, LayoutNode**, LayCursor*, LayoutNode*, LayoutContext*))
{
    LayoutClass row = With(Leaf(id, 0, tag), parse);
    row.writePlain = LayWritePlainChildren;
    return row;
}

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
    Delimited(kLayParens, '('),
    Delimited(kLayBrackets, '['),
    Delimited(kLayBraces, '{'),
    Delimited(kLayBars, '|'),
    Delimited(kLayRadical, 'R'),
    TextRow(),
    {.id = kLayFraction, .instanceSize = kNodeSize, .flags = 0, .edge = LayEdgeNotText,
     .parse = LayParseChildren, .keepsOneLine = LayAnswerOneForChild, .tag = '/'},
    {.id = kLayStyle, .instanceSize = kSizeWith<TextStyle>, .flags = kGroupFlags,
     .edge = LayEdgeForward, .measure = LayStyleMeasure, .draw = LayStyleDraw, .walk = LayRowWalk,
     .hit = LayStyleHit, .childPosition = LayRowChildPosition, .childStyle = LayStyleChildStyle,
     .normalize = LayStyleNormalize, .parse = LayStyleParse, .writeParams = LayStyleWriteParams,
     .writePlain = LayWritePlainChildren, .copyOwn = LayStyleCopyOwn, .needsGrouping = LayNeedsGroupingAny,
     .tag = 'S'},
    {.id = kLaySuperscript, .instanceSize = kNodeSize, .flags = 0, .parse = LayParseChildren,
     .keepsOneLine = LayAnswerOneForChild, .tag = '+'},
    {.id = kLaySymbol, .instanceSize = kSizeWith<LaySymbolPart>, .flags = kLayWordContinues, .edge = LayTextEdge,
     .parse = LaySymbolParse, .writeParams = LaySymbolWriteParams, .copyOwn = LaySymbolCopyOwn, .tag = '!'},
    {.id = kLaySubscript, .instanceSize = kNodeSize, .flags = 0, .parse = LayParseChildren,
     .keepsOneLine = LayAnswerOneForChild, .tag = '-'},
    EmptyRow(kLayEmpty, '0', LayEmptyParse),
    {.id = kLayPlaceholder, .instanceSize = kNodeSize, .flags = 0, .parse = LayPlaceholderParse, .tag = '%'},
    {.id = kLayChoice, .instanceSize = kSizeWith<LayChoicePart>, .flags = 0, .init = LayChoiceInit,
     .destroy = LayChoiceDestroy, .parse = LayChoiceParse, .writeParams = LayChoiceWriteParams,
     .copyOwn = LayRefuseCopy, .tag = '?'},
    EmptyRow(kLayField, 'F', LayFieldParse),
};

static_assert(std::size(gLayoutClasses) == kLayClassCount);

static constexpr bool LayoutRowsInOrder()
{
    constexpr char kTags[] = "HV([{|RT/S+!-0%?F";
    static_assert(sizeof kTags - 1 == kLayClassCount);
    for (int32_t c = 0; c < kLayClassCount; ++c)
        if (gLayoutClasses[c].id != c || gLayoutClasses[c].tag != kTags[c])
            return false;
    return true;
}
static_assert(LayoutRowsInOrder());
