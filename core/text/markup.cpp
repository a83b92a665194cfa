// The markup parser and writer.
//
// Parsing recurses through the classes' parse methods; the depth of nested
// tags is counted across every parse in progress (a placeholder callback may
// parse markup of its own), like a C-stack counter, and passing kLayMaxDepth
// is a syntax error. Writing walks the tree without recursion, except into a
// choice's alternatives, whose depth the parser bounded.
#include "core/text/markup.h"

#include <climits>
#include <cstring>

#include "core/base/memory.h"
#include "core/text/layout_row.h"
#include "core/text/layout_symbol.h"
#include "core/text/layout_text.h"

// Number of LayParseTag calls now on the stack. It changes only through DepthGuard, so each way
// out of a parse gives its level back. It is plain shared state, so parses have to stay on one
// thread.
static int32_t gParseDepth = 0;

namespace {

// One level of nesting, held for the life of a LayParseTag call. Copying is deleted because a
// copy's destructor would take the same level off twice.
struct DepthGuard {
    DepthGuard() { ++gParseDepth; }
    ~DepthGuard() { --gParseDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

// The count comes back even when cursor is null, so the same writing code serves the counting pass
// and the writing pass, and both arrive at the same length.
size_t LayPut(char* cursor, size_t offset, const char* bytes, size_t count)
{
    if (cursor && count > 0)
        std::memcpy(cursor + offset, bytes, count);
    return count;
}

int32_t LayParseDepth()
{
    return gParseDepth;
}

static const LayoutClass* ClassOfTag(char letter)
{
    for (const LayoutClass& cls : gLayoutClasses)
        if (cls.tag == letter)
            return &cls;
    return nullptr;
}

// Checks '<' and the letter, hands the rest to the class's parse method and checks the '>' itself.
// A parse method therefore starts just after the letter and has to stop on the closing '>' without
// consuming it.
int32_t LayParseTag(LayoutNode** node, LayCursor* cursor, LayoutNode* parent, LayoutContext* context)
{
    *node = nullptr;
    DepthGuard depth;
    // The guard has already counted this tag, so level 200 still parses and level 201 is refused.
    if (gParseDepth > kLayMaxDepth || !LayCursorIs(cursor, '<')) {
        // A refused tag still moves the cursor on by one character, unless the input is used up.
        if (!LayCursorAtEnd(cursor))
            ++cursor->at;
        return kLayParseSyntax;
    }
    ++cursor->at;
    // The end test comes first because a lone '<' may be the last byte, and the letter must not be
    // read past it.
    const LayoutClass* cls = LayCursorAtEnd(cursor) ? nullptr : ClassOfTag(*cursor->at);
    if (!cls || !cls->parse)
        return kLayParseSyntax;
    ++cursor->at;
    int32_t status = cls->parse(cls->id, node, cursor, parent, context);
    if (status <= kLayParseWarning && LayCursorIs(cursor, '>')) {
        ++cursor->at;
        return status;
    }
    // A tag left unclosed is freed here, and only here.
    LayNodeFree(*node);
    *node = nullptr;
    // A failure from the parse method is passed on as it is. Success or a warning without the '>'
    // becomes a syntax error, so 1 turns into 3 while 2 stays 2.
    return status > kLayParseWarning ? status : kLayParseSyntax;
}

// Answers the worst status met. A warning is remembered and parsing goes on; anything higher stops
// at once, and the children parsed before it stay under node for the caller to free with it.
int32_t LayParseChildrenOf(LayoutNode* node, LayCursor* cursor, LayoutContext* context)
{
    int32_t status = kLayParseOk;
    while (LayCursorIs(cursor, '<')) {
        LayoutNode* child = nullptr;
        int32_t result = LayParseTag(&child, cursor, node, context);
        if (result > status)
            status = result;
        if (status > kLayParseWarning)
            return status;
    }
    return status;
}

int32_t LayParseTemplateN(LayoutNode** root, const char* text, size_t length, LayoutContext* context)
{
    *root = nullptr;
    if (!text)
        return kLayParseSyntax;
    // The end pointer bounds the whole parse, so the text needs no terminating zero.
    LayCursor cursor = {.at = text, .end = text + length};
    return LayParseTag(root, &cursor, nullptr, context);
}

int32_t LayParseTemplate(LayoutNode** root, const char* text, LayoutContext* context)
{
    return LayParseTemplateN(root, text, text ? std::strlen(text) : 0, context);
}

int32_t LayWriteHex(char* cursor, uint32_t value)
{
    // Eight digits of four bits each cover any 32-bit value.
    char digits[8];
    int32_t count = 0;
    for (; value != 0; value >>= 4)
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
    // The digits were gathered lowest first and are reversed here: 0x1A gathers 'A', '1' and is
    // written as "1A".
    if (cursor)
        for (int32_t i = 0; i < count; ++i)
            cursor[i] = digits[count - 1 - i];
    return count;
}

static int32_t HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any other character answers -1, which is what ends a number in LayParseHex.
    return -1;
}

uint32_t LayParseHex(LayCursor* cursor)
{
    uint64_t value = 0;
    for (int32_t d; !LayCursorAtEnd(cursor) && (d = HexDigit(*cursor->at)) >= 0; ++cursor->at)
        value = value >= 0x10000000 ? 0xFFFFFFFF : value * 16 + static_cast<uint64_t>(d);
    return value > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(value);
}

namespace {

// Output state shared by both passes. The length is also the write position, and flags is a copy
// because options may be null.
struct Writer {
    char* buffer;
    size_t length;
    const LayWriteOptions* options;
    uint16_t flags;

