/*
 * Fills the placeholders of a template from one object, which arrives as the user pointer of the
 * parse context. The text is read as an optional prefix character and digits that select the
 * object or a parent, and the choice ends in a label, an expression, a variable name or an empty
 * run. A nested template is parsed with the same context, so its own placeholders come back to the
 * same callback. Each node made is linked under the parent being parsed and reported through the
 * output pointer.
 */
#include "core/text/meascap_pending.h"

#include "core/data/classes.h"
#include "core/model/object.h"
#include "core/text/expr_layout.h"
#include "core/text/layout_text.h"
#include "core/text/name_layout.h"
#include "core/values/expr_record.h"

static constexpr int32_t kRowCoordSystem = 65;
static constexpr int32_t kMaxDigits = 9;

static int32_t Appended(LayoutNode** out, LayoutNode* node, LayoutNode* parent)
{
    *out = node;
    if (!node)
        return kLayParseNoMemory;
    // A node that already hangs under parent must not be appended a second time.
    if (parent && node->parent != parent)
        LayAppendChild(parent, node);
    return kLayParseOk;
}

static LayoutNode* TextRun(const char* text, int32_t length)
{
    LayoutNode* run = LayNodeNew(kLayText, nullptr, 0);
    if (run && !LayTextSetChars(run, text, length)) {
        LayNodeFree(run);
        return nullptr;
    }
    return run;
}

// A coordinate system's variable: the name of its axis for x or y, or the
// plain letter for a tool's given and any other system.
static LayoutNode* VariableName(SketchObject* object, char axis)
{
    const char letter = axis == 'X' ? 'x' : 'y';
    // The axis names come from parents 0 and 1. When that parent is gone, the plain letter below
    // is used instead.
    if (object->givenIndex == -1 && object->objClass == kClassCoordSystem && object->row == kRowCoordSystem)
        if (SketchObject* named = ObjParent(object, axis == 'X' ? 0 : 1))
            return LayBuildObjectLabel(named, nullptr, 0, gLayoutNesting > 0);
    return TextRun(&letter, 1);
}

static LayoutNode* DigitNode(SketchObject* subject, char prefix)
{
    switch (prefix) {
    case '+':
        // Asking for the expression of something that is not a calculation gives an empty run, not
        // an error, so the template still parses.
        if (subject->objClass != kClassCalculation)
            return TextRun("", 0);
        return LayBuildExprValue(CalcData(subject)->kind, subject->parents, &CalcData(subject)->compiled, nullptr,
                                 nullptr);
    case 'X':
    case 'Y':
        return VariableName(subject, prefix);
    default:
        return LayBuildObjectLabel(subject, nullptr, prefix == 'L', gLayoutNesting > 0);
    }
}

int32_t LayObjectPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                             LayoutContext* context)
{
    *out = nullptr;
    auto* object = static_cast<SketchObject*>(context->user);
    if (length <= 0 || !object)
        return kLayParseSyntax;
    // The shortest template is three characters such as "<T>", so with the R at least four are
    // needed.
    if (text[0] == 'R' && length > 3) {
        LayoutNode* nested = nullptr;
        int32_t status = LayParseTemplateN(&nested, text + 1, static_cast<size_t>(length - 1), context);
        if (status > kLayParseWarning)
            return status;
        // Normalizing may answer a different root, so its result is linked and not the tree that
        // was parsed.
        int32_t linked = Appended(out, LayNodeNormalize(nested, nullptr), parent);
        return linked == kLayParseOk ? status : linked;
    }
    char prefix = 0;
    int32_t at = 0;
    if (text[0] < '0' || text[0] > '9') {
        prefix = text[0];
        at = 1;
        if (prefix != '+' && prefix != 'L' && prefix != 'X' && prefix != 'Y')
            return kLayParseSyntax;
    }
    if (at >= length || length - at > kMaxDigits)
        return kLayParseSyntax;
    const auto parentCount = static_cast<int32_t>(ObjParentEntries(object).size());
    SketchObject* subject = nullptr;
    // Every digit is resolved against the object itself, not against the one before it. "12"
    // checks parents 1 and 2 and ends at parent 2, and fails if either is missing.
    for (int32_t i = at; i < length; ++i) {
        const int32_t digit = text[i] - '0';
        if (digit < 0 || digit > 9 || digit > parentCount)
            return kLayParseSyntax;
        // Digit 1 means parent index 0.
        subject = digit == 0 ? object : ObjParent(object, static_cast<uint16_t>(digit - 1));
        if (!subject)
            return kLayParseSyntax;
        if (prefix == 'X' || prefix == 'Y')
            break;  // the first digit decides
    }
    return Appended(out, DigitNode(subject, prefix), parent);
}
