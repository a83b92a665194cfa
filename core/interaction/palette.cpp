/*
 * Keeps the one installed palette layout, a flat array in which groups nest by position, together
 * with the selection, which lives in the header item. A layout comes in through PaletteSetLayout,
 * whose validation fills in the availability that the walking helpers then rely on. Queries and
 * selections turn a (group, member) pair into an array index, where index 0, the header, doubles
 * as the answer for no item. Selecting an item also sets the current tool, and a new layout starts
 * from its default item.
 */
#include "core/interaction/palette.h"

#include <cstring>
#include <iterator>

#include "core/base/memory.h"
#include "core/interaction/command_host.h"
#include "core/interaction/current_tool.h"
#include "core/model/sketch.h"

namespace {

// A group of one is malformed as well, so a lone tool has to stand directly in its parent.
constexpr uint16_t kMinMembers = 2;
constexpr uint16_t kMaxMembers = 100;
// Deeper nesting than this is no layout of ours.
constexpr int32_t kMaxDepth = 8;

constexpr PaletteItem kDefaultLayout[kPaletteDefaultItems] = {
    {kPaletteHeader, 3, kPaletteNone, kPaletteNone},
    {kPaletteGroup, 6, 0, 1},  // the toolbox
    {kPaletteGroup, 3, 0, 1},  // the arrows
    {kPaletteTool, kToolTranslate, 0, 0},
    {kPaletteTool, kToolRotate, 0, 0},
    {kPaletteTool, kToolDilate, 0, 0},
    {kPaletteTool, kToolPoint, 0, 0},
    {kPaletteTool, kToolCompass, 0, 0},
    {kPaletteGroup, 3, 0, 1},  // the straightedges
    {kPaletteTool, kToolSegment, 0, 0},
    {kPaletteTool, kToolRay, 0, 0},
    {kPaletteTool, kToolLine, 0, 0},
    {kPaletteTool, kToolText, 0, 0},
    {kPaletteTool, kToolCustomButton, 0, 0},
};
static_assert(std::size(kDefaultLayout) * sizeof(PaletteItem) == 112);
// The header names its default item by index, so adding or moving items ahead of the translate
// tool means changing the header's value too.
static_assert(kDefaultLayout[kDefaultLayout[0].value].value == kToolTranslate);

// Held from a successful PaletteSetLayout until the next one hands it back. gCount is 0 whenever
// this is null, so helpers that check an index against gCount need no null test.
PaletteItem* gLayout = nullptr;
uint16_t gCount = 0;

struct Validation {
    uint16_t count;
    bool someUnavailable;
};

// Validates the group at *at and moves *at past it and its members; 35 when
// it does not fit.
StatusCode ValidateGroup(Validation* v, PaletteItem* items, uint16_t* at, int32_t depth)
{
    // The top group has depth 0, so eight levels of groups below it pass and a ninth is malformed,
    // which also bounds the recursion in Skip. The caller has already checked that *at lies within
    // the count.
    PaletteItem& group = items[*at];
    if (depth > kMaxDepth || group.value < kMinMembers || group.value > kMaxMembers)
        return kStatusMalformed;
    ++*at;
    uint16_t available = 0;
    for (uint16_t m = 0; m < group.value; ++m) {
        if (*at >= v->count)
            return kStatusMalformed;
        PaletteItem& item = items[*at];
        bool usable = false;
        if (item.kind == kPaletteTool) {
            usable = PaletteToolIdValid(item.value);
            // Whatever the incoming layout held here is overwritten, even if a later item makes
            // the whole layout malformed.
            item.available = usable ? item.value : 0;
            ++*at;
        } else if (item.kind == kPaletteCustomSlot) {
            usable = PaletteToolIdValid(kToolCustom) && PaletteCustomSlotValid(item.value);
            item.available = usable ? item.value : 0;
            ++*at;
        } else if (item.kind == kPaletteGroup) {
            if (const StatusCode status = ValidateGroup(v, items, at, depth + 1))
                return status;
            // The call above has just counted the inner group's members, so a group with none
            // available is itself unavailable to its parent.
            usable = item.available > 0;
        } else {
            return kStatusMalformed;
        }
        available = static_cast<uint16_t>(available + usable);
        v->someUnavailable |= !usable;
    }
    group.available = available;
    // shown counts available members only, so it is checked against the new count: with two of
    // three members available, a shown of 3 becomes 1. An empty group gets 1 too, and MemberAt
    // then finds nothing.
    if (group.shown == 0 || group.shown > available)
        group.shown = 1;
    return kStatusOk;
}

bool Available(const PaletteItem& item)
{
    return item.available != 0;
}

// The index after the item and, for a group, all its members; count when the
// layout ends first.
uint16_t Skip(uint16_t at)
{
    if (at >= gCount)
        return gCount;
    if (gLayout[at].kind != kPaletteGroup)
        return static_cast<uint16_t>(at + 1);
    // value counts direct members, so each is skipped with everything below it: in the default
    // layout Skip(2) passes items 3 to 5 and returns 6.
    uint16_t next = static_cast<uint16_t>(at + 1);
    for (uint16_t m = 0; m < gLayout[at].value && next < gCount; ++m)
        next = Skip(next);
    return next;
}

// The index of the group's m-th available member, or 0 for none.
uint16_t MemberAt(uint16_t group, int32_t m)
{
    if (group >= gCount || gLayout[group].kind != kPaletteGroup || m < 1)
        return 0;
    uint16_t at = static_cast<uint16_t>(group + 1);
    for (uint16_t i = 0; i < gLayout[group].value && at < gCount; ++i) {
        // m drops only on available members, while the loop steps over every direct one. In the
        // default layout MemberAt(1, 3) counts the arrows at 2 and the point tool at 6, then
        // returns 7, the compass.
        if (Available(gLayout[at]) && --m == 0)
            return at;
        at = Skip(at);
    }
    return 0;
}

// The item index of group g: 1 for the top level, else its top-level member.
uint16_t GroupAt(int32_t g)
{
    if (g == 0)
        return gCount > 1 ? 1 : 0;
    const uint16_t at = MemberAt(1, g);
    return at && gLayout[at].kind == kPaletteGroup ? at : 0;
}

// In the default layout (4, 2) is the ray: the fourth top-level member is the group at 8, whose
// second member is at 10.
uint16_t ItemAt(int32_t g, int32_t m)
{
    const uint16_t group = GroupAt(g);
    return group ? MemberAt(group, m) : 0;
}

int32_t ItemToolKind(uint16_t at, int32_t* slot)
{
    const PaletteItem& item = gLayout[at];
    if (item.kind == kPaletteCustomSlot) {
        if (slot)
            *slot = item.value;
        return kToolCustom;
    }
    if (item.kind == kPaletteGroup) {
        // A group answers for the member it shows, through nested groups too, and gives 0 when it
        // has none. slot is written only if this ends at a custom slot; otherwise it keeps the
        // caller's value.
        const uint16_t shown = MemberAt(at, item.shown);
        return shown ? ItemToolKind(shown, slot) : 0;
    }
    return item.value;
}

// The header's fields are unsigned 16-bit, so no selection compares equal only to kPaletteNone,
// 65535, and not to -1.
bool IsSelected(int32_t g, int32_t m)
{
    return gLayout && gLayout[0].available == g && gLayout[0].shown == m;
}

void SetSelection(uint16_t g, uint16_t m)
{
    gLayout[0].available = g;
    gLayout[0].shown = m;
}

// Whether the item answers the walk: it is the target, or, with firstTool and
// no tool noted yet, a tool.
bool Notes(uint16_t at, uint16_t target, bool firstTool, bool haveTool)
{
    return at == target || (firstTool && !haveTool && gLayout[at].kind != kPaletteGroup);
}

// The (group, member) of item index target, walking the available items in
// order; with firstTool, the first available tool on the way when target is
// not met. False when neither is found.
bool FindItem(uint16_t target, bool firstTool, int32_t* group, int32_t* member)
{
    bool haveTool = false;
    for (int32_t m = 1; const uint16_t at = MemberAt(1, m); ++m) {
        if (Notes(at, target, firstTool, haveTool)) {
            *group = 0;
            *member = m;
            // A noted tool is provisional, and meeting the target later overwrites it. With the
            // default layout and target 6, (1, 1) is noted first and then replaced by (0, 2).
            haveTool = true;
            if (at == target)
                return true;
        }
        if (gLayout[at].kind != kPaletteGroup)
            continue;
        for (int32_t k = 1; const uint16_t inner = MemberAt(at, k); ++k)
            if (Notes(inner, target, firstTool, haveTool)) {
                *group = m;
                *member = k;
                haveTool = true;
                if (inner == target)
                    return true;
            }
    }
    return haveTool;
}

}  // namespace

