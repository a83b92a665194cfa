// The Iterate dialog's model: the command flow, the dialog's commands and
// change callback, picking, the preview and the map table. The model lives for
// one command; every object it names is held as a handle, and the preview rule
// is the only object it makes until OK builds the final one.
#include "core/geometry/iterate_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/base/random.h"
#include "core/base/strings.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/preferences.h"
#include "core/geometry/marks.h"
#include "core/model/handles.h"
#include "core/model/hooks.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/text/layout.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"
#include "core/text/text_platform.h"

// Mark number set on objects that depend on a pre-image. IterPickFilter accepts only objects
// carrying it, and IterateCommand clears it on each way out once it has been set.
static constexpr int32_t kCandidateFlag = 25;
static constexpr int32_t kRoleNoPropagate = 7;
// IterDialogInit returns these alert numbers through the same int as its status codes, and
// IterateCommand passes either straight to ReportAlert, so the two ranges must stay distinct.
static constexpr int32_t kAlertPointsMissing = 144;
static constexpr int32_t kAlertValuesMissing = 145;
static constexpr int32_t kAlertBothMissing = 146;
static constexpr int32_t kAlertConflict = 147;
static constexpr int32_t kHelpIterate = 41;
// This string list serves the prompts and the table cell templates. The selection class is also
// used as an entry number in it, see SetClassPrompt.
static constexpr int32_t kTemplateList = 17;
static constexpr int32_t kPromptDepth = 54;
static constexpr int32_t kPromptImagePoints = 55;
static constexpr int32_t kPromptImageValues = 56;
static constexpr int32_t kPromptNoMemory = 57;
static constexpr int32_t kPromptNoImages = 58;
static constexpr int32_t kPromptFixedDepth = 59;
// Starting depth, and also the cap applied when a second map is added.
static constexpr int32_t kDefaultDepth = 3;
// These limits are compared with sizes that already include the frame allowance of an image cell.
static constexpr int32_t kMaxCellWidth = 75;
static constexpr int32_t kMaxCellAscent = 30;
static constexpr int32_t kMaxCellDescent = 30;
static constexpr int32_t kShownOnly = kFieldShown;
static constexpr int32_t kShownEnabled = kFieldShown | kFieldEnabled;
// With more maps than this, the newest four keep a column each and the older ones share one
// collapsed last column.
static constexpr int32_t kVisibleMaps = 4;

IterDialogModel* IterModelOf(IterDialog* dialog)
{
    // The model pointer travels in a dialog field, so this works only after InitFields has stored
    // it there.
    return static_cast<IterDialogModel*>(dialog->fields[kIterFieldModel].value.pointer);
}

static int32_t ImageLimit()
{
    // At least 1, so the depth field's upper bound never falls below its lower bound of 1.
    return std::max(gPreferences.maxIterations, 1);
}

static SketchObject* Listed(uint32_t handle)
{
    // A handle whose object is no longer listed reads as null, so a deleted object is treated like
    // a blank cell instead of being used.
    SketchObject* o = ObjFromHandle(handle);
    return ObjIsListed(o) ? o : nullptr;
}

SketchObject* IterPreImage(const IterDialogModel* model, int32_t row)
{
    return row >= 0 && row < model->n ? Listed(ListGet(model->preImages, static_cast<uint16_t>(row))) : nullptr;
}

static uint32_t* Cell(const IterDialogModel* model, int32_t map, int32_t row)
{
    // Maps count from 1 and rows from 0, with each map's n cells stored together: for n = 3, map 2
    // row 1 is index (2 - 1) * 3 + 1 = 4. Nothing is range-checked here, so the caller must pass a
    // valid pair. AddMap relies on that to reach cells beyond the current map count.
    return &model->images[static_cast<size_t>(map - 1) * model->n + static_cast<size_t>(row)];
}

SketchObject* IterImageCell(const IterDialogModel* model, int32_t map, int32_t row)
{
    // Out-of-range maps and rows answer null like a blank cell. That matters because
    // IterMapOfColumn gives map 0 for columns without a map.
    if (map < 1 || map > model->mapCount || row < 0 || row >= model->n)
        return nullptr;
    return Listed(*Cell(model, map, row));
}

static bool IsValue(const SketchObject* o)
{
    return KindIsA(o->kind, kKindMeasurement);
}

// ---- The prompt

void IterSetPrompt(IterDialog* dialog, int32_t entry, int32_t number)
{
    // Entry 0 or below leaves the prompt empty. Otherwise the first %i of the template is replaced
    // by the number; the template itself is never used as a printf format.
    IterDialogModel* model = IterModelOf(dialog);
    model->prompt[0] = 0;
    if (entry > 0) {
        const std::string_view text = ListString(kTemplateList, static_cast<uint16_t>(entry));
        const size_t at = text.find("%i");
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
        std::string_view head = text.substr(0, at);
        std::string_view tail = at == std::string_view::npos ? std::string_view() : text.substr(at + 2);
        std::string_view middle = at == std::string_view::npos ? std::string_view() : std::string_view(digits);
        size_t length = 0;
        for (std::string_view part : {head, middle, tail}) {
            // Parts that do not fit are cut, always leaving one byte for the terminator set after
            // the loop.
            const size_t take = std::min(part.size(), sizeof model->prompt - 1 - length);
            if (take > 0)
                std::memcpy(model->prompt + length, part.data(), take);
            length += take;
        }
        model->prompt[length] = 0;
    }
    // The field points into the model's own buffer, so the model must outlive the dialog.
    dialog->fields[kIterFieldPrompt].value.text = model->prompt;
}

static void SetDepthPrompt(IterDialog* dialog)
{
    IterSetPrompt(dialog, kPromptDepth, dialog->fields[kIterFieldDepth].value.whole);
}

static void SetClassPrompt(IterDialog* dialog, bool hasObject)
{
    // The selection class value is itself the number of the prompt entry; without an object, entry
    // 0 clears the prompt.
    IterSetPrompt(dialog, hasObject ? IterModelOf(dialog)->selectionClass : 0, 0);
}

void IterDialogSelectCurrent(const IterDialogModel* model)
{
    // Keeps the sketch selection showing the pre-image whose image is being chosen. If that object
    // is gone, nothing stays selected.
    SelClear();
    if (SketchObject* pre = IterPreImage(model, model->currentRow))
        SelAdd(pre);
}

