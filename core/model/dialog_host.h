// Dialogs of a kind that the platform runs over a core record: the record is
// an array of ControlField descriptors that the core fills before the run and
// reads back after OK. The platform layer defines RunSketchDialog; core tests
// link a scriptable fake.
#pragma once

#include <cstdint>

enum ControlFieldType : int32_t {
    kFieldChoice = 0,
    kFieldCheck = 1,
    kFieldText = 4,   // value.text points to the text; upper is its capacity
    kFieldWhole = 5,
    kFieldReal = 6,
    kFieldPointer = 9,
};

enum : int32_t {
    kFieldEnabled = 1,
    kFieldShown = 2,
    kFieldNoUpper = 2147483647,
    kFieldNoLower = -2147483647 - 1,
};

struct ControlField {
    int32_t type;
    int32_t flags;
    union {
        int32_t whole;
        double real;
        void* pointer;
        char* text;
    } value;
    int32_t upper;
    int32_t lower;
};

// Dialog kinds the core asks for.
enum SketchDialogKind : int32_t {
    kDialogParameter = 9,
    kDialogColorOneValue = 10,
    kDialogColorThreeValues = 11,
};

using DialogChangeFn = void (*)(ControlField* record);

// Runs the modal dialog of the kind over the record; true when it was closed
// with OK, the record then holding the user's values. helpTopic is an entry of
// string list 21.
bool RunSketchDialog(int32_t kind, ControlField* record, DialogChangeFn onChange, int32_t helpTopic, int32_t flag);
