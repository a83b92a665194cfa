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
// AskYesNo with the caption taken from entry index of a string list.
bool AskYesNoFromStringList(uint32_t list, uint16_t index, const char* text, int32_t buttons,
                            int32_t ownerFlag);
