// Print settings of a sketch and the print-mode globals. Stands in for the print
// layout module until it lands: settings get their initial values, and print
// mode is never entered.
#pragma once

#include <cstdint>

#include "core/model/rect_types.h"

struct PrintSettings {
    double scale;
    int32_t fitToPage;
    int32_t noMargin;
    int32_t unread;
};

extern int32_t gPrintMode;
extern double gPrintScale;     // device units per sketch pixel; 1.0 outside print mode
extern IntPoint gPrintOffset;  // added to sketch coordinates before scaling

void PrintSettingsInit(PrintSettings* settings);