    // Stays null in the counting pass, so writers called with it only count as well.
    char* At() const { return buffer ? buffer + length : nullptr; }
    void Put(const char* bytes, size_t count) { length += LayPut(buffer, length, bytes, count); }
};

}  // namespace

// Writes what the node itself contributes; true when its children follow.
static bool WriteOpen(Writer* w, const LayoutNode* node)
{
    const uint16_t flags = w->flags;
    // The choice is replaced by what it shows. Answering false keeps the walk away from its
    // alternatives.
    if ((flags & kLayWriteShownChoice) && node->nodeClass == kLayChoice) {
        w->length += LayChoiceWriteShown(node, w->At(), w->options);
        return false;
    }
    // The callback is asked in both passes and has to report the same length each time, since the
    // buffer is sized from the first.
    if (w->options && w->options->nodeWriter) {
        size_t written = 0;
        if (w->options->nodeWriter(node, w->At(), &written, w->options)) {
            w->length += written;
            return false;
        }
    }
    const LayoutClass& cls = LayClassOf(node);
    // A stack turned into a row gets the tag H and leaves out its parameters, which were written
    // for a stack.
    bool asRow = (flags & kLayWriteStacksAsRows) && node->nodeClass == kLayStack;
    char open[2] = {'<', asRow ? 'H' : cls.tag};
    w->Put(open, 2);
    if (cls.writeParams && !asRow)
        w->length += cls.writeParams(node, w->At(), w->options);
    // With children the tag stays open, and LayNodeToTemplate writes its '>' when it climbs back
    // out.
    if (node->firstChild)
        return true;
    w->Put(">", 1);
    return false;
}

// A skipped style node writes neither its opening nor its '>', so its child appears in its place.
static bool SkipsStyle(const Writer& w, const LayoutNode* node)
{
    return (w.flags & kLayWriteNoStyles) && node->nodeClass == kLayStyle;
}

size_t LayNodeToTemplate(const LayoutNode* root, char* buffer, const LayWriteOptions* options)
{
    if (!root)
        return 0;
    uint16_t flags = options ? options->flags : 0;
    if (flags & kLayWritePlain) {
        const LayoutClass& cls = LayClassOf(root);
        return cls.writePlain ? cls.writePlain(root, buffer, options) : 0;
    }
    Writer w = {.buffer = buffer, .length = 0, .options = options, .flags = flags};
    const LayoutNode* node = root;
    for (;;) {
        if (SkipsStyle(w, node)) {
            // A skipped style node without a child writes nothing and goes on to the sibling step
            // below.
            if (node->firstChild) {
                node = node->firstChild;
                continue;
            }
        } else if (WriteOpen(&w, node)) {
            node = node->firstChild;
            continue;
        }
        // After a node whose children, if any, are done: its next sibling, or climb.
        bool leaf = true;
        for (;;) {
            // This test has to come before the sibling test, otherwise a walk started inside a
            // larger tree would run on into the root's own siblings.
            if (node == root)
                return w.length;
            if (node->nextSibling) {
                // The tag is a run of length 1 holding a space. It is put between two children of
                // a stack written as a row when the walk did not have to climb out of the first
                // one.
                if (leaf && (flags & kLayWriteStacksAsRows) && node->parent->nodeClass == kLayStack)
                    w.Put("<T1x >", 6);
                node = node->nextSibling;
                break;
            }
            node = node->parent;
            leaf = false;
            if (!SkipsStyle(w, node))
                w.Put(">", 1);
        }
    }
}

// Writes node into a new buffer; null when it cannot be allocated.
static char* WriteToBuffer(const LayoutNode* node, const LayWriteOptions* options, size_t* length)
{
    *length = LayNodeToTemplate(node, nullptr, options);
    auto* buffer = static_cast<char*>(MemAlloc(*length + 1, 0));
    if (!buffer)
        return nullptr;
    // The second pass must produce exactly the length counted above, as nothing checks the
    // buffer's size while writing.
    LayNodeToTemplate(node, buffer, options);
    buffer[*length] = '\0';
    return buffer;
}

int32_t LayNodeClone(const LayoutNode* node, LayoutNode** copy)
{
    *copy = nullptr;
    size_t length = 0;
    char* buffer = WriteToBuffer(node, nullptr, &length);
    if (!buffer)
        return kLayParseNoMemory;
    int32_t status = LayParseTemplateN(copy, buffer, length, nullptr);
    MemFree(buffer);
    return status;
}

// Copies what is shown rather than the full tree, as a choice is replaced by its shown
// alternative. The source is only read; the caller owns the result.
LayoutNode* LayCopyForValue(const LayoutNode* node, bool dropFontAndSize, bool stacksAsRows)
{
    LayWriteOptions options = {
        .fontMap = nullptr,
        .nodeWriter = dropFontAndSize ? LayDropFontWriter : nullptr,
        .flags = static_cast<uint16_t>(kLayWriteShownChoice | (stacksAsRows ? kLayWriteStacksAsRows : 0)),
    };
    size_t length = 0;
    char* buffer = WriteToBuffer(node, &options, &length);
    if (!buffer)
        return nullptr;
    LayoutNode* copy = nullptr;
    // A length of 0 leaves no tag to parse and counts as a failure. A warning is accepted.
    if (length == 0 || LayParseTemplateN(&copy, buffer, length, nullptr) > kLayParseWarning) {
        LayNodeFree(copy);
        copy = nullptr;
    }
    MemFree(buffer);
    return copy;
}

bool LayDropFontWriter(const LayoutNode* node, char* cursor, size_t* length, const LayWriteOptions* options)
{
    if (node->nodeClass != kLayStyle)
        return false;
    // A local copy, so dropping the font and size leaves the tree unchanged.
    TextStyle style = *LayPart<TextStyle>(node);
    if (style.font == 0 && style.size == 0)
        return false;
    style.font = style.size = 0;
    size_t n = LayPut(cursor, 0, "<S", 2);
    n += LayStyleWriteFields(style, cursor ? cursor + n : nullptr, options);
    // The children are written with the same options, so style nodes deeper down come back to this
    // writer and lose their font and size too.
    for (const LayoutNode* c = node->firstChild; c; c = c->nextSibling)
        n += LayNodeToTemplate(c, cursor ? cursor + n : nullptr, options);
    *length = n + LayPut(cursor, n, ">", 1);
    return true;
}

const char* LayFindLineBreak(const char* text, size_t length, int32_t* breakLength)
{
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        // Only two unlike characters make a pair: "\r\n" is one break of two, while "\n\n" is two
        // breaks of one.
        char pair = c == '\r' ? '\n' : '\r';
        *breakLength = i + 1 < length && text[i + 1] == pair ? 2 : 1;
        return text + i;
    }
    *breakLength = 0;
    return nullptr;
}

static LayoutNode* NewRun(LayoutNode* parent, const char* chars, size_t length)
{
    // Half the 32-bit range keeps the cast and the extra bytes a run allocates from overflowing.
    if (length > static_cast<size_t>(INT32_MAX / 2))
        return nullptr;
    LayoutNode* run = LayNodeNew(kLayText, parent, 0);
    if (run && length > 0 && !LayTextSetChars(run, chars, static_cast<int32_t>(length))) {
        LayNodeFree(run);
        return nullptr;
    }
    return run;
}

static LayoutNode* LinesToStack(const char* text, size_t length)
{
    LayoutNode* stack = LayNodeNew(kLayStack, nullptr, 0);
    if (!stack)
        return nullptr;
    LayStackSetAlign(stack, kAlignLeft);
    const char* end = text + length;
    // "a\n\nb" gives a run, an empty node and a run. A break at the very end adds no further line,
    // because the loop ends with line at end.
    for (const char* line = text; line < end;) {
        int32_t breakLength = 0;
        const char* stop = LayFindLineBreak(line, static_cast<size_t>(end - line), &breakLength);
        if (!stop)
            stop = end;
        LayoutNode* node = stop == line ? LayNodeNew(kLayEmpty, stack, 0)
                                        : NewRun(stack, line, static_cast<size_t>(stop - line));
        if (!node) {
            // The lines made so far are linked under the stack, so freeing it frees them too.
            LayNodeFree(stack);
            return nullptr;
        }
        line = stop + breakLength;
    }
    return stack;
}

LayoutNode* LayNodeFromText(const char* text, size_t length, bool multiLine)
{
    int32_t breakLength = 0;
    // Text without a break becomes a single run even when multiLine is set.
    if (!LayFindLineBreak(text, length, &breakLength))
        return NewRun(nullptr, text, length);
    if (multiLine)
        return LinesToStack(text, length);
    LayoutNode* run = NewRun(nullptr, nullptr, 0);
    if (!run)
        return nullptr;
    const char* end = text + length;
    // Each break becomes one space in a single run, so "a\r\nb\n" turns into "a b ".
    for (const char* at = text; at < end;) {
        const char* stop = LayFindLineBreak(at, static_cast<size_t>(end - at), &breakLength);
        size_t count = static_cast<size_t>((stop ? stop : end) - at);
        bool ok = LayTextAppend(run, at, static_cast<int32_t>(count)) && (!stop || LayTextAppend(run, " ", 1));
        if (!ok) {
            LayNodeFree(run);
            return nullptr;
        }
        at = stop ? stop + breakLength : end;
    }
    return run;
}
