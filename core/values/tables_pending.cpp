/*
 * Lets a measurement object act as a quotable value with a single part, through a table of four
 * callbacks of which three answer with constants and the fourth formats the value into a new text
 * node.
 */
#include "core/values/tables_pending.h"

#include "core/text/layout.h"
#include "core/text/layout_text.h"
#include "core/text/value_format.h"
#include "core/text/value_interface.h"
#include "core/values/measurements.h"

static int32_t MeasHasValue(const SketchObject*)
{
    return 1;
}

static int32_t MeasPartCount(const SketchObject*)
{
    return 1;
}

static void MeasPartFlags(const SketchObject*, int32_t, int32_t* changes, int32_t* showsNames)
{
    *changes = 1;
    *showsNames = 0;
}

static LayoutNode* MeasPartLayout(SketchObject* object, int32_t, int32_t* dropFontAndSize, int32_t* stacksAsRows,
                                  int32_t* wrapInStyle, TextStyle* style, int32_t* fresh)
{
    *dropFontAndSize = *stacksAsRows = *wrapInStyle = 0;
    *fresh = 1;
    if (style)
        *style = {};
    double value = 0;
    // The outputs are already set and no node exists yet, so an undefined value can return here
    // with nothing to free.
    if (!MeasGetValue(object, &value))
        return nullptr;
    char text[64];
    ValueFormatNumber(text, sizeof text, value, 'f', MeasData(object)->precision, false);
    LayoutNode* run = LayNodeNew(kLayText, nullptr, 0);
    // The caller sees only null on failure, so the half-made node has to be freed here.
    if (run && !LayTextSetString(run, text)) {
        LayNodeFree(run);
        return nullptr;
    }
    return run;
}

const ValueInterface kMeasValueInterface = {
    .hasValue = MeasHasValue,
    .partCount = MeasPartCount,
    .partFlags = MeasPartFlags,
    .partLayout = MeasPartLayout,
};