// ---- The model

uint16_t IterClassifySelection(const IterDialogModel* model)
{
    // A row whose object can no longer be found counts as "other", and an empty list classifies as
    // having no points.
    bool points = false;
    bool others = false;
    for (int32_t row = 0; row < model->n; ++row) {
        const SketchObject* o = IterPreImage(model, row);
        (o && o->objClass == kClassPoint ? points : others) = true;
    }
    return points && others ? kIterPointsAndOthers : points ? kIterOnlyPoints : kIterNoPoints;
}

static uint16_t ClassifyList(ListHandle list, uint16_t count)
{
    // A temporary model holding just the list and count, the only members the classification
    // reads. The list still belongs to the caller.
    IterDialogModel probe{};
    probe.preImages = list;
    probe.n = count;
    return IterClassifySelection(&probe);
}

// The selection's dependents; culprits leave the selection one by one.
static SketchObject* SelectionDependents(ListHandle* list, uint16_t* count, int32_t* culprits, bool* memory)
{
    *memory = false;
    // Each pass collects the selection afresh, because removing a culprit has changed it. The loop
    // ends when the dependents are found, when no culprit is named, or when the selection is
    // empty. Since each retry removes an object, it cannot go on forever. Whatever list the last
    // pass left belongs to the caller, also on failure.
    for (;;) {
        ListFree(list);
        *count = 0;
        if (!SelToList(count, list, 0) || *count == 0)
            return nullptr;
        auto* objects = static_cast<SketchObject**>(MemAlloc(sizeof(SketchObject*) * *count, 0));
        if (!objects) {
            *memory = true;
            return nullptr;
        }
        for (uint16_t i = 0; i < *count; ++i)
            objects[i] = ObjFromHandle(ListGet(*list, i));
        SketchObject* culprit = nullptr;
        SketchObject* chain = IterDependents(std::span(objects, *count), &culprit);
        MemFree(objects);
        if (chain || !culprit)
            return chain;
        // The count lets IterateCommand tell the user that the selection was reduced.
        SelRemove(culprit);
        ++*culprits;
    }
}

static void InitFields(IterDialog* dialog, IterDialogModel* model)
{
    // The entries are positional and must follow the order of the kIterField constants. A depth
    // taken from a parameter gets flags 0, so its field is neither shown nor enabled.
    const ControlField initial[kIterFieldCount] = {
        {.type = 9, .flags = 0, .value = {.pointer = model}, .upper = 0, .lower = 0},
        {.type = 1, .flags = kShownOnly, .value = {.whole = 0}, .upper = 1, .lower = 0},
        {.type = 0, .flags = kShownEnabled, .value = {.whole = 0}, .upper = 1, .lower = 0},
        {.type = 0, .flags = kShownOnly, .value = {.whole = 0}, .upper = 1, .lower = 0},
        {.type = 1, .flags = kShownOnly, .value = {.whole = 1}, .upper = 1, .lower = 0},
        {.type = 0, .flags = kShownOnly, .value = {.whole = 0}, .upper = 1, .lower = 0},
        {.type = 1, .flags = kShownOnly, .value = {.whole = 0}, .upper = 1, .lower = 0},
        {.type = 1, .flags = kShownOnly, .value = {.whole = 0}, .upper = 1, .lower = 0},
        {.type = 5, .flags = model->depthParameter ? 0 : kShownEnabled, .value = {.whole = kDefaultDepth},
         .upper = ImageLimit(), .lower = 1},
        {.type = 4, .flags = kShownOnly, .value = {.text = model->prompt},
         .upper = static_cast<int32_t>(sizeof model->prompt), .lower = 0},
    };
    std::copy(std::begin(initial), std::end(initial), dialog->fields);
}

// Returns kStatusOk, kStatusNoMemory or an alert number. On any failure the lists and arrays have
// already been released, so the caller must not need IterDialogFree. The selection may have
// changed even then, since the depth parameter and culprits are taken out of it.
int32_t IterDialogInit(IterDialog* dialog, IterDialogModel* model, bool depthFromFirstSelected, int32_t* culprits)
{
    *model = {};
    *culprits = 0;
    if (depthFromFirstSelected) {
        uint16_t count = 0;
        ListHandle selected = 0;
        if (SelToList(&count, &selected, 0) && count > 0) {
            // The oldest selected object supplies the depth. It leaves the selection before the
            // pre-images are gathered, or it would become a pre-image itself.
            SketchObject* first = ObjFromHandle(ListGet(selected, 0));
            model->depthParameter = first->handle;
            SelRemove(first);
        }
        ListFree(&selected);
    }
    uint16_t count = 0;
    bool memory = false;
    SketchObject* chain = SelectionDependents(&model->preImages, &count, culprits, &memory);
    if (!chain) {
        // The kind must be worked out before the list is freed. A selection of points alone
        // reports missing points, a mixed one reports both, and one without points, including an
        // empty one, reports missing values.
        const uint16_t kind = ClassifyList(model->preImages, count);
        ListFree(&model->preImages);
        if (memory)
            return kStatusNoMemory;
        return kind == kIterPointsAndOthers ? kAlertBothMissing
                                            : kind == kIterOnlyPoints ? kAlertPointsMissing : kAlertValuesMissing;
    }
    model->n = count;
    // One map exists from the start; its cells are zeroed, which means blank.
    model->mapCount = 1;
    model->currentMap = 1;
    model->images = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * count, kMemZero));
    // Two rows more than there are pre-images: row 0 holds the column widths, row 1 the headings
    // and rows 2 to n + 1 the pre-images. For n = 3 the rows run from 0 to 4. Column 0 likewise
    // holds each row's extents.
    model->cells = static_cast<IterCell*>(
        MemAlloc(sizeof(IterCell) * kIterCellsPerRow * (static_cast<size_t>(count) + 2), kMemZero));
    if (!model->images || !model->cells) {
        IterDialogFree(model);
        return kStatusNoMemory;
    }
    model->selectionClass = IterClassifySelection(model);
    // Kept for the whole dialog so that each rebuild places random points the same way until the
    // user asks for new ones.
    model->previewSeed = RandGetSeed();
    // Two leading columns plus one for the single map, the same sum IterDialogChanged uses later.
    model->columnCount = 3;
    InitFields(dialog, model);
    return kStatusOk;
}

