// Commands: the static command table, the pool of command records that bind a
// user-interface item (a menu item or a text-palette control) to a command,
// and the lazy refresh of their states.
//
// Invariants: a record is either on the free list or on exactly one bucket
// chain, the chain of its command's bucket, newest first. A record's cached
// state is what its update handler produced at the last refresh; 0xFFFF right
// after registration, so that the first refresh always updates the item. The
// refresh task is registered exactly while the dirty mask is nonzero (the
// task removes itself when its callback finds the mask empty). Records are
// addressed by 1-based index; 0 is no record.
#pragma once

#include <cstdint>

#include "core/base/status.h"

enum CommandCode : int32_t {
    CMD_POINT_ON_OBJECT = 0,
    CMD_MIDPOINT = 1,
    CMD_INTERSECTION = 2,
    CMD_SEGMENT = 3,
    CMD_PARALLEL_LINE = 4,
    CMD_PERPENDICULAR_LINE = 5,
    CMD_ANGLE_BISECTOR = 6,
    CMD_CIRCLE_CENTER_POINT = 7,
    CMD_CIRCLE_CENTER_RADIUS = 8,
    CMD_INTERIOR = 9,
    CMD_TRANSLATE = 10,
    CMD_ROTATE = 11,
    CMD_DILATE = 12,
    CMD_REFLECT = 13,
    CMD_MARK = 14,
    CMD_QUIT = 15,
    CMD_OPEN = 16,
    CMD_SAVE = 17,
    CMD_SAVE_AS = 18,
    CMD_LOCUS = 19,
    CMD_HIDE = 20,
    CMD_SHOW_ALL_HIDDEN = 21,
    CMD_NEW_SKETCH = 22,
    CMD_UNDO = 23,
    CMD_REDO = 24,
    CMD_SPLIT_MERGE = 25,
    CMD_ANIMATE = 26,
    CMD_TRACE = 27,
    CMD_SPEED_UP = 28,
    CMD_SLOW_DOWN = 29,
    CMD_DELETE = 30,
    CMD_ABOUT = 31,
    CMD_MEASURE_LENGTH = 32,
    CMD_MEASURE_DISTANCE = 33,
    CMD_MEASURE_PERIMETER = 34,
    CMD_MEASURE_CIRCUMFERENCE = 35,
    CMD_MEASURE_ANGLE = 36,
    CMD_MEASURE_AREA = 37,
    CMD_MEASURE_ARC_ANGLE = 38,
    CMD_MEASURE_ARC_LENGTH = 39,
    CMD_MEASURE_GEOMETRIC_SLOPE = 40,
    CMD_MEASURE_RADIUS = 41,
    CMD_MEASURE_RATIO = 42,
    CMD_CALCULATE = 43,
    CMD_MEASURE_COORDINATES = 44,
    CMD_MEASURE_EQUATION = 45,
    CMD_SELECT_ALL = 46,
    CMD_SELECT_PARENTS = 47,
    CMD_SELECT_CHILDREN = 48,
    CMD_BUTTON_HIDE_SHOW = 49,
    CMD_BUTTON_ANIMATION = 50,
    CMD_BUTTON_MOVEMENT = 51,
    CMD_BUTTON_LINK = 52,
    CMD_BUTTON_SCROLL = 53,
    CMD_DEFINE_COORD_SYSTEM = 54,
    CMD_MARK_COORD_SYSTEM = 55,
    CMD_SHOW_GRID = 56,
    CMD_SNAP_POINTS = 57,
    CMD_PLOT_POINTS = 58,
    CMD_PLOT_FUNCTION = 59,
    CMD_GRID_POLAR = 60,
    CMD_GRID_SQUARE = 61,
    CMD_GRID_RECTANGULAR = 62,
    CMD_LINE = 63,
    CMD_RAY = 64,
    CMD_ERASE_TRACES = 65,
    CMD_STOP_ANIMATION = 66,
    CMD_SHOW_LABELS = 67,
    CMD_MARK_CENTER = 68,
    CMD_MARK_MIRROR = 69,
    CMD_MARK_ANGLE = 70,
    CMD_MARK_RATIO = 71,
    CMD_MARK_DISTANCE = 72,
    CMD_MARK_VECTOR = 73,
    CMD_PREFERENCES = 74,
    CMD_PROPERTIES = 75,
    CMD_SHOW_TOOLBOX = 76,
    CMD_MEASURE_ABSCISSA = 77,
    CMD_MEASURE_ORDINATE = 78,
    CMD_MEASURE_LENGTH_DISTANCE = 79,
    CMD_MEASURE_PERIMETER_CIRCUMFERENCE = 80,
    CMD_LINE_DASHED = 81,
    CMD_LINE_THIN = 82,
    CMD_LINE_THICK = 83,
    CMD_TEXT_STYLE = 84,
    CMD_SHOW_TEXT_PALETTE = 85,
    CMD_MEASURE_ANGLE_ANY = 86,
    CMD_CLOSE = 87,
    CMD_BUTTON_PRESENTATION = 88,
    CMD_COLOR_PARAMETRIC = 89,
    CMD_COLOR_OTHER = 90,
    CMD_SHOW_MOTION_CONTROLLER = 91,
    CMD_NEW_FUNCTION = 92,
    CMD_DOCUMENT_OPTIONS = 93,
    CMD_PAGE_SETUP = 94,
    CMD_PRINT_PREVIEW = 95,
    CMD_PRINT = 96,
    CMD_CUT = 97,
    CMD_COPY = 98,
    CMD_PASTE = 99,
    CMD_CLEAR = 100,
    CMD_ARC_ON_CIRCLE = 101,
    CMD_ARC_THREE_POINTS = 102,
    CMD_DERIVATIVE = 103,
    CMD_ITERATE = 104,
    CMD_EDIT_DEFINITION = 105,
    CMD_MEASURE_COORD_DISTANCE = 106,
    CMD_MEASURE_SLOPE = 107,
    CMD_NEW_PARAMETER = 108,
    CMD_TABULATE = 109,
    CMD_ADD_TABLE_DATA = 110,
    CMD_REMOVE_TABLE_DATA = 111,
};
inline constexpr int32_t kCommandCount = 112;
inline constexpr int32_t kCommandNone = 112;  // "not available" in the menu-number map
inline constexpr int32_t kMenuNumberCount = 115;
inline constexpr int32_t kBucketCount = 16;

