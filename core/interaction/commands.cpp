/*
 * Keeps the pool of records that tie user-interface items to commands, refreshes their cached
 * states during idle time and runs the chosen command. Registering moves a record from the free
 * list to the chain of its command's bucket and marks that bucket dirty. The idle task then takes
 * one dirty bucket per call, asks the update handlers for new states and stores them. CmdExecute
 * runs from this cache, so a state must have been refreshed before it is used. Chains hold 1-based
 * indices instead of pointers because the pool can move when it grows.
 */
#include "core/interaction/commands.h"

#include <bit>
#include <iterator>

#include "core/base/idle.h"
#include "core/base/memory.h"
#include "core/interaction/arrow_tool.h"
#include "core/interaction/command_host.h"
#include "core/interaction/motion.h"
#include "core/interaction/selection_analysis.h"
#include "core/model/sketch.h"

uint16_t gCmdDirtyMask = 0;
bool gCmdShiftMode = false;

namespace {

constexpr int32_t kRefreshPriority = 20;
// The largest index that fits 16 bits; 0 is taken as the end mark of a chain.
constexpr uint32_t kMaxRecords = 0xFFFF;

CmdRecord* gPool = nullptr;
uint16_t gPoolSize = 0;
uint16_t gFreeHead = 0;
uint16_t gBucketHeads[kBucketCount] = {};
IdleTask gRefreshTask = {};

// Menu numbers of a menu stream to command codes.
constexpr uint8_t kMenuNumberMap[kMenuNumberCount] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9,  // 0
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19,  // 10
    20, 21, 22, 23, 24, 25, 26, 27, 28, 29,  // 20
    30, 31, 32, 33, 34, 35, 36, 37, 38, 39,  // 30
    40, 41, 42, 43, 44, 45, 46, 47, 48, 49,  // 40
    50, 51, 52, 53, 54, 55, 56, 57, 58, 59,  // 50
    60, 61, 62, 63, 64, 65, 66, 67, 68, 69,  // 60
    70, 71, 72, 73, 74, 75, 76, 77, 78, 79,  // 70
    80, 81, 82, 83, 112, 112, 112, 84, 86, 87,  // 80
    88, 89, 91, 92, 93, 94, 95, 96, 97, 98,  // 90
    99, 100, 101, 102, 103, 104, 90, 105, 85, 106,  // 100
    107, 108, 109, 110, 111,  // 110
};

// Checked at compile time: codes 0 to 111 must each occur exactly once, while 112 may repeat. The
// 115 entries are thus the 112 commands and three numbers without one. A list that is too short is
// padded with zeros and fails as a repeat of code 0.
constexpr bool MenuMapCoversEveryCommandOnce()
{
    int32_t seen[kCommandCount + 1] = {};
    for (uint8_t code : kMenuNumberMap)
        if (code > kCommandNone || (code < kCommandNone && seen[code]++))
            return false;
    for (int32_t code = 0; code < kCommandCount; ++code)
        if (seen[code] != 1)
            return false;
    return true;
}
static_assert(std::size(kMenuNumberMap) == kMenuNumberCount);
static_assert(MenuMapCoversEveryCommandOnce());

// Tests the range only, not whether the record is free or in use. The pointer holds until the pool
// next grows.
CmdRecord* Record(uint16_t index)
{
    return index >= 1 && index <= gPoolSize ? &gPool[index - 1] : nullptr;
}

// Chains records first..last (1-based) in index order in front of the free list.
void PushFree(uint16_t first, uint16_t last)
{
    for (uint16_t i = first; i < last; ++i)
        gPool[i - 1].next = static_cast<uint16_t>(i + 1);
    // The old head must be linked before it is replaced, or the records already free would be
    // lost. Adding 4 to 6 to an empty list gives 4, 5, 6, 0 with the head at 4.
    gPool[last - 1].next = gFreeHead;
    gFreeHead = first;
}

uint16_t CountFree()
{
    uint16_t count = 0;
    for (uint16_t i = gFreeHead; i; i = gPool[i - 1].next)
        ++count;
    return count;
}

// Stores a new state and updates the item when its text, form or enabling changed.
int32_t StoreState(uint16_t index, bool enabled, int32_t text, int32_t state, int32_t execIndex,
                   int32_t execArg)
{
    CmdRecord* record = Record(index);
    // Any form other than plain counts as changed, because its text can depend on the selection or
    // the undo step while the index stays the same. kFormUnset is such a form, so the first
    // refresh always reaches the item.
    const bool textChanged = state != 0 || record->state != 0 || text != record->text;
    int32_t result = 0;
    if (textChanged || static_cast<int32_t>(enabled) != record->enabled)
        result = UpdateMenuItem(index, text, state, record->state, enabled, textChanged);
    // Stored only after the item update, which needs the previous form. A change of execute index
    // or argument alone does not touch the item.
    record->text = static_cast<uint16_t>(text);
    record->state = static_cast<uint16_t>(state);
    record->enabled = enabled;
    record->execIndex = static_cast<uint16_t>(execIndex);
    record->execArg = static_cast<uint32_t>(execArg);
    return result;
}

