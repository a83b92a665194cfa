// Alerts: a status code reaches the user through the alert table, which gives
// its title, message, help topic and icon. Success (0) and cancellation (104)
// show nothing, nor does a notice without a row of its own; any other code
// without a row shows the generic error.
#pragma once

#include <cstdint>

#include "core/base/status.h"
#include "core/base/alert_table.h"

// The row of the code, or null.
const AlertRow* AlertFindRow(StatusCode code);

// The owner flag goes to ShowAlert unchanged; nearly every caller passes 1.
void ReportAlert(StatusCode code, int32_t ownerFlag);

// Asks the code's question with OK and Cancel, or Yes and No; true for OK or Yes.
// 0 and notices without a row ask nothing and answer true, 104 answers false.
bool AskAlert(StatusCode code, bool okCancel, int32_t ownerFlag);