// CommandDef flags.
enum : uint8_t {
    kCmdLowMemoryOk = 0x01,     // runs even when the memory reserve cannot be restored
    kCmdObjectMenu = 0x02,      // offered in the context menu of selected objects
    kCmdSketchMenu = 0x04,      // offered in the context menu of the sketch background
    kCmdRuleMenuMarks = 0x08,   // bits 14 and 15 of the rule argument give the two marks
    kCmdWhilePressed = 0x10,    // may run while an arrow-tool press is in progress
    kCmdKeepsTextEdit = 0x20,   // does not end in-place text editing
};

// Execute-argument bits that the rule marks become under kCmdRuleMenuMarks.
inline constexpr uint32_t kExecArgObjectMenu = 0x40000000u;
inline constexpr uint32_t kExecArgSketchMenu = 0x80000000u;

// Update handler rows.
enum : uint8_t {
    kUpdateFixed = 0,
    kUpdateRules = 1,
    kUpdateUndoRedo = 2,
    kUpdateSplitMerge = 3,
    kUpdateMotion = 4,
    kUpdateToolbox = 5,
    kUpdateSelectAll = 6,
    kUpdateGridForm = 7,
    kUpdateShowGrid = 8,
    kUpdateShowAllHidden = 9,
    kUpdateEraseTraces = 10,
    kUpdateSnapPoints = 11,
    kUpdateTextPalette = 12,
    kUpdateFixedSketch = 13,
    kUpdateSave = 14,
    kUpdateClose = 15,
    kUpdatePreferences = 16,
    kUpdatePaste = 17,
};
inline constexpr int32_t kUpdateHandlerCount = 18;
inline constexpr int32_t kExecHandlerCount = 63;

// Text forms (record states) that update handlers produce and the menu code applies.
enum : uint16_t {
    kFormPlain = 0,
    kFormKindName = 1,       // ^A the selection's kind name
    kFormKindChecked = 2,    // as 1 with a check mark
    kFormKindMixed = 3,      // as 1, selection mixed
    kFormUndoText = 4,       // the Undo/Redo text of the step
    kFormKindParents = 5,    // ^A kind name, ^B common kind of the first selected object's parents
    kFormPointAndOthers = 6, // ^A the selected point's kind, ^B the others' common kind
    kFormPolygonName = 7,    // ^A the polygon name for the number of selected objects
    kFormChecked = 8,
    kFormMixed = 9,
    kFormTextPopup = 10,     // plain; the enabled value also decides the fonts menu
    kFormArcSubmenu = 11,    // the item becomes the arc-interior submenu
    kFormUnset = 0xFFFF,     // right after registration
};