void RefreshRecord(uint16_t index)
{
    const CommandDef& def = kCommandDefs[Record(index)->code];
    // Defaults for outputs that a handler leaves alone. A command without a handler ends up
    // disabled with text 0.
    int32_t text = 0, state = 0, execIndex = 0, execArg = 0;
    const CmdUpdateFn update = kCmdUpdateHandlers[def.update];
    const bool enabled = update && update(index, def.parameter, &text, &state, &execIndex, &execArg);
    StoreState(index, enabled, text, state, execIndex, execArg);
}

// Makes the front sketch current and analyses its selection where the bucket needs it.
void PrepareBucket(int32_t bucket, Sketch** previous)
{
    // The switch comes first because the update handlers read gCurrentSketch. The caller restores
    // the previous sketch.
    SetCurrentSketch(gFrontSketch, previous);
    const bool editing = gFrontSketch && gFrontSketch->textEditor;
    // Analysis is limited to these buckets; bucket 14 goes without it while a text editor is open.
    if (bucket == 1 || bucket == 7 || bucket == 8 || (bucket == 14 && !editing))
        CmdAnalyzeSelection();
}

int32_t RefreshBucketTask(IdleTask*, int32_t)
{
    if (!gCmdDirtyMask)
        return 0;
    // Takes the lowest dirty bucket: mask 0x0088 gives bucket 3 now and bucket 7 on the next call.
    // The test above keeps a zero mask, which would give 16, from being used as an index.
    const int32_t bucket = std::countr_zero(gCmdDirtyMask);
    // Cleared before the handlers run, so that a mark set during the refresh survives and brings
    // another pass.
    gCmdDirtyMask = static_cast<uint16_t>(gCmdDirtyMask & ~(1u << bucket));
    if (gBucketHeads[bucket]) {
        Sketch* previous = nullptr;
        PrepareBucket(bucket, &previous);
        for (uint16_t i = gBucketHeads[bucket]; i; i = gPool[i - 1].next)
            RefreshRecord(i);
        SetCurrentSketch(previous, nullptr);
    }
    return gCmdDirtyMask != 0;
}

bool ValidCode(int32_t code)
{
    return code >= 0 && code < kCommandCount;
}

}  // namespace

// Grows by just the shortfall: with 10 records, 2 of them free, a request for 5 adds records 11 to
// 13. Growing can move the pool, so no record pointer may be kept across this call.
bool CmdPoolReserve(uint16_t n)
{
    const uint16_t free = gPool ? CountFree() : 0;
    if (free >= n)
        return true;
    const uint32_t shortfall = n - free;
    if (gPoolSize + shortfall > kMaxRecords)
        return false;
    const auto size = static_cast<uint16_t>(gPoolSize + shortfall);
    if (!gPool) {
        gPool = static_cast<CmdRecord*>(MemAlloc(size * sizeof(CmdRecord), kMemZero));
        if (!gPool)
            return false;
        for (uint16_t& head : gBucketHeads)
            head = 0;
    } else if (!MemReallocArray(&gPool, size, true)) {
        return false;
    }
    // Must be taken before gPoolSize changes, as it is the index of the first added record.
    const auto first = static_cast<uint16_t>(gPoolSize + 1);
    gPoolSize = size;
    PushFree(first, size);
    return true;
}

StatusCode CmdRegister(const CmdItem& item, int32_t code, uint16_t* index)
{
    *index = 0;
    if (!ValidCode(code))
        return kStatusMalformed;
    // Growing by one each time means a reallocation each time; a caller with many items to
    // register can reserve them beforehand.
    if (!gFreeHead && !CmdPoolReserve(1))
        return kStatusNoMemory;
    const uint16_t i = gFreeHead;
    CmdRecord* record = Record(i);
    // Read before the record is overwritten, since the same field then links it into the bucket
    // chain.
    gFreeHead = record->next;
    const int32_t bucket = kCommandDefs[code].bucket;
    *record = CmdRecord{.item = item, .execArg = 0, .code = code, .next = gBucketHeads[bucket], .execIndex = 0,
                        .state = kFormUnset, .text = 0, .enabled = 0};
    gBucketHeads[bucket] = i;
    CmdMarkDirty(bucket);
    *index = i;
    return kStatusOk;
}

void CmdUnregister(uint16_t index)
{
    CmdRecord* record = Record(index);
    if (!record)
        return;
    // Walks the links rather than the records, so that the head needs no special case. A record
    // already freed is on no bucket chain, so freeing it again changes nothing.
    for (uint16_t* link = &gBucketHeads[kCommandDefs[record->code].bucket]; *link; link = &gPool[*link - 1].next)
        if (*link == index) {
            *link = record->next;
            record->next = gFreeHead;
            gFreeHead = index;
            return;
        }
}

