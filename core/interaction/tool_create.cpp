// Classification of the selection into givens and steps uses five fresh visit
// stamps: selected, includable (a candidate intermediate), given, intermediate
// and result, in rising order, so "part of the tool" is a stamp above the
// given stamp and "classified" any stamp from the selected one up. A walk in
// list order meets parents before their children.
#include "core/interaction/tool_create.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/base/strings.h"
#include "core/base/string_lists.h"
#include "core/files/sketch_stream.h"
#include "core/interaction/command_host.h"
#include "core/interaction/script_view.h"
#include "core/interaction/tool_replay.h"
#include "core/model/classes.h"
#include "core/model/document.h"
#include "core/model/hooks.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/tool_list.h"

namespace {

constexpr uint16_t kEntryNewTool = 20;
constexpr int32_t kBucketSave = 4;
constexpr int32_t kToolNameMax = 255;

CurrentTool gCurrent{};

struct Stamps {
    uint32_t selected;
    uint32_t includable;
    uint32_t given;
    uint32_t intermediate;
    uint32_t result;
};

Stamps DrawStamps(Sketch* sketch)
{
    const uint32_t base = sketch->visitCounter;
    sketch->visitCounter += 5;
    return {base + 1, base + 2, base + 3, base + 4, base + 5};
}

bool Classified(const SketchObject* o, const Stamps& s)
{
    return o->stamp >= s.selected && o->stamp <= s.result;
}

// The parent position that may lie outside the selection, -1 for none.
int32_t OutsidePosition(const SketchObject* o)
{
    return static_cast<int32_t>(ConstructionRow(o->row).coordParent) - 1;
}

bool ParentsQualify(const SketchObject* o, const Stamps& s, bool pullOutside)
{
    const std::span<const uint32_t> parents = ObjParentEntries(o);
    if (parents.empty())
        return false;
    for (size_t i = 0; i < parents.size(); ++i) {
        SketchObject* p = ObjFromHandle(parents[i]);
        if (Classified(p, s))
            continue;
        if (static_cast<int32_t>(i) != OutsidePosition(o))
            return false;
        if (pullOutside)
            p->stamp = s.selected;
    }
    return true;
}

// Makes o a result and pulls in what it needs: selected parents become givens,
// includable ones intermediates, whose own parents are visited in turn.
bool MarkResult(SketchObject* o, const Stamps& s, SketchObject** stack, int32_t capacity)
{
    o->stamp = s.result;
    int32_t depth = 0;
    stack[depth++] = o;
    while (depth > 0) {
        SketchObject* at = stack[--depth];
        for (uint32_t handle : ObjParentEntries(at)) {
            SketchObject* p = ObjFromHandle(handle);
            if (p->stamp == s.selected) {
                p->stamp = s.given;
            } else if (p->stamp == s.includable) {
                p->stamp = s.intermediate;
                if (depth == capacity)
                    return false;
                stack[depth++] = p;
            }
        }
    }
    return true;
}

int32_t CountObjects(const Sketch* sketch)
{
    int32_t n = 0;
    for (const SketchObject* o = sketch->firstObject; o; o = o->next)
        ++n;
    return n;
}

// Steps 1 to 3 of the classification; false when memory runs out.
bool Classify(Sketch* sketch, const Stamps& s, int32_t objects)
{
    for (SketchObject* o = sketch->selection; o; o = o->detail->nextSelected)
        o->stamp = s.selected;
    auto** stack = static_cast<SketchObject**>(MemAlloc(static_cast<size_t>(objects + 1) * sizeof(SketchObject*), 0));
    if (!stack)
        return false;
    int32_t askAnswer = -1;
    bool fine = true;
    for (SketchObject* o = sketch->firstObject; o && fine; o = o->next) {
        if (o->stamp == s.selected) {
            if (ParentsQualify(o, s, false)) {
                ParentsQualify(o, s, true);
                fine = MarkResult(o, s, stack, objects + 1);
            }
            continue;
        }
        if (Classified(o, s) || !ParentsQualify(o, s, false))
            continue;
        bool include = o->visibility != kVisShown || o->defined;
        if (!include) {
            if (askAnswer < 0)
                askAnswer = AskAlert(kStatusAskUndefined, false, 1) ? 1 : 0;
            include = askAnswer == 1;
        }
        if (include)
            o->stamp = s.includable;
    }
    MemFree(stack);
    return fine;
}

// Step 5: the givens in selection order, then the steps in list order; each
// object's stamp becomes its row number.
int32_t BuildRows(Sketch* sketch, const Stamps& s, ToolObjectRow* rows, int32_t* givens)
{
    int32_t n = 0;
    uint16_t count = 0;
    ListHandle order = 0;
    if (!SelToList(&count, &order, 0))
        return -1;
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* o = ObjFromHandle(ListGet(order, i));
        if (o->stamp == s.given)
            rows[n++] = {.object = o, .kind = kKindObject, .role = kToolRoleGiven, .hidden = o->visibility,
                         .reserved = 0};
    }
    ListFree(&order);
    *givens = n;
    for (SketchObject* o = sketch->firstObject; o; o = o->next) {
        if (o->stamp <= s.given || o->stamp > s.result)
            continue;
        const bool result = o->stamp == s.result;
        // An intermediate is a step the tool hides in use.
        rows[n++] = {.object = o, .kind = kKindObject, .role = result ? kToolRoleResult : kToolRoleHiddenStep,
                     .hidden = result ? int32_t{o->visibility} : int32_t{kVisHiddenByUser}, .reserved = 0};
    }
    for (int32_t i = 0; i < n; ++i)
        rows[i].object->stamp = static_cast<uint32_t>(i);
    return n;
}

