// One model for the one Script View bar. Stepping replays the tool one step at
// a time into the sketch whose selection matched the givens, with that sketch
// current; the stepping context keeps every object made so that ending can
// hide, select or keep them.
#include "core/interaction/script_view.h"

#include <cstring>

#include "core/base/alert.h"
#include "core/base/host.h"
#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/string_lists.h"
#include "core/base/text.h"
#include "core/geometry/marks.h"
#include "core/geometry/path.h"
#include "core/interaction/property_panes.h"
#include "core/interaction/tool_replay.h"
#include "core/interaction/tool_use.h"
#include "core/model/document.h"
#include "core/model/kinds.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "core/text/name_layout.h"

namespace {

// Keeps the state behind the Script View bar in one global, gScript. ScriptSetTool picks the tool;
// ScriptTrackSelection then compares the front sketch's selection with the tool's givens, and the
// rows, highlights and prompt are worked out from that result on request. Three states share the
// model: matching the selection, one given made current by ScriptSelectRow, and stepping.
// ScriptStep starts only from a complete match, then builds tool objects by number through ctx
// until ScriptEndStepping tidies up and returns to matching. A change of tool or front sketch has
// to reach ScriptSetTool or ScriptTrackSelection, which end stepping that belongs elsewhere.
constexpr int32_t kText = 256;
// Mark slot that holds the mapped givens and the stepped objects, except the tool's last one;
// cleared when stepping ends.
constexpr int32_t kMarkStepped = 26;
// Compared with the tool object's number, givens included: under All Steps, objects numbered 100
// and up are built but not selected.
constexpr int32_t kSelectLimit = 100;
constexpr int32_t kEveryStepRedraws = 100;
constexpr int32_t kKindCoordSystem = 34;
constexpr StatusCode kStatusFolderToolChanged = 150;

// Entry numbers within string lists. 124 and 125 appear twice because two lists are involved: the
// block names are read from kListScriptTemplates, the warning title and delete question from
// kListAlerts.
enum : uint16_t {
    kEntryAssuming = 107,
    kEntryGiven = 108,
    kEntrySteps = 109,
    kEntryGivenRow = 110,
    kEntryMarkedGivenRow = 111,
    kEntryDocComment = 115,
    kEntryFolderComment = 116,
    kEntryNoTitle = 117,
    kEntryTitle = 118,
    kEntryClick = 119,
    kEntryClickConstruct = 120,
    kEntrySelectFirstNone = 122,
    kEntrySelectFirst = 121,
    kEntrySelectNext = 123,
    kEntryBlockGiven = 124,
    kEntryBlockAssumed = 125,
    kEntryWarningTitle = 124,
    kEntryDeleteQuestion = 125,
    kEntryMissingStep = 126,
};

// State of the bar. Tool objects are numbered with the givens first, so numbers from givenCount up
// are the steps; ctx.entries is indexed by the same number.
struct Model {
    Sketch* tool{};
    // The Document that holds the tool, or null for a folder tool. It decides the default comment
    // and how a change to the tool is announced.
    void* owner{};
    int32_t state{};
    int32_t given{};  // current row's given; -1 none, -2 too many selected
    // Chooses between the two click prompts while a given is current.
    bool point{};
    // Rows up to and including the Steps header, so step n, counted from 1, sits on row headerRows
    // + n.
    int32_t headerRows{};
    int32_t rows{};
    int32_t matched{};  // givens matched by the selection
    ToolCtx ctx{};
    // Number of the tool object to build next; starts at givenCount, and stepping is complete when
    // it reaches ctx.objectCount.
    int32_t next{};
    // The sketch being stepped into. Once it is no longer the front sketch, the next tracking call
    // ends stepping.
    Sketch* stepped{};
    bool all{};
    // Limits the missing-object alert to one per stepping run.
    bool missingReported{};
    // Limits the folder-tool alert to one for as long as the same tool stays set.
    bool folderReported{};
    int32_t redraws{};
    char title[kText]{};
    char* comment{};  // what the bar edits; MemAlloc'd
};

Model gScript{.state = kScriptMatching, .given = -1};

bool Assumed(const Sketch* tool, int32_t given)
{
    return tool->givens[given].object->detail->label.assumed != 0;
}

// Compares only the first and last given, which is enough as long as the givens stay sorted into
// an assumed and a given block; ScriptReorderGiven sorts again after each change for this reason.
bool TwoBlocks(const Sketch* tool)
{
    const int32_t g = tool->givenCount;
    return g > 1 && Assumed(tool, 0) != Assumed(tool, g - 1);
}

// The number of givens in the first block.
int32_t FirstBlock(const Sketch* tool)
{
    int32_t n = 0;
    while (n < tool->givenCount && Assumed(tool, n) == Assumed(tool, 0))
        ++n;
    return n;
}

// Must run again after the tool or its givens change. One block takes a header, its givens, a
// blank and the Steps header: 3 givens and 5 tool objects give 6 header rows and 5 + 6 - 3 = 8
// rows. A second block adds a blank and a header, making 8 and 10.
void ComputeRows()
{
    const Sketch* tool = gScript.tool;
    if (!tool) {
        gScript.headerRows = gScript.rows = 0;
        return;
    }
    gScript.headerRows = tool->givenCount + (TwoBlocks(tool) ? 5 : 3);
    gScript.rows = tool->toolObjectCount + gScript.headerRows - tool->givenCount;
}

// Replaces the held comment with a copy; null counts as empty. The old copy is freed first, so
// text must not point into it, as the result of ScriptComment does.
void SetComment(const char* text)
{
    MemFree(gScript.comment);
    gScript.comment = nullptr;
    const size_t n = text ? std::strlen(text) : 0;
    gScript.comment = static_cast<char*>(MemAlloc(n + 1, 0));
    if (gScript.comment)
        std::memcpy(gScript.comment, text ? text : "", n + 1);
}

// Releases the context but leaves state and next alone; the caller moves the state on.
void FreeStepping(bool makeDerivatives)
{
    ToolCtxFree(&gScript.ctx, makeDerivatives);
    gScript.stepped = nullptr;
}

// Whether the tool object of the number has its object: built by stepping, or
// matched or built by the tool run that clicks its givens.
bool StepEntryDone(int32_t number)
{
    if (gScript.state == kScriptGivenCurrent)
        return ToolUseObjectFor(gScript.tool, number) != nullptr;
    return gScript.state == kScriptStepping && number < gScript.ctx.entryCount && gScript.ctx.entries[number].object;
}

}  // namespace

