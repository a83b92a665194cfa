// The expression layout reads a compiled expression from its end: an operator
// at p has its right operand ending at p - 1 and its left one just before it
// (ExprOperandLength). Every step appends its node to the parent it is given;
// on failure the step frees what it made and answers null up the recursion.
#include "core/text/expr_layout.h"

#include <span>

#include "core/base/strings.h"
#include "core/model/units.h"
#include "core/model/handles.h"
#include "core/model/sketch.h"
#include "core/text/layout_symbol.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"
#include "core/text/value_format.h"

namespace {

// Number compares constants with this value and the next one by equality, so only a constant
// stored as exactly this double is drawn as a symbol.
constexpr double kLayoutPi = 3.1415926535898;
constexpr double kLayoutE = 2.7182818284591;
constexpr int32_t kSymbolPi = 0x70;
constexpr int32_t kSymbolDot = 0xD7;
constexpr uint16_t kEntrySqrtName = 7;
constexpr uint16_t kEntryFunctionTemplates = 13;
constexpr uint16_t kEntryHeadings = 47;
// Compiled expressions come from files; deeper nesting is not laid out, which
// also keeps the tree within the depth that markup copies allow.
constexpr int32_t kMaxExprDepth = 64;

// The independent variable of each function form.
constexpr const char* kVariableTemplates[] = {"<T1xx>", "<T1xy>", "<!71>", "<T1xr>"};

// Counts the calls of LayBuildExprTree now in progress. DepthGuard lowers it again on every way
// out, so a failed layout does not use up depth for the next one.
int32_t gExprDepth = 0;

struct DepthGuard {
    DepthGuard() { ++gExprDepth; }
    ~DepthGuard() { --gExprDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// Raises gLayoutNesting while a superscript or radical made above level 0 is built.
struct NestingGuard {
    explicit NestingGuard(bool raise) : raised(raise)
    {
        // The destructor tests the same flag, so an unraised guard leaves the level alone.
        if (raised)
            ++gLayoutNesting;
    }
    ~NestingGuard()
    {
        if (raised)
            --gLayoutNesting;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool raised;
};

std::span<const ExprToken> TokensOf(const CompiledExpr* compiled)
{
    return {compiled->tokens, compiled->tokenCount};
}

// Parses a template under parent; null on failure.
LayoutNode* FromTemplate(const char* text, size_t length, LayoutNode* parent)
{
    LayoutNode* node = nullptr;
    // A parse that ends with a warning still counts as a success here.
    if (LayParseTemplateN(&node, text, length, nullptr) > kLayParseWarning)
        return nullptr;
    // The parser builds the tree without a parent, so it is attached only after the parse has
    // succeeded.
    if (parent)
        LayAppendChild(parent, node);
    return node;
}

LayoutNode* RunOf(const char* text, LayoutNode* parent)
{
    LayoutNode* run = LayNodeNew(kLayText, parent, 0);
    if (run && !LayTextSetString(run, text)) {
        LayNodeFree(run);
        return nullptr;
    }
    return run;
}

LayoutNode* SymbolOf(int32_t code, LayoutNode* parent)
{
    LayoutNode* symbol = LayNodeNew(kLaySymbol, parent, 0);
    if (symbol)
        LaySymbolSetCode(symbol, code);
    return symbol;
}

// Frees node and answers null: the failure path of every step.
LayoutNode* Fail(LayoutNode* node)
{
    LayNodeFree(node);
    return nullptr;
}

LayoutNode* Number(ExprToken token, const CompiledExpr* compiled, LayoutNode* parent)
{
    uint16_t index = ExprTokenIndex(token);
    // The index comes from the compiled tokens, so it is checked before the constants are read.
    if (index >= compiled->constantCount)
        return nullptr;
    double value = compiled->constants[index];
    ExprToken kind = ExprTokenClass(token);
    bool hasSketch = gCurrentSketch != nullptr;
    if (kind == kExprConstant && value == kLayoutPi)
        return SymbolOf(kSymbolPi, parent);
    if (kind == kExprConstant && value == kLayoutE)
        return RunOf(ListString(kListCalculator, 57).data(), parent);
    // Without a current sketch the stored value is printed unconverted.
    if (kind == kExprAngleConstant && hasSketch)
        value = UnitsAngleFromRadians(value, true);
    if (kind == kExprDistanceConstant && hasSketch)
        value = UnitsFromPixels(value);
    char text[64];
    ValueFormatNumber(text, sizeof text, value, 'g', -1, false);
    if (kind == kExprConstant)
        return RunOf(text, parent);
    // The row is kept apart from the parent until number and suffix are both there, so a failure
    // leaves nothing behind in the parent.
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row || !RunOf(text, row))
        return Fail(row);
    bool angle = kind == kExprAngleConstant;
    if (!LayBuildUnitSuffix(angle ? 1 : 0, angle ? 0 : 1, row, 0))
        return Fail(row);
    if (parent)
        LayAppendChild(parent, row);
    return row;
}

// Parenthesizes when the expressions' rule asks for it; false when memory ran out.
bool ParenthesizeFor(LayoutNode** node, ExprToken op, ExprToken enclosing, bool right)
{
    return !ExprNeedsParens(op, enclosing, right) || LayParenthesize(node);
}

// The outermost node standing for node in its parent (itself, or the
// parentheses put around it).
LayoutNode* Outer(LayoutNode* node, LayoutNode* parent)
{
    // Climbs from the node through anything wrapped around it: a row in parentheses answers the
    // parentheses, so freeing the answer frees both. With a null parent it climbs to the root.
    while (node->parent && node->parent != parent)
        node = node->parent;
    return node;
}

LayoutNode* Binary(uint32_t p, ExprToken op, LayoutNode* parent, int32_t form, ListHandle parents,
                   const CompiledExpr* compiled, ExprToken enclosing, bool right)
{
    std::span<const ExprToken> tokens = TokensOf(compiled);
    if (p == 0)
        return nullptr;
    // For 2 + 3 * 4, stored as 2 3 4 * +, p is 4 and the right operand 3 4 * has length 3, so the
    // left operand ends at 4 - 1 - 3 = 0.
    uint32_t rightLength = ExprOperandLength(tokens, p - 1);
    // The right operand must leave at least one token for the left one; otherwise the unsigned
    // leftEnd would wrap round.
    if (rightLength == 0 || rightLength >= p)
        return nullptr;
    uint32_t leftEnd = p - 1 - rightLength;
    int32_t level = gLayoutNesting;
    int32_t nodeClass = kLayRow;
    // Powers become superscripts below level 3 and quotients become fractions at level 0 only.
    // Everything else is a row with a written operator, which keeps deeply nested parts on one
    // line.
    if (op == kExprPower && level < 3)
        nodeClass = kLaySuperscript;
    else if (op == kExprDivide && level == 0)
        nodeClass = kLayFraction;
    bool inline_ = nodeClass == kLayRow;
    // Starting from level 1, a power inside a power raises the level to 2 and then 3, where the
    // next power is written in a row.
    NestingGuard nesting(nodeClass == kLaySuperscript && level > 0);
    LayoutNode* node = LayNodeNew(nodeClass, parent, 0);
    if (!node)
        return nullptr;
    // The operands go into inner, while node may come to mean the parentheses around it. Both are
    // needed: inner to build in, node to answer.
    LayoutNode* inner = node;
    // LayParenthesize wraps only after its allocations have succeeded, so on failure inner is
    // still unwrapped and freeing it is enough.
    if (!ParenthesizeFor(&node, op, enclosing, right))
        return Fail(inner);
    // A fraction or superscript keeps its operands apart by position, so they are built with no
    // enclosing operator; only in a row does the operator decide about their parentheses.
    ExprToken partsOp = inline_ ? op : 0;
    LayoutNode* left = LayBuildExprTree(leftEnd, inner, form, parents, compiled, partsOp, false);
    // A compound base gets parentheses even in a superscript node, or the exponent would seem to
    // belong to its last part alone. If that fails, the base still lies under inner and is freed
    // with it.
    if (left && op == kExprPower && LayIsCompound(left) && !LayParenthesize(&left))
        left = nullptr;
    bool ok = left != nullptr;
    if (ok && inline_)
        ok = op == kExprTimes ? SymbolOf(kSymbolDot, inner) != nullptr
                              : LayExprOperatorText(op, form, inner) != nullptr;
    // Built last because each step appends to inner: left operand, operator and right operand must
    // be made in reading order.
    if (ok)
        ok = LayBuildExprTree(p - 1, inner, form, parents, compiled, partsOp, true) != nullptr;
    if (!ok)
        return Fail(Outer(inner, parent));
    return node;
}

LayoutNode* Negate(uint32_t p, LayoutNode* parent, int32_t form, ListHandle parents, const CompiledExpr* compiled,
                   ExprToken enclosing, bool right)
{
    if (p == 0)
        return nullptr;
    LayoutNode* row = LayNodeNew(kLayRow, parent, 0);
    if (!row)
        return nullptr;
    LayoutNode* node = row;
    // The minus sign must be appended before the operand. The operand is built as a right operand
    // of the negation, which lets ExprNeedsParens decide about its own parentheses.
    if (!ParenthesizeFor(&node, kExprNegate, enclosing, right) || !LayExprOperatorText(kExprNegate, form, row) ||
        !LayBuildExprTree(p - 1, row, form, parents, compiled, kExprNegate, true))
        return Fail(Outer(row, parent));
    return node;
}

// A row of the name and a parentheses node holding the argument; answers the
// row and the container.
LayoutNode* NamedCall(LayoutNode* parent, LayoutNode** container, LayoutNode* (*name)(LayoutNode*, const void*),
                      const void* what)
{
    LayoutNode* row = LayNodeNew(kLayRow, parent, 0);
    // The container is made only after the name, so it stands to the right of it; a failure in
    // either frees the row and the name with it.
    if (!row || !name(row, what) || !(*container = LayNodeNew(kLayParens, row, 0)))
        return Fail(row);
    return row;
}

LayoutNode* BuiltinName(LayoutNode* row, const void* what)
{
    auto k = *static_cast<const uint16_t*>(what);
    // Function k takes its name from entry 13 + k, which is a markup template and not plain text.
    std::string_view text = ListString(kListCalculator, static_cast<uint16_t>(kEntryFunctionTemplates + k));
    return FromTemplate(text.data(), text.size(), row);
}

LayoutNode* SqrtTextName(LayoutNode* row, const void*)
{
    return RunOf(ListString(kListCalculator, kEntrySqrtName).data(), row);
}

LayoutNode* ParentName(LayoutNode* row, const void* what)
{
    return LayBuildObjectLabel(static_cast<SketchObject*>(const_cast<void*>(what)), row, 0, gLayoutNesting > 0);
}

SketchObject* ParentAt(ListHandle parents, uint16_t index)
{
    // The index comes from a token, so one past the parents answers null and the layout fails.
    uint16_t count = 0;
    ListCount(parents, &count);
    return index < count ? ObjFromHandle(ListGet(parents, index)) : nullptr;
}

LayoutNode* Function(uint32_t p, ExprToken token, LayoutNode* parent, int32_t form, ListHandle parents,
                     const CompiledExpr* compiled)
{
    if (p == 0)
        return nullptr;
    // For a call the index picks a parent, whose label becomes the name; otherwise it is the
    // number of a built-in function.
    uint16_t k = ExprTokenIndex(token);
    bool call = ExprTokenClass(token) == kExprCall;
    int32_t level = gLayoutNesting;
    bool sqrt = !call && k == kExprSqrt;
    LayoutNode* container = nullptr;
    LayoutNode* node = nullptr;
    if (call) {
        SketchObject* object = ParentAt(parents, k);
        node = object ? NamedCall(parent, &container, ParentName, object) : nullptr;
    } else if (sqrt && level >= 3) {
        // From level 3 on, a square root is written as a name with parentheses instead of a
        // radical.
        node = NamedCall(parent, &container, SqrtTextName, nullptr);
    } else if (sqrt || k == kExprAbs) {
        // A radical or a pair of bars holds its argument directly, so the same node is both the
        // result and the container.
        node = container = LayNodeNew(sqrt ? kLayRadical : kLayBars, parent, 0);
    } else if (k < kExprBuiltinCount) {
        node = NamedCall(parent, &container, BuiltinName, &k);
    }
    if (!node)
        return nullptr;
    NestingGuard nesting(sqrt && level > 0);
    // The container already encloses the argument, so it is built with no enclosing operator.
    if (!LayBuildExprTree(p - 1, container, form, parents, compiled, 0, false))
        return Fail(node);
    return node;
}

LayoutNode* Value(ExprToken token, LayoutNode* parent, ListHandle parents)
{
    SketchObject* object = ParentAt(parents, ExprTokenIndex(token));
    if (!object)
        return nullptr;
    LayoutNode* name = LayBuildObjectLabel(object, parent, 0, gLayoutNesting >= 1);
    // A compound label is put in parentheses so that it reads as one value inside the expression.
    if (name && LayIsCompound(name) && !LayParenthesize(&name))
        return Fail(name);
    return name;
}

}  // namespace

int32_t LayParenthesize(LayoutNode** slot)
{
    LayoutNode* node = *slot;
    // At level 0 a parentheses node encloses the content; at higher levels a row with the two
    // signs as text runs does.
    if (gLayoutNesting == 0) {
        LayoutNode* parens = LayNodeNew(kLayParens, nullptr, 0);
        if (!parens)
            return 0;
        LayWrapNode(node, parens);
        *slot = parens;
        return 1;
    }
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    LayoutNode* open = row ? RunOf("(", nullptr) : nullptr;
    LayoutNode* close = open ? RunOf(")", nullptr) : nullptr;
    // Each allocation depends on the one before, so testing close covers all three. Nothing is
    // wrapped until they exist, which leaves the node and the slot unchanged on failure.
    if (!close) {
        LayNodeFree(row);
        LayNodeFree(open);
        return 0;
    }
    LayWrapNode(node, row);
    // Wrapping has put the node into the row, so the opening sign goes before it and the closing
    // one at the end.
    LayInsertBefore(node, open);
    LayAppendChild(row, close);
    *slot = row;
    return 1;
}

LayoutNode* LayExprOperatorText(ExprToken token, int32_t form, LayoutNode* parent)
{
    char text[256];
    ExprTokenText(token, form, text, false);
    return RunOf(text, parent);
}

LayoutNode* LayBuildExprTree(uint32_t last, LayoutNode* parent, int32_t form, ListHandle parents,
                             const CompiledExpr* compiled, ExprToken enclosing, bool rightOperand)
{
    // Also stops an index beyond the tokens. With 64 calls already in progress the next one
    // answers null, and the whole expression is then not laid out.
    if (last >= compiled->tokenCount || gExprDepth >= kMaxExprDepth)
        return nullptr;
    DepthGuard depth;
    ExprToken token = compiled->tokens[last];
    ExprToken kind = ExprTokenClass(token);
    // In a function form, constant 0 stands for the independent variable. This must be tested
    // before Number, which would print it as a value, and the range check keeps the template index
    // within the forms.
    if (kind == kExprConstant && ExprTokenIndex(token) == 0 && form >= kExprFormYofX && form <= kExprFormThetaOfR) {
        const char* variable = kVariableTemplates[form];
        return FromTemplate(variable, std::char_traits<char>::length(variable), parent);
    }
    if (kind == kExprConstant || kind == kExprAngleConstant || kind == kExprDistanceConstant)
        return Number(token, compiled, parent);
    if (token >= kExprPlus && token <= kExprPower)
        return Binary(last, token, parent, form, parents, compiled, enclosing, rightOperand);
    if (token == kExprNegate)
        return Negate(last, parent, form, parents, compiled, enclosing, rightOperand);
    if (kind == kExprFunction || kind == kExprCall)
        return Function(last, token, parent, form, parents, compiled);
    if (kind == kExprValue)
        return Value(token, parent, parents);
    // An unknown token fails the layout; the callers free what they have made so far.
    return nullptr;
}

LayoutNode* LayBuildExprValue(int32_t form, ListHandle parents, const CompiledExpr* compiled, const char* name,
                              LayoutNode* parent)
{
    // An empty expression must stop here, because tokenCount - 1 below would wrap round.
    if (!compiled || compiled->tokenCount == 0)
        return nullptr;
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row)
        return nullptr;
    if (name && form >= kExprFormYofX && form <= kExprFormThetaOfR) {
        auto length = static_cast<int32_t>(std::char_traits<char>::length(name));
        LayoutNode* label = LayBuildLabelText(name, length, nullptr);
        // The heading follows the name and depends on the form, at entry 47 + form. Without a
        // name, or in another form, only the expression is laid out.
        std::string_view heading = ListString(kListCalculator, static_cast<uint16_t>(kEntryHeadings + form));
        if (!label)
            return Fail(row);
        LayAppendChild(row, label);
        if (!FromTemplate(heading.data(), heading.size(), row))
            return Fail(row);
    }
    // The last token is the outermost operation, so building from it reaches the whole expression.
    if (!LayBuildExprTree(compiled->tokenCount - 1, row, form, parents, compiled, 0, false))
        return Fail(row);
    // The answer may be another node than row, so only result is used from here on. The parent
    // gets it once everything has succeeded.
    LayoutNode* result = LayNodeNormalize(row, nullptr);
    if (parent)
        LayAppendChild(parent, result);
    return result;
}