// One row per command code.
struct CommandDef {
    int16_t code;       // the row's own code, for the order checks
    int16_t parameter;  // handed to the update handler
    uint8_t bucket;     // refresh bucket 0..15
    uint8_t update;     // row of kCmdUpdateHandlers
    uint8_t flags;
};

// The parameter of the fixed handlers: menu text (string list 1) and execute index.
constexpr int16_t Fixed(int32_t text, int32_t execIndex)
{
    return static_cast<int16_t>(text << 8 | execIndex);
}

// Update handler: the record index and the row's parameter in; the outputs it
// sets (text index of string list 1, text form, execute index and argument)
// keep the caller's values otherwise; answers whether the command is enabled.
using CmdUpdateFn = bool (*)(uint16_t record, int32_t parameter, int32_t* text, int32_t* state,
                             int32_t* execIndex, int32_t* execArg);
// Execute handler: runs the command with its argument; answers a status.
using CmdExecFn = StatusCode (*)(int32_t argument);

// The tables, defined with the dispatch tables of the program; an empty slot is
// null and the caller tests it.
extern const CommandDef kCommandDefs[kCommandCount];
extern const CmdUpdateFn kCmdUpdateHandlers[kUpdateHandlerCount];
extern const CmdExecFn kCmdExecHandlers[kExecHandlerCount];

// The user-interface side of a record, opaque to the core.
struct CmdItem {
    uint32_t ownerTag;  // 1 a text-palette control, otherwise a menu item
    uint32_t menu;
    uint32_t itemId;    // the menu code reads its low 16 bits
};
inline constexpr uint32_t kCmdOwnerTextPalette = 1;

struct CmdRecord {
    CmdItem item;
    uint32_t execArg;
    int32_t code;
    uint16_t next;       // bucket chain or free list, 1-based; 0 ends it
    uint16_t execIndex;
    uint16_t state;      // text form
    uint16_t text;       // string list 1
    int32_t enabled;
};

// Bit b: bucket b awaits its refresh.
extern uint16_t gCmdDirtyMask;
// The Shift key was down at the last look: commands take their alternate forms.
extern bool gCmdShiftMode;

// Makes sure n free records exist; false, with the pool as it was, when it
// cannot grow.
bool CmdPoolReserve(uint16_t n);
// Binds the item to the code in a free record (state 0xFFFF, on the front of
// its bucket chain, the bucket dirty) and answers its index. An empty free list
// is grown by one first: 100, with *record 0, when it cannot grow; 35 for a
// code outside the table.
StatusCode CmdRegister(const CmdItem& item, int32_t code, uint16_t* record);
void CmdUnregister(uint16_t record);
// The most recently registered record of the code.
bool CmdFindRecord(int32_t code, uint16_t* record);
// The record's command code; -1 for no record.
int32_t CmdRecordCode(uint16_t record);
// The cached state; false, with the outputs untouched, for no record.
bool CmdRecordState(uint16_t record, int32_t* text, int32_t* state, int32_t* enabled, uint32_t* execArg);
// The record's item, for the host; null for no record.
const CmdItem* CmdRecordItem(uint16_t record);
bool CmdOfferedInContextMenu(uint16_t record, bool sketchMenu, bool objectMenu);
// False when the number has no command.
bool CmdCodeForMenuItem(int32_t number, int32_t* code);
void CmdMarkDirty(int32_t bucket);
void CmdSetShiftMode(bool on);
// Runs every pending refresh; whether work was done.
bool CmdFlush();
// Stores a state computed elsewhere with the refresh's change test; the item
// update's result (1 when the item was updated), or 0.
int32_t CmdSetState(uint16_t record, bool enabled, int32_t text, int32_t state, int32_t execIndex,
                    int32_t execArg);
bool CmdCommandAvailable(int32_t code);
// Runs the record's command through its cached execute index and argument; the
// handler's status, or 0 when the command is not available now or its handler
// is not there.
StatusCode CmdExecute(uint16_t record);
// Frees the pool; safe when there is none.
void CmdPoolFree();