bool IsUnion(int32_t kind)
{
    return kind >= kKindFirstUnion && kind < kKindCount;
}

// The deeper of two compatible plain kinds, or kKindNoFit.
int32_t NarrowPlain(int32_t a, int32_t b)
{
    if (KindIsA(a, b))
        return a;
    if (KindIsA(b, a))
        return b;
    return kKindNoFit;
}

void NarrowRow(ToolObjectRow* row, int32_t kind)
{
    if (kind >= 0 && kind < kKindCount)
        row->kind = ToolNarrowKind(row->kind, kind, row->object);
}

// The kind that position p of the step's construction asks of its parent.
int32_t RequiredKind(const SketchObject* step, int32_t position, int32_t count, const SketchObject* parent)
{
    if (ConstructionRow(step->row).parentKinds == kParentKindsByObject) {
        ParentKindFn kinds = ObjParentKindFunc(step);
        return kinds ? kinds(step, position) : -1;
    }
    return ConstructionParentKind(step->row, position, count, parent->kind);
}

void ResetStamps(ToolObjectRow* rows, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        rows[i].object->stamp = 0;
}

}  // namespace

int32_t ToolInit()
{
    gCurrent = {};
    return 1;
}

int32_t ToolNarrowKind(int32_t a, int32_t b, const SketchObject* object)
{
    int32_t result = a;
    if (a == b) {
        result = a;
    } else if (!IsUnion(a) && !IsUnion(b)) {
        result = NarrowPlain(a, b);
    } else {
        const int32_t u = IsUnion(a) ? a : b;
        const int32_t other = u == a ? b : a;
        const int32_t x = KindRow(u).parent;
        const int32_t y = KindRow(u).general;
        const int32_t fx = IsUnion(other) ? (KindIsA(x, other) ? x : kKindNoFit) : NarrowPlain(x, other);
        const int32_t fy = IsUnion(other) ? (KindIsA(y, other) ? y : kKindNoFit) : NarrowPlain(y, other);
        if (fx == x && fy == y)
            result = u;
        else if (fx != kKindNoFit && fy == kKindNoFit)
            result = fx;
        else if (fy != kKindNoFit && fx == kKindNoFit)
            result = fy;
        else
            result = fx != kKindNoFit ? fx : kKindNoFit;
    }
    if (result == kKindNoFit && object)
        result = KindRow(object->kind).general;
    return result;
}

