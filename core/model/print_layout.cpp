#include "core/model/print_layout.h"

int32_t gPrintMode = 0;
double gPrintScale = 1.0;
IntPoint gPrintOffset = {0, 0};

void PrintSettingsInit(PrintSettings* settings)
{
    settings->scale = 100.0;
    settings->fitToPage = 0;
    settings->noMargin = 0;
    settings->unread = 1;
}
