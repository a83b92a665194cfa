// State of the transformation dialogs kept in every sketch. Stands in for the
// transform-dialog module: the record is cleared until that module gives its
// fields and defaults.
#pragma once

#include <cstdint>

struct XformDialogState {
    uint8_t fields[14][24];
};

void XformDialogStateInit(XformDialogState* state);
// A mark slot changed its state; the dialog record keeps no marked fields yet.
void XformMarkChanged(int32_t slot, int32_t state);