void ToolInferGivenKinds(ToolObjectRow* rows, int32_t count)
{
    for (int32_t i = count - 1; i >= 0; --i) {
        const SketchObject* step = rows[i].object;
        if (step->row == 0)
            continue;
        const int32_t result = ConstructionRow(step->row).resultKind;
        if (result < kKindFirstUnion)
            NarrowRow(&rows[i], result);
        else if (result == kKindFirstParentKind)
            NarrowRow(&rows[i], kKindPreImage);
        const std::span<const uint32_t> parents = ObjParentEntries(step);
        for (size_t p = 0; p < parents.size(); ++p) {
            const SketchObject* parent = ObjFromHandle(parents[p]);
            const uint32_t at = parent->stamp;
            if (at >= static_cast<uint32_t>(count) || rows[at].object != parent)
                continue;
            NarrowRow(&rows[at], RequiredKind(step, static_cast<int32_t>(p), static_cast<int32_t>(parents.size()),
                                              parent));
            if (p == 0 && result == kKindFirstParentKind)
                NarrowRow(&rows[at], rows[i].kind);
        }
    }
}

StatusCode ToolCreateFromSelection(Sketch** tool)
{
    *tool = nullptr;
    Sketch* sketch = gCurrentSketch;
    const int32_t objects = CountObjects(sketch);
    const size_t bytes = static_cast<size_t>(objects + 1) * sizeof(ToolObjectRow);
    if (!MemCanAllocate(bytes, 1, false))
        return kStatusNoMemory;
    const Stamps s = DrawStamps(sketch);
    if (!Classify(sketch, s, objects))
        return kStatusNoMemory;
    auto* rows = static_cast<ToolObjectRow*>(MemAlloc(bytes, kMemZero));
    if (!rows)
        return kStatusNoMemory;
    int32_t givens = 0;
    const int32_t n = BuildRows(sketch, s, rows, &givens);
    StatusCode status = kStatusOk;
    if (n < 0) {
        status = kStatusNoMemory;
    } else if (givens == 0 || n == givens) {
        ResetStamps(rows, n);
        status = kStatusNoTool;
    } else {
        ToolInferGivenKinds(rows, n);
        ResetStamps(rows, n);
        SelClear();
        for (int32_t i = givens; i < n; ++i) {
            SketchObject* o = rows[i].object;
            if (rows[i].role == kToolRoleResult && o->defined && o->visibility == kVisShown)
                SelAdd(o);
        }
        status = ToolMakeFromObjects(rows, false, givens, n, nullptr, tool);
    }
    MemFree(rows);
    return status;
}

// ---- The current tool

bool ToolGetCurrent(CurrentTool* current)
{
    *current = gCurrent;
    return gCurrent.list != nullptr;
}

void ToolReleaseCurrent()
{
    if (gCurrent.list)
        ToolListRelease(gCurrent.list, gCurrent.index);
    gCurrent = {};
}

bool ToolSelect(ToolList* list, int32_t index)
{
    Sketch* tool = nullptr;
    const StatusCode status = ToolListGetTool(list, index, &tool);
    if (status != kStatusOk) {
        ReportAlert(status, 1);
        return false;
    }
    ToolReleaseCurrent();
    gCurrent = {list, index};
    ScriptSetTool(tool, ToolListOwner(list));
    kCoreHooks.refreshCustomToolButton();
    return true;
}

bool ToolNameIsUnused(const ToolList* list, const char* name)
{
    for (int32_t i = 0; i < ToolListCount(list); ++i) {
        const Sketch* tool = list->entries[i].tool;
        if (tool && tool->name && std::strcmp(tool->name, name) == 0)
            return false;
    }
    return true;
}