Sketch* ScriptCurrentTool(void** owner)
{
    if (owner)
        *owner = gScript.owner;
    return gScript.tool;
}

// Depends on the current owner, so a comment must be compared or loaded while the owner that goes
// with its tool is set.
void ScriptDefaultComment(char* buffer)
{
    GetListString(kListScriptTemplates, gScript.owner ? kEntryDocComment : kEntryFolderComment, buffer, kText);
}

// Builds the title from newName when given, else from the tool's own name. A null or empty name
// gets the untitled text. Calls for a tool the bar doesn't show are ignored.
void ScriptSetTitle(Sketch* tool, const char* newName)
{
    if (tool != gScript.tool || !tool)
        return;
    const char* name = newName ? newName : tool->name;
    if (!name || !name[0]) {
        GetListString(kListScriptTemplates, kEntryNoTitle, gScript.title, sizeof gScript.title);
        return;
    }
    GetListString(kListScriptTemplates, kEntryTitle, gScript.title, sizeof gScript.title);
    const char* args[] = {name};
    TextExpandArgs(gScript.title, args, 1, sizeof gScript.title, false);
}

const char* ScriptTitle()
{
    return gScript.title;
}

const char* ScriptComment()
{
    return gScript.comment ? gScript.comment : "";
}

void ScriptSetCommentText(const char* text)
{
    SetComment(text);
}