void IterDialogFree(IterDialogModel* model)
{
    // Frees only the model's own storage. A preview rule still in the sketch is not deleted, so
    // IterDeletePreview has to run first when it should go.
    ListFree(&model->preImages);
    MemFree(model->images);
    MemFree(model->cells);
    model->images = nullptr;
    model->cells = nullptr;
}

static int32_t DragRole(const SketchObject* o, int32_t parent)
{
    // The table has separate roles for the first parents only; the parent at index 4 and those
    // after it share the last entry.
    return kConstructionTable[o->row].dragRoles[std::min(parent, 4)];
}

static bool FlaggedThroughParent(const SketchObject* o)
{
    // A flagged parent passes the flag on unless this object's construction gives that parent the
    // no-propagate role. One qualifying parent is enough.
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(o->parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* p = ObjFromHandle(entries[i]);
        if (p && MarkHasFlag(kCandidateFlag, p) && DragRole(o, i) != kRoleNoPropagate)
            return true;
    }
    return false;
}

void IterMarkCandidates(IterDialogModel* model, bool* points, bool* values)
{
    *points = *values = false;
    // The pre-images are the seeds. They are flagged too, so they can be picked as images, but
    // they do not count toward the points and values reported.
    for (int32_t row = 0; row < model->n; ++row)
        if (SketchObject* pre = IterPreImage(model, row))
            MarkSet(kCandidateFlag, pre, false);
    // A single forward pass follows whole chains of dependents only because it counts on parents
    // standing before their children in the sketch's list.
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (MarkHasFlag(kCandidateFlag, o) || !FlaggedThroughParent(o))
            continue;
        // Every dependent is flagged, even a hidden or undefined one, so the flag can reach
        // objects further down the chain. Only shown and defined points then count as available
        // points.
        MarkSet(kCandidateFlag, o, false);
        if (o->objClass == kClassPoint && o->visibility == kVisShown && o->defined)
            *points = true;
        else if (IsValue(o))
            *values = true;
    }
}

void IterClearCandidates()
{
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        if (MarkHasFlag(kCandidateFlag, o))
            MarkClear(gCurrentSketch->marks, kCandidateFlag, o);
}

// ---- The preview

void IterDeletePreview(IterDialogModel* model)
{
    // The handle is looked up again because the rule may already have gone from the sketch.
    if (SketchObject* rule = Listed(model->preview))
        IterDeleteRule(rule);
    model->preview = 0;
    // IterDialogUpdateFields reads this record, so it must not keep describing objects of the
    // deleted rule.
    model->made = {};
}

void IterFillIdentity(IterDialogModel* model)
{
    // Turns blanks into explicit "maps to itself" entries. A cell whose object has disappeared
    // counts as blank and is overwritten as well.
    for (int32_t map = 1; map <= model->mapCount; ++map)
        for (int32_t row = 0; row < model->n; ++row)
            if (!IterImageCell(model, map, row))
                *Cell(model, map, row) = ListGet(model->preImages, static_cast<uint16_t>(row));
}

// The pre-images, then every map that adds something, blanks standing for
// their pre-images; the number of maps accepted.
static int32_t CollectMaps(const IterDialogModel* model, SketchObject** objects)
{
    const int32_t n = model->n;
    // Block 0 of the buffer holds the pre-images and block k the k-th accepted map, so the caller
    // must provide n * (mapCount + 1) slots.
    for (int32_t row = 0; row < n; ++row)
        objects[row] = IterPreImage(model, row);
    int32_t accepted = 0;
    for (int32_t map = 1; map <= model->mapCount; ++map) {
        // The next block is written before it is judged. A rejected map does not advance the
        // count, so the following map overwrites it.
        SketchObject** at = objects + static_cast<size_t>(accepted + 1) * n;
        for (int32_t row = 0; row < n; ++row) {
            SketchObject* image = IterImageCell(model, map, row);
            at[row] = image ? image : objects[row];
        }
        bool repeats = false;
        // Comparison starts with block 0, so a map that changes nothing is dropped like a
        // duplicate. With pre-images A, B and the maps (C, D), (blank, blank), (C, D), the first
        // is accepted, the second equals block 0, the third equals block 1, and the answer is 1.
        for (int32_t earlier = 0; earlier <= accepted && !repeats; ++earlier)
            repeats = std::equal(at, at + n, objects + static_cast<size_t>(earlier) * n);
        accepted += !repeats;
    }
    return accepted;
}

SketchObject* IterBuildPreview(IterDialog* dialog, bool preview)
{
    IterDialogModel* model = IterModelOf(dialog);
    // The old preview goes first on every call, so at most one preview rule exists, and the final
    // build on OK also removes the last preview.
    IterDeletePreview(model);
    const size_t slots = static_cast<size_t>(model->n) * (static_cast<size_t>(model->mapCount) + 1);
    auto* objects = static_cast<SketchObject**>(MemAlloc(sizeof(SketchObject*) * slots, 0));
    if (!objects)
        return nullptr;
    const int32_t maps = CollectMaps(model, objects);
    if (maps == 0) {
        MemFree(objects);
        IterSetPrompt(dialog, kPromptNoImages, 0);
        return nullptr;
    }
    const ControlField* f = dialog->fields;
    // Reseeding before each build keeps random locations from jumping when some other setting
    // changes, and gives the final rule the same sequence as the preview.
    RandSetSeed(model->previewSeed);
    // The span covers the pre-images and accepted maps only; slots of rejected maps stay outside
    // it.
    IterCreateArgs args{.objects = std::span(objects, static_cast<size_t>(model->n) * (maps + 1)),
                        .depthParameter = Listed(model->depthParameter), .preImageCount = model->n,
                        .mapCount = maps, .depth = f[kIterFieldDepth].value.whole,
                        .finalOnly = f[kIterFieldDisplay].value.whole != 0,
                        .nonPointOnly = f[kIterFieldNonPoint].value.whole != 0,
                        .tabulate = f[kIterFieldTabulate].value.whole != 0,
                        .random = f[kIterFieldRandom].value.whole != 0,
                        .preview = preview};
    SketchObject* rule = IterCreate(args, &model->made);
    MemFree(objects);
    if (!rule)
        return nullptr;
    // Only a preview is remembered in the model. The final rule is left out so that no later
    // IterDeletePreview can remove it.
    if (preview)
        model->preview = rule->handle;
    IterRulePropagate(rule, true);
    // Read after propagation, since the rule may hold less depth than was requested. If 10 was
    // asked and 7 reached, the field drops to 7 and the prompt gives the reason. With a depth
    // parameter the field is not the source, so it is left alone.
    const int32_t depth = IterRuleData(rule)->depth;
    if (!model->depthParameter && depth < dialog->fields[kIterFieldDepth].value.whole) {
        dialog->fields[kIterFieldDepth].value.whole = depth;
        IterSetPrompt(dialog, kPromptNoMemory, 0);
        return rule;
    }
    IterSetPrompt(dialog, kPromptDepth, depth);
    return rule;
}