void ToolDefaultName(const ToolList* list, char* buffer, int32_t capacity)
{
    for (int32_t n = 1;; ++n) {
        std::snprintf(buffer, static_cast<size_t>(capacity), "Tool #%d", static_cast<int>(n));
        if (ToolNameIsUnused(list, buffer))
            return;
    }
}

void ToolListMoved(const ToolList* from, ToolList* to)
{
    if (gCurrent.list == from)
        gCurrent.list = to;
}

bool ToolForgetList(ToolList* list)
{
    if (!list || gCurrent.list != list)
        return false;
    gCurrent = {};
    return true;
}

// ---- The command

namespace {

ToolList** DocumentTools(Document* document)
{
    return reinterpret_cast<ToolList**>(&document->slots[kDocSlotTools].items);
}

StatusCode EnsureToolList(Document* document)
{
    ToolList** tools = DocumentTools(document);
    if (*tools)
        return kStatusOk;
    *tools = ToolListCreate(0, document);
    return *tools ? kStatusOk : kStatusNoMemory;
}

// The user names the tool; cancelling gives up the creation.
StatusCode NameTool(Sketch* tool, const ToolList* list)
{
    char name[kToolNameMax + 1] = {};
    if (!NameNewTool(list, name, sizeof name))
        return kStatusCancelled;
    return SkSetName(tool, name);
}

}  // namespace

void ToolCreateCommand()
{
    auto* document = static_cast<Document*>(gCurrentDocument);
    StatusCode status = document ? EnsureToolList(document) : kStatusNoMemory;
    Sketch* tool = nullptr;
    if (status == kStatusOk)
        status = ToolCreateFromSelection(&tool);
    if (status == kStatusOk) {
        Sketch* shown = ScriptCurrentTool(nullptr);
        char title[kToolNameMax + 1];
        GetListString(kListInterfaceWords, kEntryNewTool, title, sizeof title);
        SkSetName(tool, title);
        ScriptSetTool(tool, document);
        status = NameTool(tool, *DocumentTools(document));
        if (status != kStatusOk)
            ScriptSetTool(shown, document);
    }
    if (status == kStatusOk) {
        ToolList** tools = DocumentTools(document);
        if (!ToolListAddKeepCurrent(tools, {.tool = tool, .tag = 0, .useCount = 0, .flags = 0}, 0)) {
            status = kStatusNoMemory;
        } else {
            tool->parent = *tools;
            tool = nullptr;
            kCoreHooks.markCommandsDirty(kBucketSave);
            SetDocumentModified(document, 1);
            ToolSelect(*tools, ToolListCount(*tools) - 1);
        }
    }
    if (tool) {
        ScriptForgetTool(tool);
        SkFree(tool);
    }
    if (status != kStatusOk && status != kStatusCancelled)
        ReportAlert(status, 1);
}

// ---- Copying the selection

