// The command tables: one CommandDef per command code, the update handlers
// the rows name, and the execute handlers their states choose. A null row of
// the execute table does nothing when chosen.
#include <iterator>

#include "core/data/startup.h"
#include "core/geometry/graph_commands.h"
#include "core/geometry/iterate_dialog.h"
#include "core/geometry/loci.h"
#include "core/geometry/transform_dialogs.h"
#include "core/interaction/arc_interior.h"
#include "core/interaction/command_host.h"
#include "core/interaction/command_states.h"
#include "core/interaction/commands.h"
#include "core/interaction/construct_programs.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/doc_options.h"
#include "core/interaction/exec_handlers.h"
#include "core/interaction/menu_rule_program.h"
#include "core/interaction/menu_rules.h"
#include "core/interaction/motion.h"
#include "core/interaction/preference_panes.h"
#include "core/interaction/property_panes.h"
#include "core/interaction/script_view.h"
#include "core/interaction/clipboard_commands.h"
#include "core/model/graph_edit.h"
#include "core/model/motion_platform.h"
#include "core/model/undo.h"
#include "core/text/merged_text.h"
#include "core/text/tables.h"
#include "core/text/text_style_dialog.h"
#include "core/values/calc_commands.h"
#include "core/values/derivative.h"
#include "core/values/param_color.h"
#include "core/values/parameters.h"

