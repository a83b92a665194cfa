// Text runs, empty nodes, skipped fields, placeholders and style nodes.
#include "core/text/layout_text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "core/base/memory.h"
#include "core/base/status.h"
#include "core/text/layout_edit.h"
#include "core/text/layout_row.h"
#include "core/text/markup.h"

// One byte of this is for the terminator, the other 16 let short appends reuse the buffer.
static constexpr int32_t kTextSlack = 17;

static LayTextPart* TextPart(LayoutNode* node)
{
    return LayPart<LayTextPart>(node);
}

// Reading the length through this makes a run with no buffer count as empty, so callers need no
// null test of their own.
static int32_t TextLength(const LayoutNode* node)
{
    const LayTextPart* part = LayPart<LayTextPart>(node);
    return part->text ? part->length : 0;
}

int32_t LayTextSetChars(LayoutNode* node, const char* chars, int32_t length)
{
    // A negative length is treated as 0, which still allocates a buffer holding just the
    // terminator. The next test keeps length + kTextSlack within 32 bits.
    length = std::max(length, 0);
    if (length > INT32_MAX - kTextSlack)
        return 0;
    int32_t size = length + kTextSlack;
    auto* buffer = static_cast<char*>(MemAlloc(static_cast<size_t>(size), 0));
    if (!buffer)
        return 0;
    // The new buffer is filled before the old one is freed. This lets chars point into the node's
    // own text, and a failed allocation leaves the old text in place.
    if (length > 0)
        std::memcpy(buffer, chars, static_cast<size_t>(length));
    buffer[length] = '\0';
    LayTextPart* part = TextPart(node);
    MemFree(part->text);
    *part = {.text = buffer, .length = length, .allocated = size};
    LayMarkDirty(node);
    return 1;
}

int32_t LayTextSetString(LayoutNode* node, const char* string)
{
    size_t length = std::strlen(string);
    // Checked before the cast, which would otherwise cut a very long length down to a wrong one.
    if (length > static_cast<size_t>(INT32_MAX))
        return 0;
    return LayTextSetChars(node, string, static_cast<int32_t>(length));
}

int32_t LayTextAppend(LayoutNode* node, const char* chars, int32_t length)
{
    LayTextPart* part = TextPart(node);
    if (!part->text)
        return LayTextSetChars(node, chars, length);
    length = std::max(length, 0);
    // Written as a subtraction because adding the two lengths first could overflow. The setters
    // keep part->length at or below INT32_MAX - kTextSlack, so the right side is not negative.
    if (length > INT32_MAX - kTextSlack - part->length)
        return 0;
    int32_t needed = part->length + length;
    // The extra 1 is for the terminator. A run set with 5 characters has 22 bytes, so it can grow
    // to 21 characters in place; the 22nd makes it reallocate.
    if (needed + 1 > part->allocated) {
        void* block = part->text;
        if (!MemRealloc(&block, static_cast<size_t>(needed + kTextSlack), true))
            return 0;
        // The part takes the new pointer and size only after the reallocation succeeded, so the
        // two stay in step on failure.
        part->text = static_cast<char*>(block);
        part->allocated = needed + kTextSlack;
    }
    if (length > 0)
        std::memcpy(part->text + part->length, chars, static_cast<size_t>(length));
    part->length = needed;
    part->text[needed] = '\0';
    LayMarkDirty(node);
    return 1;
}

const char* LayTextGet(const LayoutNode* node, int32_t* length)
{
    *length = TextLength(node);
    // An empty run gives null even if it owns a buffer, so callers must go by the length or test
    // the pointer.
    return *length > 0 ? LayPart<LayTextPart>(node)->text : nullptr;
}

LayoutNode* LayNewPlaceholderText(LayoutNode* parent)
{
    LayoutNode* node = LayNodeNew(kLayText, parent, 0);
    // If the text cannot be stored the node is freed, so the caller gets a complete node or null.
    if (node && !LayTextSetString(node, "?")) {
        LayNodeFree(node);
        return nullptr;
    }
    return node;
}