// Writes the edited comment back to the tool. Text that is empty or equal to the default is stored
// as null, so the default shows again the next time the tool is set.
void ScriptStoreComment(Sketch* tool)
{
    if (!tool || tool != gScript.tool || !gScript.comment)
        return;
    char fallback[kText];
    ScriptDefaultComment(fallback);
    MemFree(tool->comment);
    tool->comment = nullptr;
    if (std::strcmp(gScript.comment, fallback) == 0 || !gScript.comment[0])
        return;
    const size_t n = std::strlen(gScript.comment);
    tool->comment = static_cast<char*>(MemAlloc(n + 1, 0));
    if (tool->comment)
        std::memcpy(tool->comment, gScript.comment, n + 1);
}

// Switches the bar to another tool, or to none with null. For the tool already shown it only ends
// stepping that belongs to a sketch no longer in front.
void ScriptSetTool(Sketch* tool, void* owner)
{
    if (tool == gScript.tool) {
        if (tool && gScript.state == kScriptStepping && gScript.stepped != gFrontSketch)
            ScriptStopStepping();
        return;
    }
    // Both calls need the old tool and owner still in place: the comment is compared with the old
    // owner's default, and ending the stepping looks up the old tool's objects.
    ScriptStoreComment(gScript.tool);
    ScriptStopStepping();
    gScript.tool = tool;
    gScript.owner = tool ? owner : nullptr;
    gScript.folderReported = false;
    ComputeRows();
    gScript.title[0] = 0;
    char fallback[kText];
    // Read after the owner is switched, so the new tool gets the default that suits where it
    // lives.
    ScriptDefaultComment(fallback);
    if (tool) {
        SetComment(tool->comment ? tool->comment : fallback);
    } else {
        MemFree(gScript.comment);
        gScript.comment = nullptr;
    }
    if (tool)
        ScriptSetTitle(tool, nullptr);
    gScript.state = kScriptMatching;
    gScript.given = -1;
    ScriptTrackSelection();
}

// Call this while the tool still exists, since letting go of it stores its comment and may end a
// stepping run that reads its objects.
void ScriptForgetTool(Sketch* tool)
{
    if (tool && tool == gScript.tool)
        ScriptSetTool(nullptr, nullptr);
}

int32_t ScriptHeaderRows()
{
    return gScript.headerRows;
}

int32_t ScriptRowCount()
{
    return gScript.rows;
}

int32_t ScriptState()
{
    return gScript.state;
}

int32_t ScriptCurrentGiven()
{
    return gScript.given;
}

// Works out a row, counted from 1, from the block sizes instead of a stored list. False means no
// tool or a row out of range. With 3 givens, the first alone in its block, rows 1 to 8 are header,
// given 0, blank, header, givens 1 and 2, blank, Steps header. Highlight 1 is the current row and
// 2 a finished one.
bool ScriptRowDescribe(int32_t row, ScriptRow* out)
{
    const Sketch* tool = gScript.tool;
    // The gap just above the Steps header is 2 high, other gaps 1. Filling the result as blank up
    // front covers the rows that no case below claims.
    const int32_t blank = row == gScript.headerRows - 1 ? 2 : 1;
    *out = {.kind = kScriptRowBlank, .header = 0, .given = -1, .object = nullptr, .highlight = 0, .blank = blank};
    if (!tool || row < 1 || row > gScript.rows)
        return false;
    const int32_t g = tool->givenCount;
    const int32_t first = FirstBlock(tool);
    const bool two = TwoBlocks(tool);
    int32_t given = -1;
    if (row == 1) {
        *out = {kScriptRowHeader, g && Assumed(tool, 0) ? kEntryAssuming : kEntryGiven, -1, nullptr, 0, 0};
    } else if (row <= 1 + first) {
        // Row 2 is given 0.
        given = row - 2;
    } else if (two && row == 3 + first) {
        *out = {kScriptRowHeader, kEntryGiven, -1, nullptr, 0, 0};
    } else if (two && row > 3 + first && row <= 3 + g) {
        // The blank and header between the blocks push the second block two rows further down.
        given = row - 4;
    } else if (row == gScript.headerRows) {
        *out = {kScriptRowHeader, kEntrySteps, -1, nullptr, 0, 0};
    } else if (row > gScript.headerRows) {
        // Inverse of the step rule: with 3 givens and 6 header rows, row 7 is tool object 3, the
        // first step.
        const int32_t number = g + row - gScript.headerRows - 1;
        *out = {kScriptRowStep, 0, -1, ToolObjectAt(tool, number), StepEntryDone(number) ? 2 : 0, 0};
        if (gScript.state == kScriptStepping && number == gScript.next)
            out->highlight = 1;
    }
    if (given >= 0) {
        // While matching, the givens below the matched count are done; otherwise the context or
        // the tool run is asked by the object's own number.
        const bool matched = gScript.state == kScriptMatching ? given < gScript.matched
                                                              : StepEntryDone(tool->givens[given].object->givenIndex);
        *out = {kScriptRowGiven, 0, given, tool->givens[given].object, matched ? 2 : 0, 0};
        if (gScript.state != kScriptStepping && given == gScript.given)
            out->highlight = 1;
    }
    return true;
}