namespace {

bool HasNeededParent(const SketchObject* o, uint32_t needed)
{
    for (uint32_t handle : ObjParentEntries(o))
        if (ObjFromHandle(handle)->stamp == needed)
            return true;
    return false;
}

// The classes whose record holds the shape the object shows, so that a free
// copy looks the same. Texts, values, curves, buttons and the rest show what
// their parents give them.
constexpr int32_t kShapeClasses[] = {kClassPoint,          kClassStraight, kClassCircle,
                                     kClassCircleInterior, kClassArc,      kClassArcInterior};

// Whether a copy can hold the object as a free object, without its parents.
bool StandsAlone(const SketchObject* o)
{
    if (o->row == 0)
        return true;
    return o->defined && std::find(std::begin(kShapeClasses), std::end(kShapeClasses), o->objClass) !=
                             std::end(kShapeClasses);
}

// Whether the copy rebuilds the object from its parents: always for the
// whole selection, else when it cannot stand alone, when a parent is
// undefined (a free copy of that would show nothing) or in the copy already.
bool NeedsParents(const SketchObject* o, uint32_t needed, bool whole)
{
    if (whole || !StandsAlone(o) || HasNeededParent(o, needed))
        return true;
    for (uint32_t handle : ObjParentEntries(o))
        if (!ObjFromHandle(handle)->defined)
            return true;
    return false;
}

// Marks what a copy needs, with the needed stamp: the selection and the
// ancestors it is rebuilt from, so that every needed object with a needed
// parent has all its parents needed. Answers the count of needed objects.
int32_t MarkNeeded(Sketch* sketch, uint32_t needed, bool whole)
{
    for (SketchObject* o = sketch->selection; o; o = o->detail->nextSelected)
        o->stamp = needed;
    // Children stand after their parents: from the last object back, every
    // needed object passes the mark to its parents. A parent marked late can
    // give an object behind it, already passed, a needed parent, so the walk
    // repeats until it marks nothing new.
    int32_t count = 0;
    for (bool marked = true; marked;) {
        marked = false;
        count = 0;
        for (SketchObject* o = sketch->lastObject; o; o = o->prev == ObjUnlinked() ? nullptr : o->prev) {
            if (o->stamp != needed)
                continue;
            ++count;
            if (!NeedsParents(o, needed, whole))
                continue;
            for (uint32_t handle : ObjParentEntries(o)) {
                SketchObject* p = ObjFromHandle(handle);
                marked |= p->stamp != needed;
                p->stamp = needed;
            }
        }
    }
    return count;
}

StatusCode WriteTool(Sketch* tool, uint8_t** data, uint32_t* length)
{
    StreamHandle stream = 0;
    StatusCode status = StreamOpenMemoryWrite(0, &stream);
    if (status != kStatusOk)
        return status;
    status = SkFileWriteTool(stream, tool, nullptr);
    StreamClose(stream, nullptr);
    if (StatusIsFailure(status)) {
        StreamFreeMemory(stream);
        return status;
    }
    size_t bytes = 0;
    *data = StreamDetachBuffer(stream, &bytes);
    if (!*data) {
        StreamFreeMemory(stream);
        return kStatusNoMemory;
    }
    *length = static_cast<uint32_t>(bytes);
    return status;
}

}  // namespace

StatusCode ToolCopySelectionAsDocument(bool wholeSelection, uint8_t** data, uint32_t* length, Sketch* scratch)
{
    *data = nullptr;
    *length = 0;
    SkFree(scratch);
    Sketch* sketch = gCurrentSketch;
    if (!sketch || !sketch->selection)
        return kStatusOk;
    const uint32_t needed = ++sketch->visitCounter;
    const int32_t count = MarkNeeded(sketch, needed, wholeSelection);
    auto* rows = static_cast<ToolObjectRow*>(MemAlloc(static_cast<size_t>(count + 1) * sizeof(ToolObjectRow), kMemZero));
    if (!rows)
        return kStatusNoMemory;
    int32_t givens = 0;
    for (SketchObject* o = sketch->firstObject; o; o = o->next)
        if (o->stamp == needed && !HasNeededParent(o, needed))
            rows[givens++] = {.object = o, .kind = o->kind, .role = kToolRoleGiven, .hidden = o->visibility,
                              .reserved = 0};
    int32_t n = givens;
    for (SketchObject* o = sketch->firstObject; o; o = o->next)
        if (o->stamp == needed && HasNeededParent(o, needed))
            rows[n++] = {.object = o, .kind = o->kind, .role = kToolRoleResult, .hidden = o->visibility,
                         .reserved = 0};
    ResetStamps(rows, n);
    Sketch* tool = nullptr;
    StatusCode status = ToolMakeFromObjects(rows, true, givens, n, nullptr, &tool);
    MemFree(rows);
    if (StatusIsFailure(status))
        return status;
    status = WriteTool(tool, data, length);
    SkFree(tool);
    return StatusIsFailure(status) ? status : kStatusOk;
}
