// Dialogs of a kind that the platform runs over a core record: the record is
// an array of ControlField descriptors that the core fills before the run and
// reads back after OK. The platform layer defines RunSketchDialog; core tests
// link a scriptable fake.
#pragma once

#include <cstdint>

enum ControlFieldType : int32_t {
    kFieldChoice = 0,  // index of the checked radio button; upper is the button count less one
    kFieldCheck = 1,
    kFieldList = 2,    // selection of a list or combo box; on another control the page's own
    kFieldStyle = 3,   // value.pointer is a TextStyle the page's Style button edits
    kFieldText = 4,    // value.text points to the text; upper is its capacity
    kFieldWhole = 5,
    kFieldReal = 6,
    kFieldColor = 7,       // drawn and changed by the page
    kFieldColorTable = 8,  // value.pointer is a counted colour table, owned by the field
    kFieldPointer = 9,     // an object or a list handle; never shown
    kFieldListFilled = 10,  // as kFieldList; the page fills the list first
    kFieldPage = 11,        // drawn and read by the page itself
    kFieldString = 13,      // value.text is a MemAlloc string owned by the field, or null
};

enum : int32_t {
    kFieldEnabled = 1,
    kFieldShown = 2,
    kFieldShownEnabled = 3,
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

// A field of a template: type, state flags, value (as an integer), upper and lower.
constexpr ControlField MakeField(int32_t type, int32_t flags, int32_t value = 0, int32_t upper = 0, int32_t lower = 0)
{
    ControlField f{};
    f.type = type;
    f.flags = flags;
    f.value.whole = value;
    f.upper = upper;
    f.lower = lower;
    return f;
}

// How a pane's exchange runs: load the fields from the object, apply them to
// it (then release what the fields own), or release and restore what loading
// changed.
enum PaneMode : int32_t {
    kPaneLoad = 0,
    kPaneApply = 1,
    kPaneCancel = 2,
};

inline constexpr int32_t kSheetPaneMax = 13;

// What a sheet is handed: one field array per pane (null where the pane does
// not apply) and the pane shown first, which the sheet writes back as the pane
// whose page exchanged last.
struct PropertySet {
    int32_t paneCount;
    ControlField* panes[kSheetPaneMax];
    int32_t activePane;
};

// Dialog kinds the core asks for.
enum SketchDialogKind : int32_t {
    kDialogProperties = 4,
    kDialogPreferences = 5,
    kDialogParameter = 9,
    kDialogColorOneValue = 10,
    kDialogColorThreeValues = 11,
    kDialogDocumentOptions = 12,
};

using DialogChangeFn = void (*)(ControlField* record);

// Runs the modal dialog of the kind over the record; true when it was closed
// with OK, the record then holding the user's values. helpTopic is an entry of
// string list 21.
bool RunSketchDialog(int32_t kind, ControlField* record, DialogChangeFn onChange, int32_t helpTopic, int32_t flag);

// Run by a page after each save of its controls; nonzero when the shown page
// must load its fields again.
using SheetApplyFn = int32_t (*)(PropertySet* set);

// Runs the modal property sheet of the kind over the set; true for OK.
bool RunSheetDialog(int32_t kind, PropertySet* set, SheetApplyFn apply, int32_t helpTopic, int32_t flag);

// Runs the modal dialog of the kind over a record of 32-bit values; true for OK.
bool RunOptionsDialog(int32_t kind, int32_t* record, int32_t count, int32_t helpTopic);
