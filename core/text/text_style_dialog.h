// The Text Style dialog as the core asks for it, and the Text Style command.
// The dialog's record is two fields: the style it edits in place and the
// window title. Since the dialog writes into the style while it is up, the
// style is always handed over as a copy that replaces the original on OK.
#pragma once

#include <cstdint>

#include "core/base/status.h"
#include "core/model/dialog_host.h"

struct TextStyle;

inline constexpr int32_t kDialogTextStyle = 6;
inline constexpr int32_t kHelpTextStyle = 28;

enum : int32_t {
    kTextStyleRecordStyle = 0,  // kFieldStyle: value.pointer is the TextStyle
    kTextStyleRecordTitle = 1,  // kFieldText: value.text is the title, or null for the dialog's own
    kTextStyleRecordFields = 2,
};

// Runs the dialog on a copy of the style; true on OK, the style then holding
// the user's choices. title may be null.
bool TextStyleDialogRun(TextStyle* style, const char* title);

// Execute handler 42: the current style (of the text being edited, else of
// the selection) edited in the dialog and applied on OK; flags is the apply
// flag. Nothing happens when there is no current style.
StatusCode TextStyleCommand(int32_t flags);
