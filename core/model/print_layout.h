// Print settings of a sketch and the print-mode globals. Stands in for the print
// layout module until it lands: settings get their initial values, and print
// mode is never entered.
#pragma once

#include <cstdint>

struct PrintSettings {
    double scale;
    int32_t fitToPage;
    int32_t noMargin;
    int32_t unread;
};

extern int32_t gPrintMode;

void PrintSettingsInit(PrintSettings* settings);