// Writes the count in hex, an x and the raw characters: abc becomes 3xabc. Because ReadCounted
// goes by the count, quotes and angle brackets in the text need no escaping.
size_t LayTextWriteParamsOf(char* cursor, const char* chars, int32_t length)
{
    size_t n = static_cast<size_t>(LayWriteHex(cursor, static_cast<uint32_t>(length)));
    n += LayPut(cursor, n, "x", 1);
    return n + LayPut(cursor, n, chars, static_cast<size_t>(std::max(length, 0)));
}

void LayStyleNodeSetStyle(LayoutNode* node, const TextStyle& style)
{
    TextStyle* own = LayPart<TextStyle>(node);
    // Merges instead of assigning: the new style takes the place that LayStyleDraw gives the
    // node's style, and the node's old style serves as the base.
    TextStyleMerge(own, style, *own);
    LayMarkDirty(node);
}

int32_t LayTextEdge(LayoutNode* node, int32_t, int32_t*, int32_t* textHeight)
{
    *textHeight = node->textHeight;
    return 1;
}

int32_t LayTextMeasure(LayoutNode* node, LayDrawContext* ctx)
{
    int32_t ascent = 0, descent = 0, leading = 0;
    GdiTextMetrics(ctx, &ascent, &descent, &leading);
    // An empty run keeps the ascent and descent of the current font with no width, so it still has
    // the height of a line. Overhang and over-mark are added only when there are characters.
    LayExtent extent = {.width = 0, .overhang = 0, .textHeight = ascent, .ascent = ascent, .descent = descent,
                        .charCount = 0};
    int32_t length = TextLength(node);
    if (length > 0) {
        GdiTextWidth(ctx, TextPart(node)->text, length, &extent.width);
        extent.charCount = length;
        extent.overhang = ctx->style.slant >= 2 ? ascent / 8 + 1 : 0;
        LayMetricsAddOverMark(&extent, ctx);
    }
    return LaySetExtent(node, extent);
}

void LayTextDraw(LayoutNode* node, LayDrawContext* ctx)
{
    int32_t length = TextLength(node);
    if (length == 0)
        return;
    GdiDrawTextAt(ctx, TextPart(node)->text, length, node->textHeight, 0);
    if (ctx->style.overMark >= kOverMarkBar)
        LayDrawOverMark(node, ctx);
}

// No buffer is allocated until characters are stored. A null text is a valid empty run, which
// TextLength reports as 0 and LayTextAppend hands to LayTextSetChars.
int32_t LayTextInit(LayoutNode* node)
{
    *TextPart(node) = {};
    return 1;
}

void LayTextDestroy(LayoutNode* node)
{
    MemFree(TextPart(node)->text);
    *TextPart(node) = {};
}

static int32_t WidthOf(LayWalk* walk, const char* text, int32_t count)
{
    int32_t width = 0;
    if (count > 0)
        GdiTextWidth(&walk->ctx, text, count, &width);
    return width;
}

// Returns the index just after the nearest space to the left, or 0. In "ab cd", starting from 4
// gives 3.
static int32_t ScanLeft(const char* text, int32_t from)
{
    while (from > 0 && text[from - 1] != ' ')
        --from;
    return from;
}

// Returns the index of the next space at or after from, or length if there is none. In "ab cd",
// starting from 3 gives 5.
static int32_t ScanRight(const char* text, int32_t length, int32_t from)
{
    while (from < length && text[from] != ' ')
        ++from;
    return from;
}