// ---- Commands

static void StepRow(IterDialogModel* model, int32_t step, bool* wrapped)
{
    // The lower bound of 1 avoids a modulo by zero. Adding n before the modulo handles a step back
    // from the first row: with n = 3 and row 0, (-1 + 3) % 3 = 2, and wrapped is set.
    const int32_t n = std::max<int32_t>(model->n, 1);
    const int32_t row = model->currentRow + step;
    *wrapped = row < 0 || row >= n;
    model->currentRow = static_cast<uint16_t>((row + n) % n);
}

static void StepMap(IterDialogModel* model, int32_t step)
{
    const int32_t last = model->mapCount;
    // Stepping cycles through the maps that have their own column. With 6 maps these are 3 to 6,
    // so stepping up from 6 gives 3 and stepping down from 3 gives 6. The clamp first brings a
    // current map from the collapsed column back into that range.
    const int32_t first = last <= kVisibleMaps ? 1 : last - kVisibleMaps + 1;
    int32_t map = std::clamp<int32_t>(model->currentMap, first, last) + step;
    if (map > last)
        map = first;
    if (map < first)
        map = last;
    model->currentMap = static_cast<uint16_t>(map);
}

static bool Enabled(const ControlField& field)
{
    return (field.flags & kFieldEnabled) != 0;
}

void IterDialogCommand(IterDialog* dialog, int32_t command)
{
    IterDialogModel* model = IterModelOf(dialog);
    ControlField* f = dialog->fields;
    // Commands only change fields and the model; the maps and the preview are brought up to date
    // in IterDialogChanged, which clears this mark.
    model->dirty = 1;
    bool wrapped = false;
    switch (command) {
    case kIterCmdAddMap:
    case kIterCmdRemoveMap: {
        ControlField& request = f[command == kIterCmdAddMap ? kIterFieldAddMap : kIterFieldRemoveMap];
        // Only a request is recorded here. IterDialogChanged carries it out and resets it, and a
        // disabled button leaves no request behind.
        if (Enabled(request))
            request.value.whole = 1;
        break;
    }
    case kIterCmdAllImages:
    case kIterCmdNonPointImages:
        if (Enabled(f[kIterFieldNonPoint]))
            f[kIterFieldNonPoint].value.whole = command - kIterCmdAllImages;
        break;
    case kIterCmdTabulate:
        // A toggle that can only switch on while the field is enabled; switching off always works.
        f[kIterFieldTabulate].value.whole = f[kIterFieldTabulate].value.whole == 0 && Enabled(f[kIterFieldTabulate]);
        break;
    case kIterCmdSameLocation:
    case kIterCmdRandomLocations:
        if (!Enabled(f[kIterFieldRandom]))
            break;
        // Choosing random locations while they are already random means "shuffle again", so a new
        // seed is drawn.
        if (command == kIterCmdRandomLocations && f[kIterFieldRandom].value.whole == 1)
            model->previewSeed = RandGetSeed();
        f[kIterFieldRandom].value.whole = command - kIterCmdSameLocation;
        break;
    case kIterCmdMoreIterations:
    case kIterCmdFewerIterations: {
        if (model->depthParameter) {
            IterSetPrompt(dialog, kPromptFixedDepth, 0);
            // The next rebuild would replace this message with the depth prompt, so
            // IterDialogChanged is told to skip it once.
            model->suppressRebuild = 1;
            break;
        }
        ControlField& depth = f[kIterFieldDepth];
        depth.value.whole =
            std::clamp(depth.value.whole + (command == kIterCmdMoreIterations ? 1 : -1), depth.lower, depth.upper);
        break;
    }
    case kIterCmdFullOrbit:
    case kIterCmdFinalOnly:
        f[kIterFieldDisplay].value.whole = command - kIterCmdFullOrbit;
        break;
    case kIterCmdPreviousRow:
        StepRow(model, -1, &wrapped);
        break;
    case kIterCmdNextRow:
        StepRow(model, 1, &wrapped);
        break;
    case kIterCmdNextMap:
        StepMap(model, 1);
        break;
    case kIterCmdPreviousMap:
        StepMap(model, -1);
        break;
    case kIterCmdNextCell:
        // The newest map stands leftmost, so moving on past the last row continues in the column
        // to the right, which is the map with the next lower number. kIterCmdPreviousCell reverses
        // this.
        StepRow(model, 1, &wrapped);
        if (wrapped)
            StepMap(model, -1);
        break;
    case kIterCmdPreviousCell:
        StepRow(model, -1, &wrapped);
        if (wrapped)
            StepMap(model, 1);
        break;
    case kIterCmdClearCell:
        *Cell(model, model->currentMap, model->currentRow) = 0;
        // Table rows are two ahead of pre-image rows, because row 0 stores widths and row 1 the
        // headings.
        IterCellDirty(model, model->currentRow + 2, IterColumnOfMap(model, model->currentMap));
        break;
    default:
        break;
    }
    // Runs after every command, since the current row may have moved.
    IterDialogSelectCurrent(model);
}