// Returns null for blank rows and rows out of range. The tool is made current while the text is
// laid out, because the objects named in it live there.
LayoutNode* ScriptRowLayout(int32_t row)
{
    ScriptRow r;
    if (!ScriptRowDescribe(row, &r) || r.kind == kScriptRowBlank)
        return nullptr;
    Sketch* tool = gScript.tool;
    SketchScope scope(tool);
    char text[kText];
    if (r.kind == kScriptRowHeader) {
        GetListString(kListScriptTemplates, static_cast<uint16_t>(r.header), text, kText);
        return LayParseScriptTemplate(0, nullptr, text);
    }
    if (r.kind == kScriptRowStep)
        return LayBuildScriptStep(row - gScript.headerRows, r.object);
    // The assumed field holds a character code; a quote mark selects the marked form of the row.
    const bool marked = Assumed(tool, r.given) && r.object->detail->label.assumed == '"';
    GetListString(kListScriptTemplates, marked ? kEntryMarkedGivenRow : kEntryGivenRow, text, kText);
    return LayParseScriptTemplate(r.given + 1, r.object, text);
}

// Reordering needs at least two givens and is not offered while a given is current.
bool ScriptRowIsDraggableGiven(int32_t row)
{
    ScriptRow r;
    return ScriptRowDescribe(row, &r) && r.kind == kScriptRowGiven && gScript.tool->givenCount > 1 &&
           gScript.state != kScriptGivenCurrent;
}

// An object counts as a step only if its number lies past the givens and the tool holds that very
// object under the number. Anything else gets false in all four results; class row 0 just keeps
// the reference valid.
void ScriptRowInfo(const SketchObject* toolObject, bool* canHide, bool* hasLineStyle, bool* canTrace, bool* isStep)
{
    const Sketch* tool = gScript.tool;
    const bool step = tool && toolObject && toolObject->givenIndex >= tool->givenCount &&
                      ToolObjectAt(tool, toolObject->givenIndex) == toolObject;
    const ObjectClass& cls = ClassRow(step ? toolObject->objClass : 0);
    *isStep = step;
    *canHide = step;
    *hasLineStyle = step && cls.hasLineStyle;
    *canTrace = step && cls.traceable;
}

void ScriptOpenRowObject(SketchObject* toolObject)
{
    if (!gScript.tool || !toolObject)
        return;
    // The running tool use is ended before the sheet can change the tool it works from.
    ToolUseEnd(0, true, true);
    SketchScope scope(gScript.tool);
    PropDialogRun(toolObject, kPaneLabel, nullptr);
}

// A given of 0 or more becomes current and suspends matching; a negative one goes back to
// matching. Stepping ends in both cases.
void ScriptSelectRow(Sketch* tool, int32_t given, bool point)
{
    if (tool != gScript.tool)
        return;
    ScriptStopStepping();
    if (given < 0) {
        gScript.state = kScriptMatching;
        ScriptTrackSelection();
        return;
    }
    gScript.state = kScriptGivenCurrent;
    gScript.given = given;
    gScript.point = point;
}

