// Host services the core calls and the platform layer provides: message boxes.
// Both run modally; with owner flag 0 the core's idle tasks pause while the box
// is up, otherwise motions keep running on a timer.
#pragma once

#include <cstdint>

#include "core/base/status.h"

enum : int32_t {
    kAlertCaution = 0,
    kAlertNote = 1,
};

// Button sets of AskYesNo: bit 0 OK (with bit 1 OK and Cancel); bits 2 and 3
// together Yes and No (with bit 1 Yes, No and Cancel); anything else OK.
enum : int32_t {
    kAskOk = 1,
    kAskOkCancel = 3,
    kAskYesNo = 12,
    kAskYesNoCancel = 14,
};

// Shows the program's message dialog; helpTopic is an entry of string list 21 (0 none).
void ShowAlert(const char* caption, const char* text, StatusCode code, int32_t helpTopic,
               int32_t ownerFlag, int32_t iconKind);

// True when OK or Yes was chosen.
bool AskYesNo(const char* caption, const char* text, int32_t buttons, StatusCode code,
              int32_t ownerFlag);

// One field of a dialog record: type 0 choice, 1 check box, 4 text, 5 whole
// number, 9 record (record names it); flags bit 0 enabled, bit 1 shown.
struct ControlField {
    int32_t type;
    int32_t flags;
    int32_t value;
    int32_t upperLimit;
    int32_t lowerLimit;
    void* record;
};

enum : int32_t {
    kFieldEnabled = 1,
    kFieldShown = 2,
};

// Called after every change the user makes; nonzero asks the dialog to show
// the fields again.
using DialogChangedFn = int32_t (*)(ControlField* fields);

// Runs dialog kind modally over the fields; true for OK. helpTopic is an entry
// of string list 21.
bool RunSketchDialog(int32_t kind, ControlField* fields, int32_t count, DialogChangedFn changed, int32_t helpTopic);