int32_t PaletteLayoutSize()
{
    return static_cast<int32_t>(sizeof kDefaultLayout);
}

PaletteItem* PaletteCopyDefaultLayout()
{
    auto* copy = static_cast<PaletteItem*>(MemAlloc(sizeof kDefaultLayout, 0));
    if (copy)
        std::memcpy(copy, kDefaultLayout, sizeof kDefaultLayout);
    return copy;
}

StatusCode PaletteSetLayout(PaletteItem* layout, uint16_t count, PaletteItem** old)
{
    *old = nullptr;
    StatusCode status = kStatusOk;
    if (layout) {
        // The header's default index is not checked: if it leads to no available item, FindItem
        // falls back to the first tool. After a failed return the layout still belongs to the
        // caller and the installed one is unchanged.
        if (count < 2 || layout[0].kind != kPaletteHeader || layout[1].kind != kPaletteGroup)
            return kStatusMalformed;
        Validation v = {count, false};
        uint16_t at = 1;
        if (const StatusCode bad = ValidateGroup(&v, layout, &at, 0))
            return bad;
        if (layout[1].available == 0)
            return kPaletteNothingAvailable;
        status = v.someUnavailable ? kPaletteSomeUnavailable : kStatusOk;
    }
    ToolSetKind(kToolTranslate);
    *old = gLayout;
    gLayout = layout;
    gCount = layout ? count : 0;
    if (gLayout) {
        // The incoming header may carry a selection, which could make PaletteSelectItem return
        // early as if its work were done, so it is cleared before the default item is selected.
        SetSelection(kPaletteNone, kPaletteNone);
        PaletteSyncSelection();
    }
    return status;
}