// Recomputes matched and given from the front sketch's selection; does nothing more while stepping
// or while a given is current. With 3 givens, two fitting objects give matched 2 and given 2,
// three give matched 3 and given -1, and a fourth turns given into -2.
void ScriptTrackSelection()
{
    if (gScript.state == kScriptStepping && gScript.stepped != gFrontSketch)
        ScriptStopStepping();
    Sketch* tool = gScript.tool;
    if (gScript.state != kScriptMatching || !tool)
        return;
    gScript.matched = 0;
    gScript.given = -1;
    if (!gFrontSketch)
        return;
    SketchScope scope(gFrontSketch);
    uint16_t count = 0;
    ListHandle selected = 0;
    if (!SelToList(&count, &selected, 0))
        return;
    uint16_t used = 0;
    int32_t i = 0;
    for (; i < tool->givenCount; ++i) {
        const int32_t kind = tool->givens[i].kind;
        SketchObject* o = used < count ? ObjFromHandle(ListGet(selected, used)) : nullptr;
        if (o && KindIsA(o->kind, kind)) {
            // An assumed coordinate system with no fitting object selected is passed over without
            // using up a selected object, as MapGivens can supply it.
            ++used;
        } else if (!(kind == kKindCoordSystem && Assumed(tool, i))) {
            break;
        }
    }
    ListFree(&selected);
    gScript.matched = i;
    gScript.given = i < tool->givenCount ? i : -1;
    // All givens are met but objects are left over, which keeps StartStepping from running.
    if (i == tool->givenCount && used < count)
        gScript.given = -2;
}

namespace {

// Texts put into a prompt template, each cut to fit its buffer.
struct PromptArgs {
    char article[kText];
    char singular[kText];
    char block[kText];
    char label[kText];
};

void FillPromptArgs(int32_t given, PromptArgs* a)
{
    const Sketch* tool = gScript.tool;
    const int32_t kind = tool->givens[given].kind;
    // The list keeps three entries per kind, so kind 34 reads its article from 101 and its
    // singular from 99.
    GetListString(kListKindNames, static_cast<uint16_t>(3 * kind - 1), a->article, kText);
    GetListString(kListKindNames, static_cast<uint16_t>(3 * kind - 3), a->singular, kText);
    GetListString(kListScriptTemplates, Assumed(tool, given) ? kEntryBlockAssumed : kEntryBlockGiven, a->block, kText);
    SketchScope scope(gScript.tool);
    int32_t length = 0;
    const char* text = GetObjectLabel(tool->givens[given].object, kLabelDerived, &length);
    // The label is copied by its length, at most 255 bytes, and terminated here.
    const auto n = static_cast<size_t>(std::min(length, kText - 1));
    std::memcpy(a->label, text, n);
    a->label[n] = 0;
}

}  // namespace

// Leaves the buffer empty and hidden set when there is no tool, no givens or a stepping run. Once
// all givens are matched the text stays empty too, and hidden then tells whether the tool has
// steps.
void ScriptPromptText(bool* hidden, char* buffer)
{
    buffer[0] = 0;
    *hidden = true;
    const Sketch* tool = gScript.tool;
    if (!tool || gScript.state == kScriptStepping || tool->givenCount == 0)
        return;
    if (gScript.state == kScriptMatching && gScript.given == -1 && gScript.matched == tool->givenCount) {
        *hidden = tool->toolObjectCount > tool->givenCount;
        return;
    }
    uint16_t entry = 0;
    int32_t given = gScript.given;
    if (gScript.state == kScriptMatching) {
        // A negative given here means too many objects selected or no selection to compare, so the
        // prompt starts over from given 0.
        entry = given < 0 ? kEntrySelectFirstNone : given == 0 ? kEntrySelectFirst : kEntrySelectNext;
        given = std::max(given, 0);
    } else {
        entry = gScript.point ? kEntryClickConstruct : kEntryClick;
    }
    PromptArgs a;
    FillPromptArgs(given, &a);
    GetListString(kListScriptTemplates, entry, buffer, kText);
    // The templates refer to these by position; keep the order.
    const char* args[] = {a.article, a.block, a.label, a.singular};
    TextExpandArgs(buffer, args, 4, kText, false);
    *hidden = false;
}