static bool AddMap(IterDialog* dialog)
{
    IterDialogModel* model = IterModelOf(dialog);
    uint32_t* images = model->images;
    const size_t cells = static_cast<size_t>(model->n) * (static_cast<size_t>(model->mapCount) + 1);
    // The map count is 16 bits wide, so it may not pass 0xFFFF. Reallocation works on a local copy
    // of the pointer, and on failure the model and its maps stay as they were.
    if (model->mapCount == 0xFFFF || !MemReallocArray(&images, cells, true))
        return false;
    model->images = images;
    SetDepthPrompt(dialog);
    // Must come before the count is raised: it settles the blanks of the existing maps, while the
    // new map has to start blank.
    IterFillIdentity(model);
    ++model->mapCount;
    std::fill(Cell(model, model->mapCount, 0), Cell(model, model->mapCount, 0) + model->n, 0u);
    model->currentMap = model->mapCount;
    model->currentRow = 0;
    // Only the step from one map to two changes these settings. The depth gets the lower tree
    // limit and is cut to the default, so 10 becomes 3 while 2 stays 2; a third map leaves the
    // user's choices alone.
    if (model->mapCount == 2) {
        ControlField* f = dialog->fields;
        if (Enabled(f[kIterFieldNonPoint]))
            f[kIterFieldNonPoint].value.whole = 1;
        f[kIterFieldDepth].upper = kIterTreeDepthLimit;
        f[kIterFieldDepth].value.whole = std::min(f[kIterFieldDepth].value.whole, kDefaultDepth);
    }
    return true;
}

static void RemoveMap(IterDialog* dialog)
{
    IterDialogModel* model = IterModelOf(dialog);
    if (model->mapCount < 2)
        return;
    // The later maps slide down over the removed one, using the old count to find the end, so this
    // precedes the decrement. With n = 2, three maps and map 2 current, cells 4 and 5 move to 2
    // and 3. The array is not shrunk.
    uint32_t* gone = Cell(model, model->currentMap, 0);
    std::copy(gone + model->n, model->images + static_cast<size_t>(model->n) * model->mapCount, gone);
    model->currentRow = 0;
    // Removing the last map makes its predecessor current. Otherwise the same number now names the
    // map that followed the removed one.
    if (model->currentMap == model->mapCount)
        --model->currentMap;
    --model->mapCount;
    // Back to a single map, the depth may again rise to the limit from the preferences.
    if (model->mapCount == 1) {
        dialog->fields[kIterFieldNonPoint].value.whole = 0;
        dialog->fields[kIterFieldDepth].upper = ImageLimit();
    }
    IterSetPrompt(dialog, 0, 0);
}

static void MarkAllCells(IterDialogModel* model)
{
    // The header row and extent column are covered too, which does no harm because their laidOut
    // value is not consulted.
    const size_t count = kIterCellsPerRow * (static_cast<size_t>(model->n) + 2);
    for (size_t i = 0; i < count; ++i)
        model->cells[i].laidOut = 0;
    model->laidOut = 0;
}

void IterDialogChanged(ControlField* fields)
{
    // The callback receives the field array, and the cast back requires that array to stand at the
    // very start of IterDialog.
    auto* dialog = reinterpret_cast<IterDialog*>(fields);
    IterDialogModel* model = IterModelOf(dialog);
    const uint16_t maps = model->mapCount;
    // Pending requests come first, then the table shape, the preview, and last the field states,
    // which depend on what the preview made. Each request is reset before it runs so that it is
    // carried out once.
    if (fields[kIterFieldAddMap].value.whole) {
        fields[kIterFieldAddMap].value.whole = 0;
        AddMap(dialog);
    }
    if (fields[kIterFieldRemoveMap].value.whole) {
        fields[kIterFieldRemoveMap].value.whole = 0;
        RemoveMap(dialog);
    }
    if (model->mapCount != maps) {
        // Adding or removing a map shifts the others to different columns, so every cell
        // measurement is out of date, not just those of one map.
        model->columnCount = std::min(model->mapCount + 2, kIterMaxColumns);
        MarkAllCells(model);
    }
    // The mark works for one change only; the next change rebuilds as usual.
    if (model->suppressRebuild)
        model->suppressRebuild = 0;
    else
        IterBuildPreview(dialog, true);
    IterDialogUpdateFields(dialog);
    model->dirty = 0;
}

static bool SetFlags(ControlField* field, int32_t flags)
{
    const bool changed = field->flags != flags;
    field->flags = flags;
    return changed;
}

static int32_t EnabledIf(bool enabled)
{
    return enabled ? kShownEnabled : kShownOnly;
}

// The last map has an image that is not its pre-image.
static bool LastMapMoves(const IterDialogModel* model)
{
    // Gates the Add Map button, so a new map can be started only after the last one has a real
    // image. Blanks and identity images do not count.
    for (int32_t row = 0; row < model->n; ++row) {
        const SketchObject* image = IterImageCell(model, model->mapCount, row);
        if (image && image != IterPreImage(model, row))
            return true;
    }
    return false;
}

bool IterDialogUpdateFields(IterDialog* dialog)
{
    IterDialogModel* model = IterModelOf(dialog);
    ControlField* f = dialog->fields;
    const SketchObject* rule = Listed(model->preview);
    // Remembered before the flags change, so the depth prompt appears only when a preview becomes
    // available and does not replace other messages at each update.
    const bool wasEnabled = Enabled(f[kIterFieldConfirm]);
    bool changed = SetFlags(&f[kIterFieldConfirm], EnabledIf(rule != nullptr));
    if (rule && !wasEnabled)
        IterSetPrompt(dialog, kPromptDepth, IterRuleData(rule)->depth);
    // The |= form calls SetFlags every time; a short-circuiting || would skip the remaining fields
    // after the first change.
    changed |= SetFlags(&f[kIterFieldAddMap], EnabledIf(LastMapMoves(model)));
    changed |= SetFlags(&f[kIterFieldRemoveMap], EnabledIf(model->mapCount >= 2));
    changed |= SetFlags(&f[kIterFieldRandom], EnabledIf(rule && IterRuleData(rule)->randomTableSize > 0));
    // Leaving out point images is a real choice only when the preview made both points and other
    // objects.
    changed |= SetFlags(&f[kIterFieldNonPoint], EnabledIf(model->made.points && model->made.others));
    changed |= SetFlags(&f[kIterFieldTabulate], EnabledIf(model->made.table));
    changed |= SetFlags(&f[kIterFieldDepth], model->depthParameter ? 0 : kShownEnabled);
    return changed;
}

// ---- Picking

static IterDialogModel* ModelOfUser(void* user)
{
    return IterModelOf(static_cast<IterDialog*>(user));
}

