#include "core/model/print_layout.h"

int32_t gPrintMode = 0;

void PrintSettingsInit(PrintSettings* settings)
{
    settings->scale = 100.0;
    settings->fitToPage = 0;
    settings->noMargin = 0;
    settings->unread = 1;
}