// Moves given a one place towards b per call: a = 1, b = 4 exchanges 1 and 2 only. At a block
// boundary the given stays in place and joins the neighbour's block by taking its assumed value.
// rowCount is filled even when nothing moves.
bool ScriptReorderGiven(int32_t a, int32_t b, int32_t* rowCount)
{
    Sketch* tool = gScript.tool;
    *rowCount = gScript.rows;
    if (!tool || a == b || a < 0 || b < 0 || a >= tool->givenCount || b >= tool->givenCount)
        return false;
    ToolUseEnd(0, true, true);
    const int32_t neighbour = a + (b > a ? 1 : -1);
    ToolGiven* g = tool->givens;
    if (Assumed(tool, neighbour) == Assumed(tool, a)) {
        std::swap(g[a], g[neighbour]);
    } else {
        g[a].object->detail->label.assumed = g[neighbour].object->detail->label.assumed;
    }
    // Crossing the boundary can empty a block or create one, so the sorting and the row counts
    // must both be redone before the rows are used.
    ToolSortGivens(tool);
    ComputeRows();
    *rowCount = gScript.rows;
    ScriptMarkToolChanged();
    ScriptTrackSelection();
    return true;
}

void ScriptMarkToolChanged()
{
    if (!gScript.tool)
        return;
    if (gScript.owner) {
        SetDocumentModified(static_cast<Document*>(gScript.owner), 1);
        return;
    }
    if (!gScript.folderReported)
        ReportAlert(kStatusFolderToolChanged, 1);
    gScript.folderReported = true;
}

// ---- Stepping

