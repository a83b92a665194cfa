/*
 * Lets the user change the current text style: the command fetches it, the dialog edits a copy,
 * and only on OK is the result applied back to the text or selection.
 */
#include "core/text/text_style_dialog.h"

#include "core/model/styles.h"
#include "core/text/text_edit.h"

bool TextStyleDialogRun(TextStyle* style, const char* title)
{
    TextStyle copy = *style;
    ControlField record[kTextStyleRecordFields] = {MakeField(kFieldStyle, kFieldShownEnabled),
                                                   MakeField(kFieldText, kFieldShownEnabled)};
    record[kTextStyleRecordStyle].value.pointer = &copy;
    // The field's text pointer is not const, hence the cast.
    record[kTextStyleRecordTitle].value.text = const_cast<char*>(title);
    if (!RunSketchDialog(kDialogTextStyle, record, nullptr, kHelpTextStyle, 0))
        return false;
    *style = copy;
    return true;
}

StatusCode TextStyleCommand(int32_t flags)
{
    TextStyle style{};
    if (!TextEditGetStyle(&style))
        return kStatusOk;
    if (TextStyleDialogRun(&style, nullptr))
        TextEditApplyStyle(style, 0, flags);
    return kStatusOk;
}