// Finds the word around offset j and stores it as positions, where p is the position of the run's
// first character. On a space, afterSpace picks the word that follows; otherwise the word before
// is taken, together with the part up to i. For "ab cd" and j = 2 the first case gives 3 to 5, and
// the second gives 0 to i.
static void TextWord(LayoutNode* node, const char* text, int32_t length, int32_t p, int32_t j, int32_t i,
                     LayWalk* walk)
{
    bool space = j < length && text[j] == ' ';
    int32_t left = 0, right = 0;
    bool extendRight = true;
    if (space && walk->afterSpace) {
        left = j + 1;
        right = ScanRight(text, length, left);
    } else if (space) {
        left = ScanLeft(text, j);
        right = i;
        // Here the word already ends inside the selected range, after a space, so it must not run
        // on into the next node.
        extendRight = false;
    } else {
        left = ScanLeft(text, j);
        right = ScanRight(text, length, j);
    }
    walk->wordStart = p + left;
    walk->wordEnd = p + right;
    // A word that touches an edge of the run may continue in a neighbouring node, so LayWordExtend
    // gets to move that end.
    if (left == 0)
        LayWordExtend(node, true, &walk->wordStart, walk);
    if (extendRight && right == length)
        LayWordExtend(node, false, &walk->wordEnd, walk);
}

// The run keeps its first j characters; a new row in its place holds it and a run of the rest.
static bool SplitRun(LayoutNode* node, int32_t j, LayWalk* walk)
{
    LayTextPart* part = TextPart(node);
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    LayoutNode* rest = LayNodeNew(kLayText, nullptr, 0);
    // All allocation and copying happens before the tree is touched, so a failure leaves the run
    // as it was. The tests run in order, so text is stored only when both nodes exist.
    if (!row || !rest || !LayTextSetChars(rest, part->text + j, part->length - j)) {
        LayNodeFree(row);
        LayNodeFree(rest);
        return false;
    }
    // Must be read before wrapping, which gives the node a parent. The walk needs to hear of the
    // new row when the run was the root.
    bool root = !node->parent;
    LayWrapNode(node, row);
    LayAppendChild(row, rest);
    // Cut short in place, after the tail was copied into rest: "abcde" with j = 2 leaves "ab" here
    // and "cde" in rest. The buffer keeps its allocated size.
    part->length = j;
    part->text[j] = '\0';
    LayMarkDirty(node);
    LayMarkNormalize(row);
    if (root)
        walk->newRoot = row;
    return true;
}

static void TextLocate(LayoutNode* node, int32_t length, int32_t p, int32_t j, LayWalk* walk)
{
    bool insert = walk->mode == kWalkInsert;
    walk->escaped = true;
    // At either edge, or in an empty run, the place can be named as before or after the whole
    // node, so no split is needed. An empty run counts as the start.
    if (walk->start <= p || length == 0 || j >= length) {
        bool atStart = walk->start <= p || length == 0;
        walk->found = node;
        walk->atStart = atStart;
        if (insert && LayInsertBesideLeaf(walk->insertNode, node, atStart))
            walk->found = walk->insertNode;
        return;
    }
    // When the split fails, found keeps the value it had before the call.
    if (!SplitRun(node, j, walk))
        return;
    walk->found = node;
    // After the split the node holds the left half, so the place is behind it, between the halves.
    // A node to insert goes there and becomes the result.
    walk->atStart = 0;
    if (insert) {
        LayInsertAfter(node, walk->insertNode);
        LayMarkDirty(walk->insertNode->parent);
        walk->found = walk->insertNode;
    }
}

// The line break in a run: strictly inside, two new runs of its halves; at an
// edge a copy on the side the run lies and an empty node on the other.
static void TextSplit(LayoutNode* node, const char* text, int32_t length, int32_t j, LayWalk* walk)
{
    // The caller passes j unclamped here, so a position before the run comes in negative and one
    // beyond it exceeds the length; both count as edges.
    if (j <= 0 || j >= length) {
        LaySplitParts(node, walk, j > 0);
        if (!LaySplitFinish(walk)) {
            walk->notDone = 1;
            walk->escaped = true;
        }
        return;
    }
    // Cleared first so that a failure below leaves no parts from an earlier step. Both are set
    // only after the two halves are complete, and the original run is not altered.
    walk->leftPart = walk->rightPart = nullptr;
    LayoutNode* left = LayNodeNew(kLayText, nullptr, 0);
    LayoutNode* right = LayNodeNew(kLayText, nullptr, 0);
    if (!left || !right || !LayTextSetChars(left, text, j) || !LayTextSetChars(right, text + j, length - j)) {
        LayNodeFree(left);
        LayNodeFree(right);
        walk->notDone = 1;
        walk->escaped = true;
        return;
    }
    walk->leftPart = left;
    walk->rightPart = right;
}