namespace {

// Maps the givens from the last to the first: a coordinate system to the
// sketch's, any other to the next selected object, newest first.
bool MapGivens(Sketch* tool)
{
    SketchObject* next = gCurrentSketch->selection;
    for (int32_t i = tool->givenCount - 1; i >= 0; --i) {
        SketchObject* o = nullptr;
        if (tool->givens[i].kind == kKindCoordSystem && Assumed(tool, i)) {
            int32_t created = 0;
            o = MarkFindCoordSystem(0, false, &created);
        } else if (next) {
            o = next;
            next = next->detail->nextSelected;
        }
        if (!o)
            return false;
        const int32_t number = tool->givens[i].object->givenIndex;
        // The existed flag keeps ending from hiding or reselecting the user's own objects.
        gScript.ctx.entries[number] = {.object = o, .flags = kToolEntryExisted, .link = 0};
        MarkSet(kMarkStepped, o, false);
    }
    return true;
}

// Enters the stepping state only with a front sketch and a complete, exact match. On failure the
// state stays at matching and a context that was set up is freed again.
bool StartStepping()
{
    ScriptTrackSelection();
    Sketch* tool = gScript.tool;
    if (!gFrontSketch || gScript.given != -1 || gScript.matched != tool->givenCount)
        return false;
    SketchScope scope(gFrontSketch);
    if (!ToolCtxInit(&gScript.ctx, tool, false, true))
        return false;
    if (!MapGivens(tool)) {
        MarkClearSlot(kMarkStepped);
        FreeStepping(false);
        SelClear();
        return false;
    }
    gScript.state = kScriptStepping;
    gScript.next = tool->givenCount;
    gScript.stepped = gFrontSketch;
    gScript.missingReported = false;
    gScript.redraws = 0;
    return true;
}

void ReportMissing()
{
    if (gScript.missingReported)
        return;
    gScript.missingReported = true;
    char title[kText];
    char text[kText];
    GetListString(kListAlerts, kEntryWarningTitle, title, sizeof title);
    GetListString(kListAlerts, kEntryMissingStep, text, sizeof text);
    ShowAlert(title, text, 0, 0, 1, 0);
}

// One step; false when it failed (reported) and stepping stopped.
bool StepOnce()
{
    SketchObject* t = ToolObjectAt(gScript.tool, gScript.next);
    // The tool object is shown only for the copying, so that each step can be seen. Its real
    // visibility is put back at once, failure included, because HideStepOnly later reads it to
    // decide what to hide.
    const uint8_t visibility = t->visibility;
    t->visibility = kVisShown;
    gCurrentSketch->activity = kToolModeUse;
    SketchObject* made = nullptr;
    const StatusCode status = ToolReplicateObject(&gScript.ctx, gScript.next, &made);
    gCurrentSketch->activity = kToolModeNormal;
    t->visibility = visibility;
    if (StatusIsFailure(status) || !made) {
        // A success status with no object made is reported as malformed.
        ReportAlert(status ? status : kStatusMalformed, 1);
        return false;
    }
    const ToolCtxEntry& entry = gScript.ctx.entries[gScript.next];
    // Objects that were already in the sketch need no creation record and no recompute.
    if (!(entry.flags & kToolEntryExisted)) {
        if (made->row == kRowPointOnPath)
            if (SketchObject* path = ObjParent(made, 0); path && PathInterfaceOf(path->kind))
                PathInterfaceOf(path->kind)->placePoint(path, made);
        // The returned pointer replaces made, so later lines must use that one; a point on a path
        // is placed before this record is taken.
        made = ObjRecordCreateUndo(made, true, 0);
        if (!made)
            return false;
        ObjRecomputeAndRedraw(made);
    }
    if (made->defined && (!gScript.all || gScript.next < kSelectLimit))
        SelAdd(made);
    else if (!made->defined)
        ReportMissing();
    ++gScript.next;
    // Tested after the increment, so the tool's last object is left unmarked.
    if (gScript.next < gScript.ctx.objectCount)
        MarkSet(kMarkStepped, made, false);
    return true;
}

// All Steps redraws after each of the first 100 steps, then in blocks of 2, 3, ...
bool RedrawDue(int32_t step, int32_t* block, int32_t* sinceRedraw)
{
    if (step < kEveryStepRedraws)
        return true;
    if (++*sinceRedraw < *block)
        return false;
    *sinceRedraw = 0;
    ++*block;
    return true;
}

void Redraw()
{
    ++gScript.redraws;
    FlushSketchWindow(false);
}

}  // namespace

// Builds one object, or all that remain. The first call also starts the stepping; a call while a
// given is current does nothing. After the last object, stepping ends with hiding, reselecting and
// derivatives.
void ScriptStep(bool all)
{
    if (!gScript.tool)
        return;
    if (gScript.state == kScriptMatching && !StartStepping())
        return;
    if (gScript.state != kScriptStepping || !gScript.stepped)
        return;
    SketchScope scope(gScript.stepped);
    // Clearing first leaves only the newly made objects selected.
    SelClear();
    gScript.all = all;
    int32_t block = 2;
    int32_t since = 0;
    for (int32_t step = 0; gScript.next < gScript.ctx.objectCount; ++step) {
        if (!StepOnce()) {
            // What was made before the failure stays in the sketch, neither hidden nor reselected.
            ScriptEndStepping(false, false, false);
            return;
        }
        if (!all)
            break;
        if (RedrawDue(step, &block, &since))
            Redraw();
    }
    if (!all) {
        Redraw();
        if (gScript.next < gScript.ctx.objectCount)
            return;
    }
    ScriptEndStepping(true, true, true);
}