int32_t IterPickFilter(void* user, SketchObject* object)
{
    const IterDialogModel* model = ModelOfUser(user);
    const SketchObject* pre = IterPreImage(model, model->currentRow);
    // Besides needing the candidate mark, an image must match its pre-image: a point for a point,
    // and a measurement for any other pre-image.
    if (!model->pickingEnabled || !object || !pre || !MarkHasFlag(kCandidateFlag, object))
        return 0;
    return pre->objClass == kClassPoint ? object->objClass == kClassPoint : IsValue(object);
}

PickAfterFn IterPickAssign(void* user, SketchObject* object)
{
    auto* dialog = static_cast<IterDialog*>(user);
    IterDialogModel* model = IterModelOf(dialog);
    const int32_t column = IterColumnOfMap(model, model->currentMap);
    // An object may stand for only one pre-image within a map, so picking it again moves it. If
    // row 0 holds P and P is picked for row 2, row 0 becomes blank and row 2 holds P. Other maps
    // are not touched.
    for (int32_t row = 0; row < model->n; ++row) {
        uint32_t* cell = Cell(model, model->currentMap, row);
        const bool current = row == model->currentRow;
        if (!current && *cell != object->handle)
            continue;
        *cell = current ? object->handle : 0;
        IterCellDirty(model, row + 2, column);
    }
    // The preview is rebuilt here directly, before the step to the next cell. The returned
    // function then refreshes the field states.
    IterBuildPreview(dialog, true);
    IterDialogCommand(dialog, kIterCmdNextCell);
    return IterFieldsChanged;
}

PickAfterFn IterPickMissPrompt(void* user, SketchObject* object)
{
    auto* dialog = static_cast<IterDialog*>(user);
    const IterDialogModel* model = IterModelOf(dialog);
    const SketchObject* pre = IterPreImage(model, model->currentRow);
    // An object of the right sort that was still refused gets a specific explanation. Any other
    // object gets the general prompt for the selection, and a click on nothing clears the prompt.
    if (object && pre && object->objClass == kClassPoint && pre->objClass == kClassPoint)
        IterSetPrompt(dialog, kPromptImagePoints, 0);
    else if (object && pre && IsValue(object) && IsValue(pre))
        IterSetPrompt(dialog, kPromptImageValues, 0);
    else
        SetClassPrompt(dialog, object != nullptr);
    return IterFieldsChanged;
}

int32_t IterFieldsChanged(void* user)
{
    IterDialogUpdateFields(static_cast<IterDialog*>(user));
    return 1;
}

// ---- The command

static int32_t MissingAlert(uint16_t selectionClass, bool points, bool values)
{
    // Only the kinds present among the pre-images are required. For a mixed selection with
    // candidate points but no values, the answer is kAlertValuesMissing; for points alone the same
    // situation is kStatusOk.
    const bool needPoints = selectionClass != kIterNoPoints;
    const bool needValues = selectionClass != kIterOnlyPoints;
    const bool noPoints = needPoints && !points;
    const bool noValues = needValues && !values;
    if (noPoints && noValues)
        return kAlertBothMissing;
    return noPoints ? kAlertPointsMissing : noValues ? kAlertValuesMissing : kStatusOk;
}

static void SelectMade(SketchObject* rule)
{
    SelClear();
    uint16_t count = 0;
    ListEntriesAndCount(rule->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        // Data tables among the rule's children are left out of the new selection, as are hidden
        // and undefined objects.
        SketchObject* child = ObjFromHandle(ListGet(rule->children, i));
        if (child && child->defined && child->visibility == kVisShown && child->objClass != kClassDataTable)
            SelAdd(child);
    }
}

static void SelectPreImages(const IterDialogModel* model)
{
    // Used on cancel to bring back the pre-images, since the dialog had only the current one
    // selected. Hidden or undefined ones stay unselected.
    SelClear();
    for (int32_t row = 0; row < model->n; ++row) {
        SketchObject* pre = IterPreImage(model, row);
        if (pre && pre->defined && pre->visibility == kVisShown)
            SelAdd(pre);
    }
}

int32_t IterateCommand(bool depthFromFirstSelected)
{
    // Dialog and model live on this stack frame. The pick callbacks and fields hold pointers to
    // them, so picking must end before the function returns.
    IterDialog dialog{};
    IterDialogModel model{};
    int32_t culprits = 0;
    int32_t status = IterDialogInit(&dialog, &model, depthFromFirstSelected, &culprits);
    if (status != kStatusOk) {
        ReportAlert(status, 0);
        return status;
    }
    // Reported only after set-up succeeded, since the remaining objects can still be iterated
    // without the culprits.
    if (culprits)
        ReportAlert(kAlertConflict, 0);
    SetClassPrompt(&dialog, true);
    bool points = false;
    bool values = false;
    IterMarkCandidates(&model, &points, &values);
    status = MissingAlert(model.selectionClass, points, values);
    // Set-up succeeded but no suitable images exist, so both the marks and the model must be
    // released here before leaving.
    if (status != kStatusOk) {
        IterClearCandidates();
        IterDialogFree(&model);
        ReportAlert(status, 0);
        return status;
    }
    kCoreHooks.beginPick(&dialog, IterPickFilter, IterPickAssign, IterPickMissPrompt);
    // Picks are refused until this is set and again as soon as the dialog has closed, because
    // IterPickFilter checks it first.
    model.pickingEnabled = 1;
    const bool ok = RunSketchDialog(kIterDialogKind, dialog.fields, IterDialogChanged, kHelpIterate, 0);
    model.pickingEnabled = 0;
    kCoreHooks.cancelPick();
    IterClearCandidates();
    if (ok) {
        // Building with preview false deletes the preview and makes the lasting rule. If that
        // fails, the selection is left empty.
        SketchObject* rule = IterBuildPreview(&dialog, false);
        SelClear();
        if (rule)
            SelectMade(rule);
    } else {
        IterDeletePreview(&model);
        SelectPreImages(&model);
    }
    // Last, because both branches still read the pre-images and images. Cancelling also returns
    // kStatusOk.
    IterDialogFree(&model);
    return kStatusOk;
}

// ---- The map table

