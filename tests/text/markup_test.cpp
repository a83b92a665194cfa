/*
 * Parses layout markup into trees and writes the trees back, so that parser and writer are checked
 * against each other through one normal form of the text. Tables of templates pin the accepted
 * forms, the refusals with their status codes, and the depth limit. Further tests pass a context
 * into the parse or options into the writer to see placeholders, fonts and subtrees replaced. The
 * larger tests run the program's own string lists through the same round trip and repeat a parse
 * under failing allocations. Trees are held by an owning handle, which is null after a refused
 * parse.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/string_lists.h"
#include "core/text/layout_row.h"
#include "core/text/layout_symbol.h"
#include "fail_heap.h"
#include "text_fixture.h"

namespace {

// Accepts a warning as well as a clean parse, because a placeholder without a callback still gives
// a usable tree. The comparison relies on the failing status codes being larger than
// kLayParseWarning.
std::string Normal(const std::string& markup)
{
    int32_t status = 0;
    Tree tree = ParseTree(markup, &status);
    EXPECT_LE(status, kLayParseWarning) << markup;
    return Write(tree.get());
}

TEST(Markup, WritesTheNormalForm)
{
    // Counts are hexadecimal: 0010 stands for sixteen characters and comes back as 10, without its
    // leading zeros and in capitals where letters occur. An empty text loses its count altogether,
    // so both spellings of it end as <Tx>.
    struct Case {
        const char* markup;
        const char* normal;
    } cases[] = {
        {"<T'ab'>", "<T2xab>"},
        {"<T\"a'b\">", "<T3xa'b>"},
        {"<Tx>", "<Tx>"},
        {"<T''>", "<Tx>"},
        {"<T4xit's>", "<T4xit's>"},
        {"<T3x<>'>", "<T3x<>'>"},  // a counted text may hold '>' and quotes
        {"<T0010xaaaaaaaaaaaaaaaa>", "<T10xaaaaaaaaaaaaaaaa>"},
        {"<SU2W2<T'x'>>", "<SW2U2<T1xx>>"},  // key order
        {"<SZ5W2<T1xa>>", "<SW2<T1xa>>"},    // an unknown key is skipped with its number
        {"<S#0W2<T1xa>>", "<SW2<T1xa>>"},    // 0 is written as no digits
        {"<SWP<T1xa>>", "<S<T1xa>>"},        // no digits read as 0
        {"<SW2<T1xa><T1xb>>", "<SW2<H<T1xa><T1xb>>>"},  // several children go into a row
        {"<!d7>", "<!D7>"},
        {"<H>", "<H>"},
        {"<VL<T1xa><T1xb>>", "<VL<T1xa><T1xb>>"},
        {"<VQ<T1xa>>", "<VC<T1xa>>"},
        {"<%1>", "<0>"},
        {"<FA3xyzw<T'q'>>", "<0>"},  // a field leaves only an empty node
        {"<F.0>", "<0>"},
        {"<?2<T'a'><T'b'>>", "<?2<T1xa><T1xb>>"},
        {"<?0<T'a'>>", "<?<T1xa>>"},
        {"<?1x2A<T'a'>>", "<?1x2A<T1xa>>"},
        {"</<%1><%2>>", "</<0><0>>"},
        {"</<T1xa>>", "</<T1xa><0>>"},  // a missing part is filled with an empty node
        {"<(>", "<(<0>>"},
        {"<H<T'Area '><%1>>", "<H<T5xArea ><0>>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Normal(c.markup), c.normal) << c.markup;
}

TEST(Markup, RefusesBrokenTemplates)
{
    // Some of these fail late, after inner nodes were already built, such as the row whose own '>'
    // is missing. The null tree expected below shows that such a partial result is not handed out.
    const char* cases[] = {
        "",
        "T'a'>",
        "<",
        "<Q>",
        "<T'it''s'>",       // the text ends at the second quote
        "<T'abc",           // unclosed quote
        "<T'abc'",          // missing '>'
        "<H<T1xa>",         // missing '>' of the outer tag
        "<H<T1xa",          // both missing
        "<T3ab>",           // a count without its x
        "<T>",
        "<T5xab>",          // a count past the end of the template
        "<T100000001xa>",   // nine digits saturate instead of wrapping to 1
        "<V",               // the alignment letter is missing
        "<V<T1xa>>",        // the '<' is taken as the letter, then the tag fails
        "<SW2",             // style parameters run into the end
        "<%'abc>",
        "<%3xab>",
        "<%5a>",            // neither one character nor a counted form
        "<FA5xab>",
        "<F",
        "<?3<T'a'><T'b'>>", // the shown alternative does not exist
        "<?1<T'a'><Q>>",
        "</<T1xa><T1xb><T1xc>>",  // a fraction has two parts
        "<H<T1xa>x>",
    };
    for (const char* markup : cases) {
        int32_t status = 0;
        Tree tree = ParseTree(markup, &status);
        EXPECT_EQ(status, kLayParseSyntax) << markup;
        EXPECT_EQ(tree.get(), nullptr) << markup;
    }
}

TEST(Markup, NestingHasADepthLimit)
{
    // The depths on both sides of the limit pin it exactly: a tree of kLayMaxDepth levels is still
    // accepted and one more level is refused.
    for (int depth : {kLayMaxDepth - 1, kLayMaxDepth, kLayMaxDepth + 1, 5000}) {
        std::string markup;
        // Counting from 1 leaves one level for the text, so depth 3 gives <H<H<Tx>>> with two rows
        // and the text as the third level. The closing marks added afterwards are therefore depth
        // - 1 too.
        for (int i = 1; i < depth; ++i)
            markup += "<H";
        markup += "<Tx>";
        markup += std::string(static_cast<size_t>(depth - 1), '>');
        int32_t status = 0;
        Tree tree = ParseTree(markup, &status);
        EXPECT_EQ(status, depth <= kLayMaxDepth ? kLayParseOk : kLayParseSyntax) << depth;
    }
}

// A row the parser puts under a style node, or the empty parts it adds to a
// fraction, must not take the tree past what its written form can read.
TEST(Markup, LevelsAddedByTheParserStayReadable)
{
    // As written, the style template has two levels, but the added row makes it three: style, row,
    // text. Below kLayMaxDepth - 3 rows that just fits, and below kLayMaxDepth - 2 it is one too
    // many. The fraction stays at two levels, since its added part sits beside the text, so its
    // boundary lies one row later.
    struct Case {
        const char* inner;
        int outer;
        int32_t status;
    } cases[] = {
        {"<SW2<Tx><Tx>>", kLayMaxDepth - 3, kLayParseOk},
        {"<SW2<Tx><Tx>>", kLayMaxDepth - 2, kLayParseSyntax},
        {"</<Tx>>", kLayMaxDepth - 2, kLayParseOk},
        {"</<Tx>>", kLayMaxDepth - 1, kLayParseSyntax},
    };
    for (const Case& c : cases) {
        std::string markup;
        for (int i = 0; i < c.outer; ++i)
            markup += "<H";
        markup += c.inner + std::string(static_cast<size_t>(c.outer), '>');
        int32_t status = 0;
        Tree tree = ParseTree(markup, &status);
        EXPECT_EQ(status, c.status) << c.inner << " below " << c.outer;
        // A refused template has no tree to write; its status was already compared above.
        if (!tree)
            continue;
        std::string written = Write(tree.get());
        // The written text now spells out the added levels, so reading it again proves that they
        // count within the limit. It must also come back unchanged.
        EXPECT_EQ(Normal(written), written);
    }
}

TEST(Markup, QuotedTextCannotHoldItsQuote)
{
    // After the second quote the parser expects '>' but finds another quote. The counted form has
    // no such limit, because its length is known before the characters are read.
    int32_t status = 0;
    Tree tree = ParseTree("<T'it''s'>", &status);
    // The plain number fixes the value of the syntax status, so renumbering the codes fails here
    // even though the comparisons by name would still pass.
    EXPECT_EQ(status, 3);
    tree = ParseTree("<T4xit's>", &status);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Text(tree.get()), "it's");
}

// Collects the placeholder arguments in the order of the calls. The callback reaches it through
// the context's user pointer, so it has to outlive the parse.
struct Recorded {
    std::vector<std::string> arguments;
};

// Notes the argument and fills the placeholder with a text node "5" under the given parent.
// Returning kLayParseOk makes that node part of the tree.
int32_t RecordArgument(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent, LayoutContext* context)
{
    // The text is copied by its length, so an argument of length 0 is recorded as an empty string
    // and still counts as a call.
    static_cast<Recorded*>(context->user)->arguments.emplace_back(text, static_cast<size_t>(length));
    *out = LayNodeNew(kLayText, parent, 0);
    // If only the characters fail, the new node stays in *out and under its parent; freeing it is
    // left to the parse that receives the error.
    if (!*out || !LayTextSetChars(*out, "5", 1))
        return kLayParseNoMemory;
    return kLayParseOk;
}

TEST(Markup, PlaceholderArgumentsByForm)
{
    // A digit directly before '>' is the argument itself, while a digit before 'x' is a count:
    // <%1> gives "1" but <%1xC> gives "C". In the last case the quoted argument contains a whole
    // template with a placeholder of its own, which must reach the callback as text and not be
    // parsed.
    struct Case {
        const char* markup;
        const char* argument;
    } cases[] = {
        {"<%1>", "1"},         {"<%'abc'>", "abc"},  {"<%[a'b]>", "a'b"}, {"<%3xabc>", "abc"},
        {"<%>", ""},           {"<%\"q\">", "q"},     {"<%1xC>", "C"},     {"<%2xM1>", "M1"},
        {"<%'P<?2<+<H<!d7><T2x10>><%6xE<T0x>>><!A5>>'>", "P<?2<+<H<!d7><T2x10>><%6xE<T0x>>><!A5>>"},
    };
    for (const Case& c : cases) {
        Recorded recorded;
        LayoutContext context{.fontMap = nullptr, .placeholder = RecordArgument, .user = &recorded};
        int32_t status = 0;
        Tree tree = ParseTree(c.markup, &status, &context);
        EXPECT_EQ(status, kLayParseOk) << c.markup;
        // One call is required before the first entry is read. It also shows that the placeholder
        // inside the quoted template caused no second call.
        ASSERT_EQ(recorded.arguments.size(), 1u) << c.markup;
        EXPECT_EQ(recorded.arguments[0], c.argument);
    }
}

TEST(Markup, PlaceholderCallbackFillsTheTemplate)
{
    Recorded recorded;
    LayoutContext context{.fontMap = nullptr, .placeholder = RecordArgument, .user = &recorded};
    int32_t status = 0;
    Tree filled = ParseTree("<H<T'Area '><%1>>", &status, &context);
    EXPECT_EQ(status, kLayParseOk);
    EXPECT_EQ(Write(filled.get()), "<H<T5xArea ><T1x5>>");

    // The same template without a context still parses, but the hole becomes an empty node and the
    // status drops to a warning.
    Tree empty = ParseTree("<H<T'Area '><%1>>", &status);
    EXPECT_EQ(status, kLayParseWarning);
    EXPECT_EQ(Write(empty.get()), "<H<T5xArea ><0>>");
}

// Makes a node and then reports failure, the case in which ownership is easiest to get wrong. The
// argument length picks the error: one character gives a syntax error, other lengths give the
// memory error.
int32_t FailingPlaceholder(LayoutNode** out, const char*, int32_t length, LayoutNode* parent, LayoutContext*)
{
    *out = LayNodeNew(kLayText, parent, 0);
    return length == 1 ? kLayParseSyntax : kLayParseNoMemory;
}

// Whatever the callback made is freed once, with everything else the parse built.
TEST(Markup, FailingPlaceholderEndsTheParse)
{
    LayoutContext context{.fontMap = nullptr, .placeholder = FailingPlaceholder, .user = nullptr};
    // The failure strikes at the root, between two siblings, below a style and a row, and inside a
    // choice. Only the third template has a two-character argument and so takes the memory error.
    for (const char* markup : {"<%1>", "<H<T1xa><%1><T1xb>>", "<SW2<H<%2xab>>>", "<?1<%1>>"}) {
        int32_t status = 0;
        Tree tree = ParseTree(markup, &status, &context);
        EXPECT_GT(status, kLayParseWarning) << markup;
        EXPECT_EQ(tree.get(), nullptr);
    }
}

TEST(Markup, StackLetters)
{
    // The letters L, C and R give 0, 1 and 2. They are case-sensitive: a small l falls back to
    // centred and leaves a warning, not an error.
    struct Case {
        const char* markup;
        int32_t alignment, status;
    } cases[] = {{"<VL<Tx>>", 0, 0}, {"<VC<Tx>>", 1, 0}, {"<VR<Tx>>", 2, 0}, {"<Vl<Tx>>", 1, 1}};
    for (const Case& c : cases) {
        int32_t status = 0;
        Tree tree = ParseTree(c.markup, &status);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(LayPart<LayStackPart>(tree.get())->alignment, c.alignment);
        EXPECT_EQ(status, c.status);
    }
}

TEST(Markup, ChoiceShowsItsAlternative)
{
    // Alternatives are numbered from 1, so 2 shows "b", and 0 is left to mean that nothing is
    // shown.
    Tree tree = ParseTree("<?2<T'a'><T'b'>>");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Text(LayChoiceGetShown(tree.get(), nullptr)), "b");
    LayWriteOptions shown{.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWriteShownChoice};
    EXPECT_EQ(Write(tree.get(), &shown), "<T1xb>");
    Tree none = ParseTree("<?0<T'a'>>");
    // With nothing shown, the shown-only form still has to be a valid template, hence the empty
    // node.
    EXPECT_EQ(Write(none.get(), &shown), "<0>");
    // Appending a sixth alternative grows the array by five.
    Tree many = ParseTree("<?6<Tx><Tx><Tx><Tx><Tx><T1xf>>");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(LayChoiceCount(many.get()), 6);
    EXPECT_EQ(LayPart<LayChoicePart>(many.get())->capacity, 10);
    EXPECT_EQ(Write(many.get(), &shown), "<T1xf>");
}

TEST(Markup, WriterOptions)
{
    // Holds a style, a stack and a nested row, so that the flags below can be seen to change their
    // own kind of node and leave the others alone.
    Tree tree = ParseTree("<H<SW2P3<T1xa>><VC<T1xb><T1xc>><H<T1xd><T1xe>>>");
    ASSERT_NE(tree, nullptr);
    // Turning a stack into a row puts a one-space text between its lines so that they do not run
    // together. Plain text parts them by a line break instead, and with both flags the space wins.
    struct Case {
        uint16_t flags;
        const char* written;
    } cases[] = {
        {0, "<H<SP3W2<T1xa>><VC<T1xb><T1xc>><H<T1xd><T1xe>>>"},
        {kLayWriteNoStyles, "<H<T1xa><VC<T1xb><T1xc>><H<T1xd><T1xe>>>"},
        {kLayWriteStacksAsRows, "<H<SP3W2<T1xa>><H<T1xb><T1x ><T1xc>><H<T1xd><T1xe>>>"},
        {kLayWritePlain, "ab\r\ncde"},
        {kLayWritePlain | kLayWriteStacksAsRows, "ab cde"},
    };
    for (const Case& c : cases) {
        LayWriteOptions options{.fontMap = nullptr, .nodeWriter = nullptr, .flags = c.flags};
        EXPECT_EQ(Write(tree.get(), &options), c.written) << c.flags;
    }
    // The map works on the font number as it is written, so P3 becomes P4 while W2 stays.
    LayWriteOptions mapped{.fontMap = [](int32_t n, const LayWriteOptions*) { return n + 1; },
                           .nodeWriter = nullptr, .flags = 0};
    EXPECT_EQ(Write(tree.get(), &mapped), "<H<SP4W2<T1xa>><VC<T1xb><T1xc>><H<T1xd><T1xe>>>");
}

TEST(Markup, NodeWriterReplacesSubtrees)
{
    Tree tree = ParseTree("<H<T1xa><VL<T1xb><T1xc>><T1xd>>");
    LayWriteOptions options{
        .fontMap = nullptr,
        .nodeWriter = [](const LayoutNode* node, char* cursor, size_t* length, const LayWriteOptions*) {
            // Returning false leaves the node to the normal writer, which is why the row and its
            // texts still appear. Returning true means that the text and its length have been
            // supplied, and the stack's children are not written.
            if (node->nodeClass != kLayStack)
                return false;
            *length = LayPut(cursor, 0, "<0>", 3);
            return true;
        },
        .flags = 0};
    EXPECT_EQ(Write(tree.get(), &options), "<H<T1xa><0><T1xd>>");
}

TEST(Markup, FontMapAppliesToParsedStyles)
{
    LayoutContext context{.fontMap = [](int32_t n, LayoutContext*) { return n * 2; }, .placeholder = nullptr,
                          .user = nullptr};
    int32_t status = 0;
    Tree tree = ParseTree("<SP3#C<T1xa>>", &status, &context);
    ASSERT_NE(tree, nullptr);
    // The font goes through the map, 3 * 2 = 6. The size is only read as hexadecimal, so C is 12
    // and is not doubled.
    EXPECT_EQ(LayPart<TextStyle>(tree.get())->font, 6);
    EXPECT_EQ(LayPart<TextStyle>(tree.get())->size, 12);
}

TEST(Markup, CopiesGoThroughMarkup)
{
    Tree tree = ParseTree("<H<SP2#18W2<T1xa>><?1<VR<T1xb><T1xc>><T1xd>><T1xe>>");
    ASSERT_NE(tree, nullptr);
    LayoutNode* clone = nullptr;
    EXPECT_EQ(LayNodeClone(tree.get(), &clone), kLayParseOk);
    // The clone comes back as a raw pointer which the caller must free, so it is handed to an
    // owning tree before it is used.
    Tree owned(clone);
    EXPECT_EQ(Write(owned.get()), Write(tree.get()));
    EXPECT_EQ(owned->parent, nullptr);

    // With both flags set the copy loses the font and size but keeps W2, and the stack turns into
    // a row. With both clear, style and stack stay. In either case the choice is replaced by its
    // shown alternative, while LayNodeCopy further down keeps the choice itself.
    Tree value(LayCopyForValue(tree.get(), true, true));
    EXPECT_EQ(Write(value.get()), "<H<SW2<T1xa>><H<T1xb><T1x ><T1xc>><T1xe>>");
    Tree kept(LayCopyForValue(tree.get(), false, false));
    EXPECT_EQ(Write(kept.get()), "<H<SP2#18W2<T1xa>><VR<T1xb><T1xc>><T1xe>>");
    Tree deep(LayNodeCopy(tree.get()));
    EXPECT_EQ(Write(deep.get()), Write(tree.get()));
}

TEST(Markup, HexNumbers)
{
    struct Case {
        uint32_t value;
        const char* digits;
    } cases[] = {{0, ""}, {1, "1"}, {0xABC, "ABC"}, {0x7FFF, "7FFF"}, {0xFFFFFFFF, "FFFFFFFF"}};
    for (const Case& c : cases) {
        // Room for eight digits and a terminator. The zero fill ends the string whatever the
        // number of digits, including none for the value 0.
        char buffer[9] = {};
        // With a null buffer the function only counts, so a caller can size its buffer first.
        EXPECT_EQ(LayWriteHex(nullptr, c.value), static_cast<int32_t>(std::strlen(c.digits)));
        LayWriteHex(buffer, c.value);
        EXPECT_STREQ(buffer, c.digits);
        LayCursor cursor{.at = c.digits, .end = c.digits + std::strlen(c.digits)};
        EXPECT_EQ(LayParseHex(&cursor), c.value);
    }
    // Small and capital digits mix freely, and reading stops at the first other character with the
    // cursor left on it.
    const char* mixed = "aF9z";
    LayCursor cursor{.at = mixed, .end = mixed + 4};
    EXPECT_EQ(LayParseHex(&cursor), 0xAF9u);
    EXPECT_EQ(cursor.at, mixed + 3);
    // Nine digits do not fit in 32 bits. The result sticks at the largest value instead of keeping
    // the low digits 23456789.
    const char* many = "123456789";
    LayCursor saturating{.at = many, .end = many + 9};
    EXPECT_EQ(LayParseHex(&saturating), 0xFFFFFFFFu);
}

TEST(Markup, TreesFromPlainText)
{
    // CR, LF and both pairs of them count as one break, whereas two LF are two breaks with an
    // empty line between them. Without multiLine a break becomes one space.
    struct Case {
        const char* text;
        bool multiLine;
        const char* markup;
    } cases[] = {
        {"ab", false, "<T2xab>"},
        {"", false, "<Tx>"},
        {"a\r\nb", true, "<VL<T1xa><T1xb>>"},
        {"a\r\nb", false, "<T3xa b>"},
        {"a\n\rb", true, "<VL<T1xa><T1xb>>"},
        {"a\n\nb", true, "<VL<T1xa><0><T1xb>>"},
        {"a\rb\n", true, "<VL<T1xa><T1xb>>"},  // a break at the very end adds no line
        {"a\n\nb", false, "<T4xa  b>"},
    };
    for (const Case& c : cases) {
        Tree tree(LayNodeFromText(c.text, std::strlen(c.text), c.multiLine));
        EXPECT_EQ(Write(tree.get()), c.markup) << c.text;
    }
    int32_t length = 0;
    EXPECT_EQ(LayFindLineBreak("ab", 2, &length), nullptr);
    const char* crlf = "a\r\n";
    // The result points at the first character of the break, and length tells how many characters
    // to skip, here both CR and LF.
    EXPECT_EQ(LayFindLineBreak(crlf, 3, &length), crlf + 1);
    EXPECT_EQ(length, 2);
}

// Every template of the string lists, with the credit blocks joined in pairs.
std::vector<std::string> ListTemplates()
{
    std::vector<std::string> templates;
    for (const StringList& list : gStringLists) {
        for (uint32_t e = 0; e < list.count; ++e) {
            std::string text = list.entries[e];
            // The first eight credit entries are halves of templates: entry 0 is joined with 1, 2
            // with 3, and so on. Odd ones are passed over because they were already appended to
            // their neighbour.
            if (list.number == kListAboutCredits && e < 8) {
                if (e % 2 == 0)
                    templates.push_back(text + list.entries[e + 1]);
                continue;
            }
            if (!text.empty() && text[0] == '<')
                templates.push_back(text);
        }
    }
    return templates;
}

// The normal form by hand: quoted texts in the counted form, placeholders as
// the empty nodes they become without a callback, style keys in key order.
std::string Canonical(const std::string& t)
{
    // Works on the characters alone, without parser or writer, so a mistake shared by those two
    // cannot hide in the expected text.
    std::string out;
    for (size_t i = 0; i < t.size();) {
        // For <T'ab'> the closing quote is at 5, "<T2xab" is put out, and the scan goes on at 6,
        // where the '>' is copied like any other character.
        if (t.compare(i, 3, "<T'") == 0 || t.compare(i, 3, "<T\"") == 0) {
            size_t close = t.find(t[i + 2], i + 3);
            std::string text = t.substr(i + 3, close - i - 3);
            char count[24] = "";
            if (!text.empty())
                std::snprintf(count, sizeof count, "%zX", text.size());
            out += "<T" + std::string(count) + "x" + text;
            i = close + 1;
        } else if (t.compare(i, 2, "<%") == 0) {
            // The branches below skip the argument and leave i on the closing '>'. For <%3xabc>
            // the x is at 3, so i becomes 4 + 3 = 7. Quotes and brackets are tested first, since
            // their arguments may contain an x or a '>'.
            size_t at = i + 2;
            if (t[at] == '\'' || t[at] == '"' || t[at] == '[')
                i = t.find(t[at] == '[' ? ']' : t[at], at + 1) + 1;
            else if (t[at] == '>')
                i = at;
            else if (t[at + 1] == '>')
                i = at + 1;
            else
                i = t.find('x', at) + 1 + std::stoul(t.substr(at, t.find('x', at) - at), nullptr, 16);
            out += "<0";
        } else if (t.compare(i, 6, "<SU2W2") == 0) {
            out += "<SW2U2";
            i += 6;
        } else {
            out += t[i++];
        }
    }
    return out;
}

TEST(Markup, EveryListTemplateWritesBackItsNormalForm)
{
    std::vector<std::string> templates = ListTemplates();
    // Guards against a list that came out empty or cut short, with which the loop would pass
    // without testing much.
    ASSERT_GT(templates.size(), 150u);
    for (const std::string& t : templates) {
        int32_t status = 0;
        Tree tree = ParseTree(t, &status);
        // No callback is given, so a placeholder is what turns a clean parse into a warning.
        EXPECT_EQ(status, t.find("<%") == std::string::npos ? kLayParseOk : kLayParseWarning) << t;
        std::string written = Write(tree.get());
        EXPECT_EQ(written, Canonical(t)) << t;
        if (written == t)
            continue;
        // The normal form writes back to itself.
        EXPECT_EQ(Normal(written), written);
    }
}

TEST(Markup, EveryFailedAllocationFreesWhatTheParseBuilt)
{
    // Mixes many kinds of node with a dropped field and an unfilled placeholder, so that
    // allocations fail at many different stages of the parse.
    const std::string markup = "<H<SW2<T'Area '>><VL<T1xa><0>><?1<H<T1xb><%1>>><!70><F.0<T1xq>></<T1xc><T1xd>>>";
    const std::string expected = "<H<SW2<T5xArea >><VL<T1xa><0>><?1<H<T1xb><0>>><!70><0></<T1xc><T1xd>>>";
    RunWithAllocFailures(
        [&] {
            int32_t status = 0;
            Tree tree = ParseTree(markup, &status);
            // There are only two valid outcomes: the memory error with no tree, or the complete
            // tree. A tree with a part quietly missing would fail the comparison below.
            if (status == kLayParseNoMemory) {
                EXPECT_EQ(tree.get(), nullptr);
                return;
            }
            EXPECT_EQ(status, kLayParseWarning);
            EXPECT_EQ(Write(tree.get()), expected);
        },
        [](bool) {});
}

}  // namespace