namespace {

// The made objects that were shown only for stepping are hidden again, as one
// step named after their kind.
void HideStepOnly()
{
    SketchObject* chain = nullptr;
    for (int32_t i = gScript.ctx.givenCount; i < gScript.ctx.objectCount; ++i) {
        SketchObject* o = gScript.ctx.entries[i].object;
        const SketchObject* t = ToolObjectAt(gScript.tool, i);
        if (!o || (gScript.ctx.entries[i].flags & kToolEntryExisted) || t->visibility == kVisShown ||
            o->visibility != kVisShown)
            continue;
        // Linked through the objects' chain field so that a single undo record covers them all.
        o->chain = chain;
        chain = o;
    }
    if (!chain)
        return;
    const UndoDescriptor hide{.verb = static_cast<int32_t>(kUndoItemHidden), .name = kUndoNameFromObjects,
                              .hidden = 0, .text = nullptr};
    UndoRecordObjects(hide, chain, true);
}

// Selects the made objects whose tool object is itself shown; runs after the hiding, so hidden
// ones stay out.
void Reselect()
{
    for (int32_t i = gScript.ctx.givenCount; i < gScript.ctx.objectCount; ++i) {
        SketchObject* o = gScript.ctx.entries[i].object;
        const SketchObject* t = ToolObjectAt(gScript.tool, i);
        if (o && o->defined && o->visibility == kVisShown && t->visibility == kVisShown)
            SelAdd(o);
    }
}

}  // namespace

// Ends stepping and returns to matching; does nothing in other states. keep hides the step-only
// objects, reselect selects the results, and makeDerivatives is handed to ToolCtxFree.
void ScriptEndStepping(bool keep, bool reselect, bool makeDerivatives)
{
    if (gScript.state != kScriptStepping)
        return;
    Sketch* stepped = gScript.stepped;
    if (stepped) {
        SketchScope scope(stepped);
        if (keep)
            HideStepOnly();
        if (reselect)
            Reselect();
        MarkClearSlot(kMarkStepped);
        // Must come last here, as the hiding and reselecting read the context's entries.
        FreeStepping(makeDerivatives);
    } else {
        FreeStepping(false);
    }
    gScript.state = kScriptMatching;
    // Tracking matters only if the stepped sketch is in front; the selection of another sketch is
    // not this run's result.
    if (stepped == gFrontSketch)
        ScriptTrackSelection();
}

void ScriptStopStepping()
{
    ScriptEndStepping(true, false, false);
}

bool ScriptIsStepping()
{
    return gScript.state == kScriptStepping;
}

int32_t ScriptStepRedraws()
{
    return gScript.redraws;
}

// True when the caller may go on: nothing is being stepped, or the user agreed and stepping has
// been stopped. A refusal leaves the run untouched.
bool ScriptConfirmStopStepping()
{
    if (gScript.state != kScriptStepping)
        return true;
    char text[kText];
    GetListString(kListAlerts, kEntryDeleteQuestion, text, sizeof text);
    if (!AskYesNoFromStringList(kListAlerts, kEntryWarningTitle, text, kAskYesNo, 1))
        return false;
    ScriptStopStepping();
    return true;
}

// Keeps the context in step with events from outside. The result depends on the event alone: false
// for 1 to 3, true otherwise, stepping or not.
int32_t ScriptStepCommand(SketchObject* object, int32_t event)
{
    const bool counted = event < 1 || event > 3;
    if (gScript.state != kScriptStepping)
        return counted;
    ToolCtx& ctx = gScript.ctx;
    switch (event) {
    case 0:
        // Forgets the object so that hiding and reselecting at the end skip its entry.
        for (int32_t i = 0; i < ctx.entryCount; ++i)
            if (ctx.entries[i].object == object)
                ctx.entries[i] = {};
        break;
    case 1:
        ScriptStopStepping();
        break;
    case 2:
        // Steps back to the object's number; starting past the givens keeps next from falling
        // below givenCount. Entries stay filled, so event 3 can go forward again: from next 7, an
        // object at 5 gives 5, and event 3 returns to 7 if 5 and 6 still have objects and 7 has
        // none.
        for (int32_t i = ctx.givenCount; i < gScript.next; ++i)
            if (ctx.entries[i].object == object)
                gScript.next = i;
        break;
    case 3:
        while (gScript.next < ctx.objectCount && ctx.entries[gScript.next].object)
            ++gScript.next;
        break;
    default:
        break;
    }
    return counted;
}