int32_t IterColumnOfMap(const IterDialogModel* model, int32_t map)
{
    // The newest map is always in column 3: with two maps, map 2 is in column 3 and map 1 in
    // column 4. Beyond four maps, the older ones all answer the collapsed last column.
    const int32_t column = model->mapCount - map + 3;
    return model->mapCount > kVisibleMaps && column >= kIterMaxColumns ? kIterMaxColumns : column;
}

static bool IsCollapsed(const IterDialogModel* model, int32_t column)
{
    return model->mapCount > kVisibleMaps && column == kIterMaxColumns;
}

int32_t IterMapOfColumn(const IterDialogModel* model, int32_t column)
{
    // The inverse of IterColumnOfMap, with 0 for the two leading columns, the collapsed column and
    // anything outside the table. With two maps, column 4 gives 2 - 4 + 3 = 1.
    if (column < 3 || column > model->columnCount || IsCollapsed(model, column))
        return 0;
    return model->mapCount - column + 3;
}

bool IterCellIsImage(const IterDialogModel* model, int32_t row, int32_t column)
{
    return row >= 2 && row <= model->n + 1 && IterMapOfColumn(model, column) > 0;
}

static IterCell* CellAt(IterDialogModel* model, int32_t row, int32_t column)
{
    return &model->cells[static_cast<size_t>(row) * kIterCellsPerRow + static_cast<size_t>(column)];
}

void IterCellDirty(IterDialogModel* model, int32_t row, int32_t column)
{
    // Row 0 and column 0 hold sums and not cells, so they are refused here. Clearing the model's
    // own mark also stops drawing and hit testing until the table is measured again.
    if (row < 1 || row > model->n + 1 || column < 1 || column > kIterMaxColumns)
        return;
    CellAt(model, row, column)->laidOut = 0;
    model->laidOut = 0;
}

static int32_t NumberPlaceholder(LayoutNode** out, const char*, int32_t, LayoutNode* parent, LayoutContext* context)
{
    char digits[16];
    // Supplies the number wherever a cell template has a placeholder; FromTemplate passes its
    // address through the context.
    const int length = std::snprintf(digits, sizeof digits, "%i", *static_cast<const int32_t*>(context->user));
    *out = LayNodeNew(kLayText, parent, 0);
    if (!*out || !LayTextSetChars(*out, digits, length))
        return kLayParseNoMemory;
    return kLayParseOk;
}

static LayoutNode* FromTemplate(int32_t entry, int32_t number)
{
    const std::string_view text = ListString(kTemplateList, static_cast<uint16_t>(entry));
    LayoutContext context{.fontMap = nullptr, .placeholder = NumberPlaceholder, .user = &number};
    LayoutNode* root = nullptr;
    // A template parsed with a mere warning is still used; anything worse gives null.
    return LayParseTemplateN(&root, text.data(), text.size(), &context) <= kLayParseWarning ? root : nullptr;
}

// Builds a new tree on each call, which the caller must free. Null is possible and leaves the cell
// empty.
LayoutNode* IterCellLayout(const IterDialogModel* model, int32_t row, int32_t column)
{
    const int32_t map = IterMapOfColumn(model, column);
    if (row == 1) {
        if (column == 1)
            return FromTemplate(42, 0);
        if (column == 2)
            return FromTemplate(43, 0);
        if (IsCollapsed(model, column))
            return model->mapCount == kVisibleMaps + 1 ? FromTemplate(44, 0) : FromTemplate(45, model->mapCount - 4);
        return model->mapCount == 1 ? FromTemplate(46, 0) : FromTemplate(47, map);
    }
    if (column == 2)
        return FromTemplate(48, 0);
    if (IsCollapsed(model, column))
        return FromTemplate(49, 0);
    // Table row 2 is pre-image row 0. A blank cell, or one whose object is gone, gets the
    // placeholder template.
    SketchObject* o = column == 1 ? IterPreImage(model, row - 2) : IterImageCell(model, map, row - 2);
    return o ? LayBuildObjectLabel(o, nullptr, 0, 0) : FromTemplate(50, 0);
}

static LayDrawContext CellContext(GraphicsPort* port, int32_t font, int32_t size)
{
    LayDrawContext ctx{.port = port, .style = {}, .x = 0, .y = 0};
    ctx.style.font = static_cast<int16_t>(font);
    ctx.style.size = static_cast<int16_t>(size);
    return ctx;
}

// Measured at the normal size, then the small one; clipped when neither fits.
static void IterMeasureCell(IterDialogModel* model, GraphicsPort* port, int32_t row, int32_t column)
{
    // The cell is marked as laid out before anything can fail, so a cell without a layout keeps
    // zero size and is not tried again at each measurement.
    IterCell* cell = CellAt(model, row, column);
    *cell = {.laidOut = 1, .ascent = 0, .descent = 0, .width = 0, .mode = 0};
    LayoutNode* node = IterCellLayout(model, row, column);
    if (!node)
        return;
    const bool frame = IterCellIsImage(model, row, column);
    // Mode 0 is the normal size, 1 the small one and 2 clipped. A failed first pass sets 2, but
    // the second pass overwrites it with 1, so 2 remains only when both sizes are too large.
    for (int32_t mode = 0; mode < 2; ++mode) {
        LayDrawContext ctx = CellContext(port, model->font, mode == 0 ? model->normalSize : model->smallSize);
        // The second pass lays out the same tree at another size, so results kept from the first
        // must be discarded.
        LayMarkSubtreeDirty(node);
        LayNodeLayout(node, &ctx);
        // The frame takes 5 across and 5 down: 3 before the content and 2 after it. IterTableDraw
        // uses the same 3 as its left inset.
        cell->width = node->width + (frame ? 5 : 0);
        cell->ascent = node->ascent + (frame ? 3 : 0);
        cell->descent = node->descent + (frame ? 2 : 0);
        cell->mode = mode;
        if (cell->width <= kMaxCellWidth && cell->ascent <= kMaxCellAscent && cell->descent <= kMaxCellDescent)
            break;
        cell->mode = 2;
    }
    if (cell->mode == 2) {
        cell->width = std::min(cell->width, kMaxCellWidth);
        cell->ascent = std::min(cell->ascent, kMaxCellAscent);
        cell->descent = std::min(cell->descent, kMaxCellDescent);
    }
    LayNodeFree(node);
}