void LayTextWalk(LayoutNode* node, LayWalk* walk)
{
    const char* text = TextPart(node)->text;
    int32_t length = TextLength(node);
    int32_t p = walk->pos;
    // Turns the walk's positions into offsets within this run. For a run of 5 characters at
    // position 10, a range from 12 to 20 gives j = 2 and i = 5, so three characters are
    // highlighted. A range wholly outside gives j equal to i, and nothing is inverted.
    int32_t j = std::clamp(walk->start - p, 0, length);
    int32_t i = std::clamp(walk->end - p, 0, length);
    switch (walk->mode) {
    case kWalkHighlight:
        if (j < i) {
            int16_t left = static_cast<int16_t>(walk->ctx.x + WidthOf(walk, text, j));
            int32_t width = WidthOf(walk, text + j, i - j);
            GdiInvertRect(&walk->ctx, {left, static_cast<int16_t>(walk->ctx.y - node->ascent),
                                       static_cast<int16_t>(left + width),
                                       static_cast<int16_t>(walk->ctx.y + node->descent)});
        }
        break;
    case kWalkWord:
        TextWord(node, text, length, p, j, i, walk);
        break;
    case kWalkCaret: {
        GdiSelectStyle(&walk->ctx);
        // At or before the run's start the caret sits at its left edge and nothing is measured;
        // otherwise it stands after the width of the first j characters.
        auto x = static_cast<int16_t>(walk->start <= p ? walk->ctx.x : walk->ctx.x + WidthOf(walk, text, j));
        *walk->caretTop = {x, static_cast<int16_t>(walk->ctx.y - node->textHeight)};
        *walk->caretBottom = {x, static_cast<int16_t>(walk->ctx.y + node->descent)};
        GdiCaretSlant(walk->caretTop, walk->caretBottom, walk->ctx.style);
        walk->escaped = true;
        break;
    }
    case kWalkLocate:
    case kWalkInsert:
        TextLocate(node, length, p, j, walk);
        break;
    case kWalkSplit:
        // Passes the raw difference in place of the clamped j; TextSplit does its own edge test.
        TextSplit(node, text, length, walk->start - p, walk);
        break;
    case kWalkLeaves:
    case kWalkAlign:
        if (walk->visit != LayWalkVisit)
            walk->visit(node, walk);
        break;
    default:
        break;
    }
}

int32_t LayTextHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t*)
{
    LayoutNode* node = *slot;
    int32_t length = TextLength(node);
    if (length == 0)
        return 0;
    // The run's style must be selected before fitting, since character widths depend on the font.
    // An empty run has only offset 0 and skips this.
    GdiSelectStyle(ctx);
    return GdiFitText(TextPart(node)->text, length, ctx, point.x, nullptr);
}

// Up to the next close character, which is consumed; unclosed is a syntax error.
static int32_t ReadQuoted(LayCursor* cursor, char close, const char** chars, size_t* count)
{
    // There is no escape for the closing character, so a text containing it needs the other quote
    // or the counted form. The result points into the template and is not terminated, so it must
    // be copied to be kept.
    const void* found = std::memchr(cursor->at, close, static_cast<size_t>(cursor->end - cursor->at));
    if (!found)
        return kLayParseSyntax;
    *chars = cursor->at;
    *count = static_cast<size_t>(static_cast<const char*>(found) - cursor->at);
    cursor->at = static_cast<const char*>(found) + 1;
    return kLayParseOk;
}

// A count, 'x' and exactly that many characters, all within the template.
static int32_t ReadCounted(LayCursor* cursor, const char** chars, size_t* count)
{
    uint32_t n = LayParseHex(cursor);
    if (!LayCursorIs(cursor, 'x'))
        return kLayParseSyntax;
    ++cursor->at;
    // Compared with what remains before the cursor moves, so a large count cannot carry it past
    // the end: 5xab fails because only two characters are left.
    if (n > static_cast<size_t>(cursor->end - cursor->at))
        return kLayParseSyntax;
    *chars = cursor->at;
    *count = n;
    cursor->at += n;
    return kLayParseOk;
}

