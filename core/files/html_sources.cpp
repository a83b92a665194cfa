// What the web page reads from other modules: the text of text objects,
// measurements and calculations and their compiled expressions.
#include <cstddef>

#include "core/base/units.h"
#include "core/model/classes.h"
#include "core/files/html_export.h"
#include "core/model/object.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "core/text/text_objects.h"
#include "core/values/expr_record.h"

// Classes whose record starts with the text part.
static bool HasTextPart(const SketchObject* object)
{
    return object->objClass == kClassText || object->objClass == kClassMeasurement ||
           object->objClass == kClassCalculation;
}

// Gives null both for a null object and for a class without a text part, so the callers below
// handle the two cases with one test.
static const LayoutNode* TextRoot(const SketchObject* object)
{
    return object && HasTextPart(object) ? TextData(object)->root : nullptr;
}

// Runs the template writer twice: first with a null buffer to measure, then into the buffer if the
// text fits. A text that is too long leaves an empty string, yet the full length is still
// returned, so a caller must compare the result with its capacity.
int32_t LayObjectTemplate(const SketchObject* object, char* buffer, int32_t capacity)
{
    const LayoutNode* root = TextRoot(object);
    const LayWriteOptions options{.fontMap = nullptr, .nodeWriter = nullptr, .flags = 0};
    const size_t length = root ? LayNodeToTemplate(root, nullptr, &options) : 0;
    if (buffer && capacity > 0) {
        // Strictly less, to keep a byte for the closing zero: 9 characters fit a capacity of 10,
        // 10 do not.
        const bool fits = length < static_cast<size_t>(capacity);
        if (fits && length > 0)
            LayNodeToTemplate(root, buffer, &options);
        buffer[fits ? length : 0] = 0;
    }
    return static_cast<int32_t>(length);
}

int32_t TextObjectAscent(const SketchObject* object)
{
    const LayoutNode* root = TextRoot(object);
    return root ? root->ascent : 0;
}

const CompiledExpr* CalcGetExpression(const SketchObject* calculation)
{
    // Points into the calculation's own record, so the caller must not free it.
    return calculation && calculation->objClass == kClassCalculation ? &CalcData(calculation)->compiled : nullptr;
}