// Ties each command code to the handler that works out its menu state and, through the index that
// state yields, to the function that carries the command out. A row's update field picks an entry
// of kCmdUpdateHandlers, which fills in text, state, execIndex and execArg; execIndex then picks
// an entry of kCmdExecHandlers, which takes execArg. The parameter field depends on the update
// handler: for kUpdateRules it is a byte offset into kMenuRuleProgram, for fixed rows a packed
// value with the execute index in its low byte. Compile-time checks bind the tables to the rule
// bytes, and small wrappers fit functions of other signatures to the two handler types.
constexpr CommandDef kCommandDefs[kCommandCount] = {
    {.code = CMD_POINT_ON_OBJECT, .parameter = 492, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_MIDPOINT, .parameter = 120, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_INTERSECTION, .parameter = 424, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_SEGMENT, .parameter = 290, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_PARALLEL_LINE, .parameter = 60, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_PERPENDICULAR_LINE, .parameter = 0, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_ANGLE_BISECTOR, .parameter = 266, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_CIRCLE_CENTER_POINT, .parameter = 158, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_CIRCLE_CENTER_RADIUS, .parameter = 176, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_INTERIOR, .parameter = 324, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_TRANSLATE, .parameter = 530, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_ROTATE, .parameter = 548, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_DILATE, .parameter = 566, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_REFLECT, .parameter = 584, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_MARK, .parameter = 602, .bucket = 1, .update = kUpdateRules, .flags = 0x03},
    {.code = CMD_QUIT, .parameter = Fixed(39, 6), .bucket = 0, .update = kUpdateFixed, .flags = 0x01},
    {.code = CMD_OPEN, .parameter = Fixed(40, 7), .bucket = 0, .update = kUpdateFixed, .flags = 0x00},
    {.code = CMD_SAVE, .parameter = 0, .bucket = 4, .update = kUpdateSave, .flags = 0x05},
    {.code = CMD_SAVE_AS, .parameter = Fixed(43, 8), .bucket = 2, .update = kUpdateFixedSketch, .flags = 0x01},
    {.code = CMD_LOCUS, .parameter = 734, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_HIDE, .parameter = 780, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_SHOW_ALL_HIDDEN, .parameter = 0, .bucket = 12, .update = kUpdateShowAllHidden, .flags = 0x04},
    {.code = CMD_NEW_SKETCH, .parameter = Fixed(48, 12), .bucket = 0, .update = kUpdateFixed, .flags = 0x00},
    {.code = CMD_UNDO, .parameter = 0, .bucket = 6, .update = kUpdateUndoRedo, .flags = 0x25},
    {.code = CMD_REDO, .parameter = 1, .bucket = 6, .update = kUpdateUndoRedo, .flags = 0x25},
    {.code = CMD_SPLIT_MERGE, .parameter = 0, .bucket = 7, .update = kUpdateSplitMerge, .flags = 0x02},
    {.code = CMD_ANIMATE, .parameter = 800, .bucket = 7, .update = kUpdateRules, .flags = 0x08},
    {.code = CMD_TRACE, .parameter = 844, .bucket = 1, .update = kUpdateRules, .flags = 0x13},
    {.code = CMD_SPEED_UP, .parameter = 2514, .bucket = 8, .update = kUpdateRules, .flags = 0x19},
    {.code = CMD_SLOW_DOWN, .parameter = 2550, .bucket = 8, .update = kUpdateRules, .flags = 0x19},
    {.code = CMD_DELETE, .parameter = 928, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_ABOUT, .parameter = Fixed(69, 22), .bucket = 0, .update = kUpdateFixed, .flags = 0x25},
    {.code = CMD_MEASURE_LENGTH, .parameter = 948, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_DISTANCE, .parameter = 972, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_PERIMETER, .parameter = 1010, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_CIRCUMFERENCE, .parameter = 1035, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_ANGLE, .parameter = 1060, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_MEASURE_AREA, .parameter = 1082, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_ARC_ANGLE, .parameter = 1108, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_MEASURE_ARC_LENGTH, .parameter = 1168, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_MEASURE_GEOMETRIC_SLOPE, .parameter = 1228, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_RADIUS, .parameter = 1252, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_RATIO, .parameter = 1278, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_CALCULATE, .parameter = 1316, .bucket = 1, .update = kUpdateRules, .flags = 0x08},
    {.code = CMD_MEASURE_COORDINATES, .parameter = 1324, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_EQUATION, .parameter = 1366, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_SELECT_ALL, .parameter = 23, .bucket = 10, .update = kUpdateSelectAll, .flags = 0x25},
    {.code = CMD_SELECT_PARENTS, .parameter = 1408, .bucket = 1, .update = kUpdateRules, .flags = 0x03},
    {.code = CMD_SELECT_CHILDREN, .parameter = 1426, .bucket = 1, .update = kUpdateRules, .flags = 0x03},
    {.code = CMD_BUTTON_HIDE_SHOW, .parameter = 1444, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_BUTTON_ANIMATION, .parameter = 1464, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_BUTTON_MOVEMENT, .parameter = 1506, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_BUTTON_LINK, .parameter = Fixed(145, 25), .bucket = 2, .update = kUpdateFixedSketch, .flags = 0x00},
    {.code = CMD_BUTTON_SCROLL, .parameter = 1532, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_DEFINE_COORD_SYSTEM, .parameter = 1556, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_MARK_COORD_SYSTEM, .parameter = 1684, .bucket = 1, .update = kUpdateRules, .flags = 0x03},
    {.code = CMD_SHOW_GRID, .parameter = 0, .bucket = 12, .update = kUpdateShowGrid, .flags = 0x04},
    {.code = CMD_SNAP_POINTS, .parameter = 0, .bucket = 11, .update = kUpdateSnapPoints, .flags = 0x15},
    {.code = CMD_PLOT_POINTS, .parameter = 1713, .bucket = 1, .update = kUpdateRules, .flags = 0x08},
    {.code = CMD_PLOT_FUNCTION, .parameter = 1755, .bucket = 1, .update = kUpdateRules, .flags = 0x08},
    {.code = CMD_GRID_POLAR, .parameter = Fixed(109, 30), .bucket = 11, .update = kUpdateGridForm, .flags = 0x04},
    {.code = CMD_GRID_SQUARE, .parameter = Fixed(110, 30), .bucket = 11, .update = kUpdateGridForm, .flags = 0x04},
    {.code = CMD_GRID_RECTANGULAR, .parameter = Fixed(111, 30), .bucket = 11, .update = kUpdateGridForm, .flags = 0x04},
    {.code = CMD_LINE, .parameter = 1805, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_RAY, .parameter = 1839, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_ERASE_TRACES, .parameter = 0, .bucket = 13, .update = kUpdateEraseTraces, .flags = 0x15},
    {.code = CMD_STOP_ANIMATION, .parameter = 2586, .bucket = 7, .update = kUpdateRules, .flags = 0x19},
    {.code = CMD_SHOW_LABELS, .parameter = 1873, .bucket = 1, .update = kUpdateRules, .flags = 0x12},
    {.code = CMD_MARK_CENTER, .parameter = 1933, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MARK_MIRROR, .parameter = 1953, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MARK_ANGLE, .parameter = 1973, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MARK_RATIO, .parameter = 2007, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MARK_DISTANCE, .parameter = 2057, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MARK_VECTOR, .parameter = 2079, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_PREFERENCES, .parameter = 0, .bucket = 3, .update = kUpdatePreferences, .flags = 0x04},
    {.code = CMD_PROPERTIES, .parameter = 2147, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_SHOW_TOOLBOX, .parameter = 0, .bucket = 9, .update = kUpdateToolbox, .flags = 0x35},
    {.code = CMD_MEASURE_ABSCISSA, .parameter = 2099, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_ORDINATE, .parameter = 2123, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_LENGTH_DISTANCE, .parameter = 2207, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_PERIMETER_CIRCUMFERENCE, .parameter = 2315, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_LINE_DASHED, .parameter = 2414, .bucket = 7, .update = kUpdateRules, .flags = 0x03},
    {.code = CMD_LINE_THIN, .parameter = 2414, .bucket = 7, .update = kUpdateRules, .flags = 0x03},
    {.code = CMD_LINE_THICK, .parameter = 2414, .bucket = 7, .update = kUpdateRules, .flags = 0x03},
    {.code = CMD_TEXT_STYLE, .parameter = 2167, .bucket = 14, .update = kUpdateRules, .flags = 0x22},
    {.code = CMD_SHOW_TEXT_PALETTE, .parameter = 0, .bucket = 15, .update = kUpdateTextPalette, .flags = 0x35},
    {.code = CMD_MEASURE_ANGLE_ANY, .parameter = 2356, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_CLOSE, .parameter = 0, .bucket = 4, .update = kUpdateClose, .flags = 0x05},
    {.code = CMD_BUTTON_PRESENTATION, .parameter = 1482, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_COLOR_PARAMETRIC, .parameter = 2422, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_COLOR_OTHER, .parameter = 2462, .bucket = 7, .update = kUpdateRules, .flags = 0x22},
    {.code = CMD_SHOW_MOTION_CONTROLLER, .parameter = 2634, .bucket = 8, .update = kUpdateRules, .flags = 0x05},
    {.code = CMD_NEW_FUNCTION, .parameter = 2506, .bucket = 1, .update = kUpdateRules, .flags = 0x08},
    {.code = CMD_DOCUMENT_OPTIONS, .parameter = Fixed(163, 41), .bucket = 2, .update = kUpdateFixedSketch, .flags = 0x04},
    {.code = CMD_PAGE_SETUP, .parameter = Fixed(164, 58), .bucket = 2, .update = kUpdateFixedSketch, .flags = 0x00},
    {.code = CMD_PRINT_PREVIEW, .parameter = Fixed(165, 57), .bucket = 2, .update = kUpdateFixedSketch, .flags = 0x00},
    {.code = CMD_PRINT, .parameter = Fixed(166, 56), .bucket = 2, .update = kUpdateFixedSketch, .flags = 0x04},
    {.code = CMD_CUT, .parameter = 2684, .bucket = 14, .update = kUpdateRules, .flags = 0x20},
    {.code = CMD_COPY, .parameter = 2714, .bucket = 14, .update = kUpdateRules, .flags = 0x20},
    {.code = CMD_PASTE, .parameter = 0, .bucket = 5, .update = kUpdatePaste, .flags = 0x24},
    {.code = CMD_CLEAR, .parameter = 2654, .bucket = 14, .update = kUpdateRules, .flags = 0x20},
    {.code = CMD_ARC_ON_CIRCLE, .parameter = 2782, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_ARC_THREE_POINTS, .parameter = 2824, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_DERIVATIVE, .parameter = 2744, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_ITERATE, .parameter = 2992, .bucket = 7, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_EDIT_DEFINITION, .parameter = 2848, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_COORD_DISTANCE, .parameter = 2946, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_MEASURE_SLOPE, .parameter = 2968, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_NEW_PARAMETER, .parameter = Fixed(192, 59), .bucket = 2, .update = kUpdateFixedSketch, .flags = 0x04},
    {.code = CMD_TABULATE, .parameter = 3072, .bucket = 1, .update = kUpdateRules, .flags = 0x00},
    {.code = CMD_ADD_TABLE_DATA, .parameter = 3098, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
    {.code = CMD_REMOVE_TABLE_DATA, .parameter = 3120, .bucket = 1, .update = kUpdateRules, .flags = 0x02},
};

namespace {

// Proves that a row's position equals its command code, so the table can be indexed by code
// without a search. A new code therefore needs its row inserted at exactly that position, not
// appended wherever convenient.
constexpr bool RowsInOrder()
{
    // Walks the declared bound, not the written rows. A row left out at the end would be
    // zero-filled, and its code 0 would not match its index, so the check covers missing rows as
    // well as swapped ones.
    for (int32_t i = 0; i < kCommandCount; ++i) {
        const CommandDef& row = kCommandDefs[i];
        // kUpdateMotion is a valid index but its slot in kCmdUpdateHandlers is null, so a row
        // naming it would lead to a call through a null pointer. The bucket and update bounds keep
        // later indexing inside their ranges.
        if (row.code != i || row.bucket >= kBucketCount || row.update >= kUpdateHandlerCount ||
            row.update == kUpdateMotion)
            return false;
    }
    return true;
}
static_assert(std::size(kCommandDefs) == kCommandCount);
static_assert(RowsInOrder());

// Whether a clause starts at the offset and the clauses from there reach one
// without conditions, inside the program.
constexpr bool RuleChainEnds(int32_t offset)
{
    // Clause starts can only be found by walking from the beginning, since each clause opens with
    // its own length. With clauses of 5 and 8 bytes the starts are 0, 5 and 13: offset 5 is
    // reached exactly, while offset 6 is stepped over and at stops at 13.
    int32_t at = 0;
    while (at < offset)
        at += kMenuRuleProgram[at];
    // Overshooting means the offset points into the middle of a clause, where a condition or
    // argument byte would be taken for a length.
    if (at != offset)
        return false;
    // The second walk goes on from the clause at the offset and needs one clause that applies
    // unconditionally, so that evaluation starting there has a certain end.
    while (at < kMenuRuleProgramSize) {
        const int32_t length = kMenuRuleProgram[at];
        // A clause holds at least its length byte, an op and one more byte. Refusing shorter
        // lengths also rules out zero, which would keep this walk from advancing, and the second
        // test keeps the whole clause inside the program.
        if (length < 3 || at + length > kMenuRuleProgramSize)
            return false;
        const uint8_t op = kMenuRuleProgram[at + 1];
        // The op sits right after the length byte. A result or line style op there means no
        // condition comes before it, so the chain ends at this clause whatever is selected.
        if (op == kRuleResult || op == kRuleLineStyle)
            return true;
        // The clause begins with a condition and may fail to match, so the next one in the program
        // has to be examined as its fallback.
        at += length;
    }
    // The program ran out while each clause from the offset on still had a condition, which leaves
    // the chain without a guaranteed result.
    return false;
}

// Applies the chain check to the rule-driven rows alone, because other handlers read parameter
// differently: CMD_REDO holds 1 there, which is no offset. Rows may share a chain, as the three
// line style commands do at 2414. Changing the length of a clause in the rule program shifts the
// clauses after it, and the parameters here must follow.
constexpr bool RuleOffsetsValid()
{
    for (const CommandDef& row : kCommandDefs)
        if (row.update == kUpdateRules && !RuleChainEnds(row.parameter))
            return false;
    return true;
}
static_assert(RuleOffsetsValid());

// Every enabled clause that runs the construct interpreter names the start of
// a construct program.
constexpr bool IsConstructProgramOffset(int32_t offset)
{
    // The starts are stored as single bytes, so an offset above 255 can never match. The
    // comparison is exact: an offset inside a program is refused, not rounded down to its start.
    for (uint8_t start : kConstructProgramOffsets)
        if (start == offset)
            return true;
    return false;
}

// Scans the whole rule program, not just the chains that rows point to, so a clause is checked
// even if no command currently reaches it.
constexpr bool ConstructClausesNamePrograms()
{
    // A result takes the last seven bytes of its clause: the op, two bytes not examined here, the
    // enabled flag, the execute index, and the argument in two bytes with the high one first.
    constexpr int32_t kResultBytes = 7;
    for (int32_t at = 0; at < kMenuRuleProgramSize; at += kMenuRuleProgram[at]) {
        const int32_t length = kMenuRuleProgram[at];
        // Seven result bytes plus the length byte make eight, the shortest clause that can hold a
        // full result. Skipping shorter ones keeps the pointer below from reaching back over the
        // length byte into the previous clause; the loop header still steps over them.
        if (length < kResultBytes + 1)
            continue;
        // Counted back from the clause's end, because the conditions in front vary in length. For
        // a clause of 12 bytes at 100, the result starts at 105.
        const uint8_t* result = kMenuRuleProgram + at + length - kResultBytes;
        // Index 0 is CmdConstructFromSelection in kCmdExecHandlers. Moving that handler to another
        // slot would make this test look at the wrong clauses.
        const bool constructs = result[0] == kRuleResult && result[3] != 0 && result[4] == 0;
        // The two top bits of the 16-bit argument are marks and not part of the offset. Bytes 0x40
        // and 0x12 combine to 0x4012, and the mask leaves 0x12, program offset 18.
        if (constructs && !IsConstructProgramOffset((result[5] << 8 | result[6]) & 0x3FFF))
            return false;
    }
    return true;
}
static_assert(ConstructClausesNamePrograms());

// Checks the rows that carry an execute index in their own parameter; for rule rows the index lies
// in the rule program instead.
constexpr bool FixedRowsNameHandlers()
{
    for (const CommandDef& row : kCommandDefs) {
        // The grid form rows are included because their parameters are packed the same way, even
        // though UpdateGridForm does not read the parameter it is given.
        const bool fixed = row.update == kUpdateFixed || row.update == kUpdateFixedSketch ||
                           row.update == kUpdateGridForm;
        // The low byte is the execute index. Fixed(39, 6) in the CMD_QUIT row gives 6, the slot of
        // RunQuit, and the largest index in the list is 62.
        if (fixed && (row.parameter & 0xFF) >= kExecHandlerCount)
            return false;
    }
    return true;
}
static_assert(FixedRowsNameHandlers());

// The context-menu marks are not part of any handler's argument.
constexpr uint32_t kArgumentBits = 0x3FFFFFFF;

// Clears bits 30 and 31 before an argument reaches a command. Handlers wrapped by WithArgument or
// StatusWithArgument get this cleaned value; those placed in the table directly receive the
// argument as it was chosen and must cope with the marks themselves.
int32_t Argument(int32_t argument)
{
    // The mask is applied to an unsigned copy so that bit 31 is treated as an ordinary bit, not a
    // sign. 0x40000002 becomes 2, and the result is never negative.
    return static_cast<int32_t>(static_cast<uint32_t>(argument) & kArgumentBits);
}

// One handler serves the polar, square and rectangular commands. It tells them apart by the code
// taken from the record, which is why the row's parameter goes unused.
bool UpdateGridForm(uint16_t record, int32_t, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    return GridKindMenuState(nullptr, CmdRecordCode(record), text, state, execIndex, execArg);
}

// Only adapts the signature: the record is dropped, the row's parameter is passed on, and the
// outputs are filled by GraphSnapState itself.
bool UpdateSnapPoints(uint16_t, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                      int32_t* execArg)
{
    return GraphSnapState(nullptr, parameter, text, state, execIndex, execArg);
}

// Paste as the clipboard's formats allow.
bool UpdatePaste(uint16_t, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    return PasteUpdate(nullptr, parameter, text, state, execIndex, execArg);
}

// The target is a template argument, so each use yields a separate plain function whose address
// fits the execute table. The wrapped function returns nothing, so the command reports kStatusOk
// whatever happened inside it.
template <void (*F)(int32_t)>
StatusCode WithArgument(int32_t argument)
{
    F(Argument(argument));
    return kStatusOk;
}

// For commands that take everything they need from the current state. An argument set by a row or
// rule has no effect on them.
template <void (*F)()>
StatusCode WithoutArgument(int32_t)
{
    F();
    return kStatusOk;
}

// Unlike WithoutArgument, this passes the function's own status back, so a failure reaches the
// caller.
template <int32_t (*F)()>
StatusCode StatusWithoutArgument(int32_t)
{
    return F();
}

// The frame command is fixed at compile time, so one template serves open, new, about, close and
// the print commands. Each needs its own table slot, since the argument cannot choose between
// them.
template <int32_t Command>
StatusCode ForwardToFrame(int32_t)
{
    return HostForwardFrameCommand(Command);
}

// Save with the Save code as its argument, Save As otherwise.
StatusCode ForwardSave(int32_t argument)
{
    // Compares the whole argument, so Save runs only on an exact match with CMD_SAVE; any other
    // value, zero included, leads to Save As.
    return HostForwardFrameCommand(argument == CMD_SAVE ? kFrameCommandSave : kFrameCommandSaveAs);
}

// The full form of the wrappers: the marks are removed on the way in and the command's status is
// returned on the way out.
template <StatusCode (*F)(int32_t)>
StatusCode StatusWithArgument(int32_t argument)
{
    return F(Argument(argument));
}

StatusCode RunQuit(int32_t)
{
    // Stepping stops before the quit request is made, and nothing here starts it again if the
    // request returns without quitting.
    ScriptStopStepping();
    return CoreRequestQuit(1, 1);
}

StatusCode RunEraseTraces(int32_t)
{
    // No trace is deleted at this point; erasing consists entirely of the redraw requested here.
    RedrawAfterChange(0);
    return kStatusOk;
}

// Bit 1 faster, bit 0 only the selection: a third of an octave up or down.
StatusCode RunSpeed(int32_t argument)
{
    // The factors are the cube root of 2 and its reciprocal, so three steps up double the speed
    // and one step down undoes one step up, apart from rounding. Argument 3 speeds up the
    // selection only, and 0 slows everything down. Just two bits are tested, so the context marks
    // do no harm.
    MotionScaleSpeed((argument & 2) ? 1.2599210498948732 : 0.7937005259840998, (argument & 1) != 0, true);
    return kStatusOk;
}

// The bucket of the toolbox's show/hide text.
constexpr int32_t kBucketToolbox = 9;

// Argument 1 shows, 0 hides; the menu's text follows.
StatusCode RunShowToolbox(int32_t show)
{
    // The host call uses the opposite sense, 0 to show and 1 to hide, so the argument is inverted
    // here. Any non-zero argument counts as show.
    HostShowToolbox(show ? 0 : 1);
    // Must come with the change of visibility, or the menu could keep offering the action just
    // done. The constant has to equal the bucket in the CMD_SHOW_TOOLBOX row, so change both
    // together.
    CmdMarkDirty(kBucketToolbox);
    return kStatusOk;
}

StatusCode RunShowMotionController(int32_t)
{
    // Toggles from the visibility at the moment of running and not from the argument, so a menu
    // state worked out earlier cannot make it go the wrong way.
    MotionShowController(!HostIsMotionControllerVisible());
    return kStatusOk;
}

// Bit 8: the depth comes from the first selected object.
StatusCode RunTextPalette(int32_t show)
{
    CmdToggleTextPalette(show);
    return kStatusOk;
}

StatusCode RunIterate(int32_t argument)
{
    // Bit 8 alone decides: 0x100 passes true and 0xFF passes false. The marks lie far above it, so
    // no masking is needed.
    return IterateCommand((argument & 0x100) != 0);
}

StatusCode RunUndo(int32_t argument)
{
    // Passes all 32 bits on unchanged; the cast alters only the type, so any high bits are left
    // for UndoRun to interpret.
    return UndoRun(static_cast<uint32_t>(argument));
}

StatusCode RunCalculator(int32_t argument)
{
    // Keeps the low 15 bits, a range of 0 to 32767. This removes bit 15 as well as the context
    // marks, which is a tighter cut than Argument makes.
    return EditCalculationCommand(argument & 0x7FFF);
}

}  // namespace

// Indexed by a row's update field, so the order must follow the kUpdate constants. The null slot
// holds the place of kUpdateMotion and keeps later entries at their numbers; RowsInOrder makes
// sure no command uses it.
constexpr CmdUpdateFn kCmdUpdateHandlers[kUpdateHandlerCount] = {
    CmdUpdateFixed,          // 0
    CmdRuleEval,             // 1
    CmdUpdateUndoRedo,       // 2
    CmdUpdateSplitMerge,     // 3
    nullptr,                 // 4 the motion state, used by no command
    CmdUpdateToolbox,        // 5
    CmdUpdateSelectAll,      // 6
    UpdateGridForm,          // 7
    CmdUpdateShowGrid,       // 8
    CmdUpdateShowAllHidden,  // 9
    CmdUpdateEraseTraces,    // 10
    UpdateSnapPoints,        // 11
    CmdUpdateTextPalette,    // 12
    CmdUpdateFixedSketch,    // 13
    CmdUpdateSave,           // 14
    CmdUpdateClose,          // 15
    PrefCommandState,        // 16
    UpdatePaste,             // 17
};
static_assert(std::size(kCmdUpdateHandlers) == kUpdateHandlerCount);

// The positions are part of the data: the low byte of fixed rows and the index byte of rule
// results both refer to them. Inserting or reordering entries would silently redirect commands, so
// add new handlers at the end and raise kExecHandlerCount. Entries without a wrapper already have
// the handler signature and see the argument unmasked.
constexpr CmdExecFn kCmdExecHandlers[kExecHandlerCount] = {
    CmdConstructFromSelection,  // 0
    StatusWithArgument<CmdConnectPoints>,  // 1
    CmdIntersections,  // 2
    CmdPointsOnObjects,  // 3
    StatusWithArgument<XformExecute>,  // 4
    StatusWithArgument<CmdMarkSelection>,  // 5
    RunQuit,  // 6
    ForwardToFrame<kFrameCommandOpen>,  // 7
    ForwardSave,  // 8
    StatusWithoutArgument<LocusCommand>,  // 9
    CmdHideSelection,  // 10
    CmdShowAllHidden,  // 11
    ForwardToFrame<kFrameCommandNew>,  // 12
    RunUndo,  // 13
    StatusWithArgument<SplitCommand>,  // 14
    StatusWithArgument<MergeCommand>,  // 15
    StatusWithoutArgument<CaptionSplitAsk>,  // 16
    StatusWithArgument<CaptionMergeCommand>,  // 17
    StatusWithoutArgument<MotionAnimateSelection>,  // 18
    CmdTrace,  // 19
    RunSpeed,  // 20
    CmdDeleteOrClear,  // 21
    ForwardToFrame<kFrameCommandAbout>,  // 22
    StatusWithArgument<CmdSelectAll>,  // 23
    StatusWithArgument<CmdSelectRelatives>,  // 24
    StatusWithArgument<CmdCreateButton>,  // 25
    WithArgument<GraphDefineCommand>,  // 26
    WithArgument<GraphShowHideCommand>,  // 27
    WithoutArgument<GraphSnapToggle>,  // 28
    WithArgument<PlotPointsCommand>,  // 29
    WithArgument<GraphGridKindCommand>,  // 30
    RunEraseTraces,  // 31
    WithArgument<MotionStopAll>,  // 32
    WithoutArgument<MotionTogglePause>,  // 33
    StatusWithArgument<CmdShowLabels>,  // 34
    StatusWithArgument<PrefRun>,  // 35
    StatusWithArgument<PropCommand>,  // 36
    RunShowToolbox,  // 37
    CmdLineStyle,  // 38
    RunCalculator,  // 39
    CmdEquations,  // 40
    StatusWithArgument<DocOptCommand>,  // 41
    StatusWithArgument<TextStyleCommand>,  // 42
    RunTextPalette,  // 43
    WithoutArgument<MotionStopAllDocuments>,  // 44
    ForwardToFrame<kFrameCommandClose>,  // 45
    StatusWithoutArgument<ParamColorCommand>,  // 46
    WithArgument<ColorOtherCommand>,  // 47
    RunShowMotionController,  // 48
    WithoutArgument<PlotSelectedFunctionsCommand>,  // 49
    WithoutArgument<DerivativeCommand>,  // 50
    CmdConstructArcInterior,  // 51
    WithoutArgument<CutCommand>,  // 52
    WithoutArgument<CopyCommand>,  // 53
    WithoutArgument<PasteCommand>,  // 54
    WithoutArgument<ClearCommand>,  // 55
    ForwardToFrame<kFrameCommandPrint>,  // 56
    ForwardToFrame<kFrameCommandPrintPreview>,  // 57
    ForwardToFrame<kFrameCommandPrintSetup>,  // 58
    StatusWithoutArgument<ParamNewCommand>,  // 59
    RunIterate,  // 60
    WithoutArgument<TableAddDataCommand>,  // 61
    WithoutArgument<TableRemoveDataCommand>,  // 62
};
static_assert(std::size(kCmdExecHandlers) == kExecHandlerCount);