static int32_t ReadTextArgument(LayCursor* cursor, const char** chars, size_t* count)
{
    if (LayCursorIs(cursor, '\'') || LayCursorIs(cursor, '"')) {
        // The quote that opens the text must also close it, so 'a"b' yields a"b.
        char quote = *cursor->at++;
        return ReadQuoted(cursor, quote, chars, count);
    }
    return ReadCounted(cursor, chars, count);
}

int32_t LayTextParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent, LayoutContext*)
{
    *out = nullptr;
    const char* chars = nullptr;
    size_t count = 0;
    int32_t status = ReadTextArgument(cursor, &chars, &count);
    if (status != kLayParseOk)
        return status;
    // Keeps the cast below and the allocation in LayTextSetChars within 32 bits.
    if (count > static_cast<size_t>(INT32_MAX - kTextSlack))
        return kLayParseSyntax;
    LayoutNode* node = LayNodeNew(classId, parent, 0);
    if (!node)
        return kLayParseNoMemory;
    // An empty argument stores nothing and leaves the node without a buffer, which counts as an
    // empty run.
    if (count > 0 && !LayTextSetChars(node, chars, static_cast<int32_t>(count))) {
        LayNodeFree(node);
        return kLayParseNoMemory;
    }
    *out = node;
    return kLayParseOk;
}

size_t LayTextWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions*)
{
    return LayTextWriteParamsOf(cursor, LayPart<LayTextPart>(node)->text, TextLength(node));
}

size_t LayTextWritePlain(const LayoutNode* node, char* cursor, const LayWriteOptions*)
{
    return LayPut(cursor, 0, LayPart<LayTextPart>(node)->text, static_cast<size_t>(TextLength(node)));
}

int32_t LayTextCopyOwn(LayoutNode* destination, const LayoutNode* source)
{
    int32_t length = TextLength(source);
    // An empty source succeeds without touching the destination, so text already in the
    // destination would stay there.
    return length == 0 || LayTextSetChars(destination, LayPart<LayTextPart>(source)->text, length);
}

int32_t LayTextNeedsGrouping(const LayoutNode* node)
{
    int32_t length = 0;
    const char* text = LayTextGet(node, &length);
    std::string_view chars = text ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
    // Tells whether the text holds a space, an operator or one of the other listed characters:
    // "a+b" answers 1 and "ab" answers 0.
    return chars.find_first_of(" +-/*<>!") != std::string_view::npos;
}

int32_t LayEmptyParse(int32_t, LayoutNode** out, LayCursor*, LayoutNode* parent, LayoutContext*)
{
    *out = LayNodeNew(kLayEmpty, parent, 0);
    return *out ? kLayParseOk : kLayParseNoMemory;
}

int32_t LayFieldParse(int32_t, LayoutNode** out, LayCursor* cursor, LayoutNode* parent, LayoutContext* context)
{
    *out = nullptr;
    if (LayCursorAtEnd(cursor))
        return kLayParseSyntax;
    // Steps over one character, then reads a hex count. If it is not 0, one separator and that
    // many characters are skipped: in T3xabc the cursor ends up behind the c.
    ++cursor->at;
    uint32_t n = LayParseHex(cursor);
    if (n != 0) {
        if (LayCursorAtEnd(cursor))
            return kLayParseSyntax;
        ++cursor->at;
        if (n > static_cast<size_t>(cursor->end - cursor->at))
            return kLayParseSyntax;
        cursor->at += n;
    }
    int32_t status = kLayParseOk;
    while (LayCursorIs(cursor, '<')) {
        LayoutNode* child = nullptr;
        // Nested tags are parsed only to move the cursor past them and to notice errors; the trees
        // they yield are freed at once.
        int32_t childStatus = LayParseTag(&child, cursor, nullptr, context);
        LayNodeFree(child);
        if (StatusKeepWorse(&status, childStatus) || status > kLayParseWarning)
            return status;
    }
    // Combines both results, so a warning from a nested tag is still reported when the empty node
    // is made.
    StatusKeepWorse(&status, LayEmptyParse(kLayEmpty, out, cursor, parent, context));
    return status;
}