bool PaletteToolIdValid(int32_t kind)
{
    return kind >= kToolTranslate && kind <= kToolCustomButton && kind != kToolProperties;
}

bool PaletteCustomSlotValid(int32_t)
{
    return false;
}

int32_t PaletteGroupSize(int32_t i)
{
    // Without a layout gCount is 0 and both lookups give 0, so gLayout is not read.
    const uint16_t at = i == 0 ? GroupAt(0) : ItemAt(0, i);
    return at && gLayout[at].kind == kPaletteGroup ? gLayout[at].available : 0;
}

bool PaletteQueryItem(int32_t group, int32_t member, int32_t* kind, bool* current, bool* isGroup, int32_t* slot)
{
    const uint16_t at = gLayout ? ItemAt(group, member) : 0;
    if (!at)
        return false;
    *kind = ItemToolKind(at, slot);
    *current = IsSelected(group, member) || (group == 0 && gLayout[0].available == member);
    *isGroup = group != 0 || (gLayout[at].kind == kPaletteGroup && gLayout[at].available > 1);
    return true;
}

int32_t PaletteSelectItem(int32_t group, int32_t member, bool reset)
{
    if (!gLayout)
        return 0;
    const bool none = group == kPaletteNone || member == kPaletteNone;
    const uint16_t at = none ? 0 : ItemAt(group, member);
    // Nothing is left to do only when the selection and the current tool agree. If the tool was
    // changed elsewhere, gToolKind differs and the same item is selected again. No selection goes
    // with the translate tool.
    if (IsSelected(group, member) && (none ? kToolTranslate : at ? ItemToolKind(at, nullptr) : 0) == gToolKind)
        return 0;
    if (none || !at) {
        SetSelection(kPaletteNone, kPaletteNone);
        ToolSetKind(kToolTranslate);
        return 0;
    }
    // A top-level group selects the member it shows; a group inside a group
    // has no number of its own to be selected by.
    if (gLayout[at].kind == kPaletteGroup)
        return group == 0 ? PaletteSelect(member, gLayout[at].shown) : 0;
    // The fallback in PaletteSyncSelection passes reset as true, so if the default item is refused
    // as well, the result is no selection rather than endless recursion.
    if (gLayout[at].kind == kPaletteTool && !ToolSetKind(gLayout[at].value)) {
        if (reset)
            SetSelection(kPaletteNone, kPaletteNone);
        else
            PaletteSyncSelection();
        return 0;
    }
    SetSelection(static_cast<uint16_t>(group), static_cast<uint16_t>(member));
    // The group remembers its member, and the top group remembers which member holds the
    // selection. Selecting (4, 2) in the default layout sets the straightedges' shown to 2, so
    // choosing (0, 4) later brings back the ray.
    gLayout[GroupAt(group)].shown = static_cast<uint16_t>(member);
    if (group != 0)
        gLayout[1].shown = static_cast<uint16_t>(group);
    return HostSyncToolboxTool();
}

int32_t PaletteSelect(int32_t group, int32_t member)
{
    SketchScope front(gFrontSketch);
    return PaletteSelectItem(group, member, false);
}

void PaletteSyncSelection()
{
    if (!gLayout)
        return;
    int32_t group = kPaletteNone;
    int32_t member = kPaletteNone;
    // Both numbers stay kPaletteNone when no tool is found, and the call below then clears the
    // selection.
    FindItem(gLayout[0].value, true, &group, &member);
    PaletteSelectItem(group, member, true);
}

void PaletteGetSelection(int32_t* group, int32_t* member)
{
    *group = gLayout ? gLayout[0].available : kPaletteNone;
    *member = gLayout ? gLayout[0].shown : kPaletteNone;
}

bool PaletteFindTool(int32_t kind, int32_t* group, int32_t* member)
{
    if (!gLayout)
        return false;
    for (int32_t m = 1; const uint16_t at = MemberAt(1, m); ++m) {
        // Groups are entered rather than compared, so the pair found is the tool's own and not
        // that of a group showing it. Groups inside a group are not searched.
        if (gLayout[at].kind != kPaletteGroup) {
            if (ItemToolKind(at, nullptr) == kind) {
                *group = 0;
                *member = m;
                return true;
            }
            continue;
        }
        for (int32_t k = 1; const uint16_t inner = MemberAt(at, k); ++k)
            if (gLayout[inner].kind != kPaletteGroup && ItemToolKind(inner, nullptr) == kind) {
                *group = m;
                *member = k;
                return true;
            }
    }
    return false;
}

void PaletteRefreshCustomButton()
{
    int32_t group = 0;
    int32_t member = 0;
    PaletteGetSelection(&group, &member);
    const uint16_t at = gLayout && group != kPaletteNone ? ItemAt(group, member) : 0;
    if (at && ItemToolKind(at, nullptr) == kToolCustomButton)
        PaletteSyncSelection();
}