bool CmdFindRecord(int32_t code, uint16_t* index)
{
    if (!ValidCode(code) || !gPool)
        return false;
    // Registration adds at the front, so the first match is the newest record.
    for (uint16_t i = gBucketHeads[kCommandDefs[code].bucket]; i; i = gPool[i - 1].next)
        if (gPool[i - 1].code == code) {
            *index = i;
            return true;
        }
    return false;
}

int32_t CmdRecordCode(uint16_t index)
{
    const CmdRecord* record = Record(index);
    return record ? record->code : -1;
}

bool CmdRecordState(uint16_t index, int32_t* text, int32_t* state, int32_t* enabled, uint32_t* execArg)
{
    const CmdRecord* record = Record(index);
    if (!record)
        return false;
    *text = record->text;
    *state = record->state;
    *enabled = record->enabled;
    *execArg = record->execArg;
    return true;
}

const CmdItem* CmdRecordItem(uint16_t index)
{
    const CmdRecord* record = Record(index);
    return record ? &record->item : nullptr;
}

bool CmdOfferedInContextMenu(uint16_t index, bool sketchMenu, bool objectMenu)
{
    const CmdRecord* record = Record(index);
    if (!record || !record->enabled)
        return false;
    const uint8_t flags = kCommandDefs[record->code].flags;
    // For such commands the marks come from the argument cached at the last refresh, so they can
    // change with the selection; otherwise they are fixed in the command table.
    const bool byRule = flags & kCmdRuleMenuMarks;
    const bool sketchMark = (flags & kCmdSketchMenu) || (byRule && (record->execArg & kExecArgSketchMenu));
    const bool objectMark = (flags & kCmdObjectMenu) || (byRule && (record->execArg & kExecArgObjectMenu));
    return (sketchMark && sketchMenu) || (objectMark && objectMenu);
}

bool CmdCodeForMenuItem(int32_t number, int32_t* code)
{
    if (number < 0 || number >= kMenuNumberCount || kMenuNumberMap[number] == kCommandNone)
        return false;
    *code = kMenuNumberMap[number];
    return true;
}

void CmdMarkDirty(int32_t bucket)
{
    if (bucket < 0 || bucket >= kBucketCount)
        return;
    const auto bit = static_cast<uint16_t>(1u << bucket);
    const bool wasClear = !(gCmdDirtyMask & bit);
    gCmdDirtyMask = static_cast<uint16_t>(gCmdDirtyMask | bit);
    // The task is added only if it is not already waiting; one registration serves all dirty
    // buckets.
    if (wasClear && !gRefreshTask.active)
        IdleAdd(&gRefreshTask, RefreshBucketTask, kRefreshPriority);
}

void CmdSetShiftMode(bool on)
{
    if (on == gCmdShiftMode)
        return;
    gCmdShiftMode = on;
    // The buckets refreshed when Shift changes. A command whose handler reads gCmdShiftMode has to
    // be in one of them, or its text stays old until something else marks its bucket.
    for (int32_t bucket : {6, 7, 3, 12})
        CmdMarkDirty(bucket);
}

bool CmdFlush()
{
    if (!gCmdDirtyMask || !gRefreshTask.active)
        return false;
    IdleRunUntilDone(&gRefreshTask);
    return true;
}

int32_t CmdSetState(uint16_t index, bool enabled, int32_t text, int32_t state, int32_t execIndex,
                    int32_t execArg)
{
    return Record(index) ? StoreState(index, enabled, text, state, execIndex, execArg) : 0;
}

bool CmdCommandAvailable(int32_t code)
{
    if (!ValidCode(code))
        return false;
    const uint8_t flags = kCommandDefs[code].flags;
    // The memory check is made only for commands that are not exempt from it.
    if (!(flags & kCmdLowMemoryOk) && RefuseIfLowMemory())
        return false;
    return (flags & kCmdWhilePressed) || ArrowGetState() == 0;
}

StatusCode CmdExecute(uint16_t index)
{
    const CmdRecord* record = Record(index);
    if (!record)
        return kStatusOk;
    // Text editing ends before the availability test, so it ends even when the command is then
    // refused. The record's enabled value is not consulted here; a caller that depends on it reads
    // it through CmdRecordState.
    if (!(kCommandDefs[record->code].flags & kCmdKeepsTextEdit) && (gModeFlags & kModeTextEditing))
        MotionEndMode(kModeTextEditing);
    if (!CmdCommandAvailable(record->code) || record->execIndex >= kExecHandlerCount)
        return kStatusOk;
    const CmdExecFn handler = kCmdExecHandlers[record->execIndex];
    return handler ? handler(static_cast<int32_t>(record->execArg)) : kStatusOk;
}

// The dirty mask and the refresh task are left as they are: a pending refresh finds empty chains
// and just clears its bits. A later CmdPoolReserve starts a new pool.
void CmdPoolFree()
{
    MemFree(gPool);
    gPool = nullptr;
    gPoolSize = 0;
    gFreeHead = 0;
    for (uint16_t& head : gBucketHeads)
        head = 0;
}