int32_t LayPlaceholderParse(int32_t, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                            LayoutContext* context)
{
    *out = nullptr;
    if (LayCursorAtEnd(cursor))
        return kLayParseSyntax;
    const char* chars = cursor->at;
    size_t count = 0;
    char first = *cursor->at;
    int32_t status = kLayParseOk;
    // The forms are tested in this order: quoted or bracketed text, no argument, a single
    // character before the closing bracket, then a count. So [name] and 4xname both give name, and
    // an opening quote is taken as a quote even if > follows it.
    if (first == '\'' || first == '"' || first == '[') {
        ++cursor->at;
        status = ReadQuoted(cursor, first == '[' ? ']' : first, &chars, &count);
    } else if (first == '>') {
        // The cursor stays on the > so that the caller can read the end of the tag.
        count = 0;
    } else if (cursor->end - cursor->at > 1 && cursor->at[1] == '>') {
        count = 1;
        ++cursor->at;
    } else {
        status = ReadCounted(cursor, &chars, &count);
    }
    if (status != kLayParseOk)
        return status;
    if (count > static_cast<size_t>(INT32_MAX))
        return kLayParseSyntax;
    // A handler in the context decides both the node and the status. Without one the placeholder
    // becomes an empty node and a warning, which lets the parse of the surrounding markup go on.
    if (context && context->placeholder)
        return context->placeholder(out, chars, static_cast<int32_t>(count), parent, context);
    *out = LayNodeNew(kLayEmpty, parent, 0);
    return *out ? kLayParseWarning : kLayParseNoMemory;
}

int32_t LayStyleMeasure(LayoutNode* node, LayDrawContext*)
{
    // Only the first child counts, because LayStyleParse gathers several children into one row.
    // The child's extent is taken over unchanged, at the same origin.
    LayoutNode* child = node->firstChild;
    if (!child)
        return LaySetExtent(node, {});
    child->x = child->y = 0;
    return LaySetExtent(node, {.width = child->width, .overhang = child->overhang, .textHeight = child->textHeight,
                               .ascent = child->ascent, .descent = child->descent, .charCount = child->charCount});
}

void LayStyleDraw(LayoutNode* node, LayDrawContext* ctx)
{
    // Kept so that nodes drawn after this one get the outer style back. The style is selected a
    // second time at the end because restoring the field alone does not reselect the font.
    TextStyle saved = ctx->style;
    TextStyleMerge(&ctx->style, *LayPart<TextStyle>(node), saved);
    GdiSelectStyle(ctx);
    LayDrawChildren(node, ctx);
    ctx->style = saved;
    GdiSelectStyle(ctx);
}

int32_t LayStyleHit(LayoutNode** slot, LayDrawContext* ctx, IntPoint point, int32_t* trailing)
{
    LayoutNode* child = (*slot)->firstChild;
    return child ? LayHitChild(slot, ctx, child, point, child->textHeight, trailing) : 0;
}

void LayStyleChildStyle(LayoutNode* node, LayoutNode*, const TextStyle&, TextStyle* delta)
{
    *delta = *LayPart<TextStyle>(node);
}

LayoutNode* LayStyleNormalize(LayoutNode* node, const TextStyle& inherited)
{
    LayoutNode* child = node->firstChild;
    // Only a node with exactly one child can be dissolved; with none or several it is returned as
    // it is.
    if (!child || child != node->lastChild)
        return node;
    TextStyle* style = LayPart<TextStyle>(node);
    if (child->nodeClass == kLayStyle) {
        TextStyle* inner = LayPart<TextStyle>(child);
        // Two nested style nodes become one: the inner style is laid over the outer one and kept
        // in the child. This has to come before the outer node is dissolved, as its style lives in
        // that node. The result is marked again because the combined style may itself allow a
        // further step.
        TextStyleMerge(inner, *inner, *style);
        LayoutNode* result = LayDissolveSingle(node);
        LayMarkNormalize(result);
        return result;
    }
    // Over an empty child a style has nothing to act on, so the node goes. For other children the
    // result of comparing with the inherited style decides.
    if (child->nodeClass == kLayEmpty || TextStyleDiff(style, inherited))
        return LayDissolveSingle(node);
    return node;
}