static void SumExtents(IterDialogModel* model)
{
    const int32_t rows = model->n + 1;
    // The widths are built up as maxima, so values from an earlier and wider table must be reset
    // first.
    for (int32_t column = 1; column <= model->columnCount; ++column)
        CellAt(model, 0, column)->width = 0;
    model->totalHeight = 0;
    for (int32_t row = 1; row <= rows; ++row) {
        IterCell* extent = CellAt(model, row, 0);
        extent->ascent = extent->descent = 0;
        for (int32_t column = 1; column <= model->columnCount; ++column) {
            const IterCell* cell = CellAt(model, row, column);
            // Ascent and descent are maximised separately so all cells of a row share a baseline.
            // Cells of 10 + 3 and 4 + 8 make a row 10 + 8 = 18 high, more than either alone.
            extent->ascent = std::max(extent->ascent, cell->ascent);
            extent->descent = std::max(extent->descent, cell->descent);
            IterCell* width = CellAt(model, 0, column);
            width->width = std::max(width->width, cell->width);
        }
        model->totalHeight += extent->ascent + extent->descent + (row > 1 ? kIterRowGap : 0);
    }
    model->totalWidth = 0;
    for (int32_t column = 1; column <= model->columnCount; ++column)
        model->totalWidth += CellAt(model, 0, column)->width + (column > 1 ? kIterColumnGap : 0);
}

void IterTableMeasure(IterDialogModel* model, GraphicsPort* port, int32_t font, int32_t normalSize,
                      int32_t smallSize, int32_t* width, int32_t* height)
{
    // A new font or size invalidates every cell; otherwise only cells marked dirty are measured
    // again. The sums are always recomputed, and IterTableDraw and IterTableHitTest do nothing
    // until this has run.
    if (font != model->font || normalSize != model->normalSize || smallSize != model->smallSize) {
        model->font = font;
        model->normalSize = normalSize;
        model->smallSize = smallSize;
        MarkAllCells(model);
    }
    for (int32_t row = 1; row <= model->n + 1; ++row)
        for (int32_t column = 1; column <= model->columnCount; ++column)
            if (!CellAt(model, row, column)->laidOut)
                IterMeasureCell(model, port, row, column);
    SumExtents(model);
    model->laidOut = 1;
    *width = model->totalWidth;
    *height = model->totalHeight;
}

// Calls visit with every cell's rectangle, column by column; stops at true.
template <typename Visit>
static bool ForEachCell(IterDialogModel* model, int32_t left, int32_t top, Visit visit)
{
    // Positions come from the widths and extents stored by SumExtents. Drawing and hit testing
    // share this walk, so a click lands on the cell that was drawn there.
    int32_t x = left;
    for (int32_t column = 1; column <= model->columnCount; ++column) {
        const int32_t w = CellAt(model, 0, column)->width;
        int32_t y = top;
        for (int32_t row = 1; row <= model->n + 1; ++row) {
            const IterCell* extent = CellAt(model, row, 0);
            const int32_t h = extent->ascent + extent->descent;
            const IntRect rect = {.left = static_cast<int16_t>(x), .top = static_cast<int16_t>(y),
                                  .right = static_cast<int16_t>(x + w), .bottom = static_cast<int16_t>(y + h)};
            if (visit(row, column, rect, extent->ascent))
                return true;
            y += h + kIterRowGap;
        }
        x += w + kIterColumnGap;
    }
    return false;
}

static bool IsCurrent(const IterDialogModel* model, int32_t row, int32_t column)
{
    // The image test comes first because the headings and leading columns have no pre-image row or
    // map to compare.
    return IterCellIsImage(model, row, column) && row - 2 == model->currentRow &&
           IterMapOfColumn(model, column) == model->currentMap;
}

void IterTableDraw(IterDialogModel* model, GraphicsPort* port, int32_t left, int32_t top)
{
    if (!model->laidOut)
        return;
    ForEachCell(model, left, top, [&](int32_t row, int32_t column, const IntRect& rect, int32_t ascent) {
        const IterCell* cell = CellAt(model, row, column);
        const bool image = IterCellIsImage(model, row, column);
        DrawIterationMapItem(port, rect, image, cell->mode == 2, IsCurrent(model, row, column));
        if (LayoutNode* node = IterCellLayout(model, row, column)) {
            // A clipped cell, mode 2, is drawn at the small size too, matching the last size at
            // which it was measured.
            LayDrawContext ctx = CellContext(port, model->font, cell->mode == 0 ? model->normalSize : model->smallSize);
            LayNodeLayout(node, &ctx);
            const int32_t columnWidth = rect.right - rect.left;
            // Centres the cell in its column, then steps past the frame. In a column 60 wide, an
            // image cell 40 wide starts (60 - 40) / 2 + 3 = 13 from the left edge.
            ctx.x = static_cast<int16_t>(rect.left + (columnWidth - cell->width) / 2 + (image ? 3 : 0));
            ctx.y = static_cast<int16_t>(rect.top + ascent);
            LayNodeDraw(node, &ctx);
            LayNodeFree(node);
        }
        EmptyDrawHook();
        return false;
    });
}

int32_t IterTableHitTest(IterDialogModel* model, IntPoint point, bool makeCurrent, int32_t left, int32_t top)
{
    if (!model->laidOut)
        return 0;
    int32_t answer = 0;
    ForEachCell(model, left, top, [&](int32_t row, int32_t column, const IntRect& rect, int32_t) {
        // All four edges count as inside. Only image cells respond; headings, pre-images and the
        // collapsed column let the search go on and end with 0.
        if (point.x < rect.left || point.x > rect.right || point.y < rect.top || point.y > rect.bottom ||
            !IterCellIsImage(model, row, column))
            return false;
        answer = 1;
        // Without makeCurrent this is a plain query that changes nothing.
        if (!makeCurrent)
            return true;
        if (IsCurrent(model, row, column)) {
            // With makeCurrent the answer means "the current cell changed", so a click on the cell
            // already current gives 0.
            answer = 0;
            return true;
        }
        // Row, map and selection are updated together so that the next pick goes to the cell just
        // clicked. The maps are unchanged, so no rebuild happens here.
        model->currentRow = static_cast<uint16_t>(row - 2);
        model->currentMap = static_cast<uint16_t>(IterMapOfColumn(model, column));
        model->dirty = 1;
        IterDialogSelectCurrent(model);
        return true;
    });
    return answer;
}