int32_t LayStyleParse(int32_t classId, LayoutNode** out, LayCursor* cursor, LayoutNode* parent,
                      LayoutContext* context)
{
    *out = nullptr;
    TextStyle style{};
    while (!LayCursorAtEnd(cursor) && *cursor->at != '<' && *cursor->at != '>') {
        int32_t index = TextStyleKeyIndex(*cursor->at++);
        uint32_t value = LayParseHex(cursor);
        // The value of an unknown key has already been read, so it is skipped whole and the loop
        // goes on at the next key.
        if (index >= kTextStyleFieldCount)
            continue;
        // Font numbers are translated through the context's map while reading; LayStyleWriteFields
        // has a map of its own for writing.
        if (index == kStyleFont && context && context->fontMap)
            value = static_cast<uint32_t>(context->fontMap(static_cast<int32_t>(value), context));
        // The cast keeps the low 16 bits, which also restores negative values: -2 is written as
        // FFFFFFFE and comes back as -2.
        style.*kTextStyleFields[index] = static_cast<int16_t>(value);
    }
    if (LayCursorAtEnd(cursor))
        return kLayParseSyntax;
    LayoutNode* node = nullptr;
    int32_t status = LayParseChildren(classId, &node, cursor, parent, context);
    if (!node)
        return status;
    if (node->firstChild && node->firstChild != node->lastChild) {
        // The row adds a level, which the written form must still be able to read.
        LayoutNode* row = LayParseDepth() + 2 <= kLayMaxDepth ? LayNodeNew(kLayRow, nullptr, 0) : nullptr;
        // The row can be missing because the depth limit was reached or because allocation failed,
        // so the depth is tested again to pick the status.
        if (!row) {
            LayNodeFree(node);
            return LayParseDepth() + 2 <= kLayMaxDepth ? kLayParseNoMemory : kLayParseSyntax;
        }
        // Takes the first child each time and appends it, which keeps the order. Afterwards the
        // row is the single child that measuring and hit testing work with.
        while (LayoutNode* c = node->firstChild) {
            LayDetachChild(node, nullptr, c);
            LayAppendChild(row, c);
        }
        LayAppendChild(node, row);
    }
    LayStyleNodeSetStyle(node, style);
    *out = node;
    return status;
}

size_t LayStyleWriteFields(const TextStyle& style, char* cursor, const LayWriteOptions* options)
{
    size_t n = 0;
    for (int32_t i = 0; i < kTextStyleFieldCount; ++i) {
        // Zero fields are left out, and LayStyleParse starts from a zeroed style, so they read
        // back as 0. The test comes before the font map, so a font of 0 is never mapped.
        int32_t value = style.*kTextStyleFields[i];
        if (value == 0)
            continue;
        if (i == kStyleFont && options && options->fontMap)
            value = options->fontMap(value, options);
        const char key = TextStyleKeyLetter(i);
        n += LayPut(cursor, n, &key, 1);
        n += static_cast<size_t>(LayWriteHex(cursor ? cursor + n : nullptr, static_cast<uint32_t>(value)));
    }
    return n;
}

size_t LayStyleWriteParams(const LayoutNode* node, char* cursor, const LayWriteOptions* options)
{
    return LayStyleWriteFields(*LayPart<TextStyle>(node), cursor, options);
}

int32_t LayStyleCopyOwn(LayoutNode* destination, const LayoutNode* source)
{
    *LayPart<TextStyle>(destination) = *LayPart<TextStyle>(source);
    return 1;
}
