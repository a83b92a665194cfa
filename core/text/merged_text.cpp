// Merged text: value references in text trees, their slot entries and
// refresh, the compute functions of merged text and of text merged to a
// point, and the default value interface.
#include "core/model/kind_table.h"
#include "core/text/merged_text.h"

#include <charconv>
#include <cstring>

#include "core/base/geom.h"
#include "core/model/classes.h"
#include "core/geometry/point.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/text/text_style.h"
#include "core/text/layout.h"
#include "core/text/layout_symbol.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"
#include "core/text/text_objects.h"
#include "core/text/value_interface.h"

// A list counts its words in 16 bits, so this is the largest number of references whose entries
// still fit in one.
static constexpr uint32_t kMaxRefs = 0xFFFF / kValueRefWords;

// ---- The default value interface

static int32_t DefaultHasValue(const SketchObject*)
{
    return 0;
}

static int32_t DefaultPartCount(const SketchObject*)
{
    return 2;
}

// The default parts never report changes, so a refresh rebuilds them only when their choice is
// empty. They do show names, which lets CaptionClearNameRefs empty them.
static void DefaultPartFlags(const SketchObject*, int32_t, int32_t* changes, int32_t* showsNames)
{
    *changes = 0;
    *showsNames = 1;
}

// Both parts are the object's label. Part 0 loses its font and size and so follows the surrounding
// text, while part 1 is wrapped in the object's own style. The label is marked fresh, so the
// caller has to free it.
static LayoutNode* DefaultPartLayout(SketchObject* object, int32_t part, int32_t* dropFontAndSize,
                                     int32_t* stacksAsRows, int32_t* wrapInStyle, TextStyle* style, int32_t* fresh)
{
    *dropFontAndSize = part == 0;
    *wrapInStyle = part != 0;
    *stacksAsRows = 0;
    *fresh = 1;
    if (style)
        *style = object->detail->style;
    return LayBuildObjectLabel(object, nullptr, 0, 0);
}

const ValueInterface kDefaultValueInterface = {
    .hasValue = DefaultHasValue,
    .partCount = DefaultPartCount,
    .partFlags = DefaultPartFlags,
    .partLayout = DefaultPartLayout,
};

const ValueInterface* CaptionValueOps(const SketchObject* object)
{
    const ValueInterface* own = kClassTable[object->objClass].valueOps;
    return own ? own : &kDefaultValueInterface;
}

// ---- References

size_t CaptionFormatValueRef(char* buffer, size_t capacity, int32_t n, int32_t m, bool braces)
{
    char text[32];
    char* at = text;
    if (braces)
        *at++ = '{';
    at = std::to_chars(at, text + sizeof text, n).ptr;
    if (m != 0) {
        *at++ = '.';
        at = std::to_chars(at, text + sizeof text, m).ptr;
    }
    if (braces)
        *at++ = '}';
    auto length = static_cast<size_t>(at - text);
    if (buffer && length < capacity) {
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
    }
    return length;
}

// Packs the parent number into the low 16 bits and the part into the high 16: 3 and 2 give
// 0x00020003. RefIndex and RefPart take it apart again.
static uintptr_t RefUser(int32_t n, int32_t m)
{
    return static_cast<uint32_t>(n & 0xFFFF) | static_cast<uint32_t>(m & 0xFFFF) << 16;
}

// The choice starts without alternatives; a refresh fills it once an entry points to it.
LayoutNode* CaptionNewValueRef(const SketchObject*, int32_t n, int32_t m)
{
    return LayNodeNew(kLayChoice, nullptr, RefUser(n, m));
}

static int32_t RefIndex(const LayoutNode* choice)
{
    return static_cast<int32_t>(choice->user & 0xFFFF);
}

static int32_t RefPart(const LayoutNode* choice)
{
    return static_cast<int32_t>((choice->user >> 16) & 0xFFFF);
}

static uint16_t ParentCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    return count;
}

// Whether the choice quotes a part that a parent of the object offers.
static bool IsRef(const SketchObject* object, const LayoutNode* choice)
{
    const int32_t n = RefIndex(choice);
    // Parent numbers start at 1, so 0 is no reference. The range has to be checked before the
    // subtraction and the 16-bit cast below.
    if (n < 1 || n > ParentCount(object))
        return false;
    const SketchObject* parent = ObjParent(object, static_cast<uint16_t>(n - 1));
    return parent && RefPart(choice) < CaptionValueOps(parent)->partCount(parent);
}

// Calls visit on every reference choice in tree order: siblings, and the
// first children of every node that is not a choice. Stops when visit answers false.
template <typename Visit>
static bool ForEachRef(LayoutNode* node, const SketchObject* object, Visit& visit)
{
    for (; node; node = node->nextSibling) {
        // A choice is never entered, so choices inside a quoted value are not taken for references
        // of this object.
        if (node->nodeClass == kLayChoice) {
            if (IsRef(object, node) && !visit(node))
                return false;
        } else if (!ForEachRef(node->firstChild, object, visit)) {
            return false;
        }
    }
    return true;
}

// Answers list words rather than references, the unit that EntryCount divides back.
int32_t CaptionCountValueRefs(SketchObject* object)
{
    uint32_t count = 0;
    // Stops the walk as soon as the count reaches kMaxRefs, which keeps the word count within 16
    // bits.
    auto counter = [&count](LayoutNode*) { return ++count < kMaxRefs; };
    ForEachRef(TextData(object)->root, object, counter);
    return static_cast<int32_t>(count * kValueRefWords);
}

// One slot entry unpacked from five words: the parent's handle, the part, two words for the
// choice's address and the parent's recompute count at the last rebuild.
struct RefEntry {
    uint32_t object;
    uint32_t part;
    LayoutNode* choice;
    uint32_t stamp;
};
static_assert(sizeof(LayoutNode*) <= 8, "a choice's address takes two words");

static uint32_t EntryCount(const SketchObject* object)
{
    uint16_t words = 0;
    ListCount(TextData(object)->valueSlots, &words);
    return words / kValueRefWords;
}

// The pointer is good only until the list moves, so entries are read into a copy and the address
// is fetched again for writing.
static uint32_t* EntryWords(const SketchObject* object, uint32_t index)
{
    return ListEntries(TextData(object)->valueSlots) + index * kValueRefWords;
}

static RefEntry ReadEntry(const SketchObject* object, uint32_t index)
{
    const uint32_t* words = EntryWords(object, index);
    RefEntry entry = {.object = words[0], .part = words[1], .choice = nullptr, .stamp = words[4]};
    // Copied bytewise, because the list is aligned for 32-bit words and not for an address.
    std::memcpy(&entry.choice, words + 2, sizeof entry.choice);
    return entry;
}

static void WriteEntry(const SketchObject* object, uint32_t index, const RefEntry& entry)
{
    uint32_t* words = EntryWords(object, index);
    words[0] = entry.object;
    words[1] = entry.part;
    // Both address words are cleared first, so a four-byte address leaves no stale second word.
    words[2] = words[3] = 0;
    std::memcpy(words + 2, &entry.choice, sizeof entry.choice);
    words[4] = entry.stamp;
}

static void EmptyChoice(LayoutNode* choice)
{
    // Alternatives are numbered from 1, so the count is also the number of the last one.
    while (LayChoiceCount(choice) > 0)
        LayChoiceRemove(choice, LayChoiceCount(choice));
}

// Fills slots that must already have their size, in the same tree order CaptionCountValueRefs
// walks. References beyond the capacity get no entry and keep their contents.
void CaptionCollectValueRefs(SketchObject* object)
{
    const uint32_t capacity = EntryCount(object);
    uint32_t index = 0;
    auto collect = [&](LayoutNode* choice) {
        if (index >= capacity)
            return false;
        // The handle is stored instead of a pointer, so a parent that has gone is noticed when the
        // entry is read.
        uint32_t parent = ListGet(object->parents, static_cast<uint16_t>(RefIndex(choice) - 1));
        WriteEntry(object, index++,
                   {.object = parent, .part = static_cast<uint32_t>(RefPart(choice)), .choice = choice, .stamp = 0});
        // An empty choice is what makes the next refresh build it, whatever the stamp says.
        EmptyChoice(choice);
        return true;
    };
    ForEachRef(TextData(object)->root, object, collect);
}

// Entry i with its parent and the flags of its part; false for an entry
// whose parent or choice is gone.
struct LiveEntry {
    RefEntry entry;
    SketchObject* parent;
    int32_t changes, showsNames;
};

static bool ReadLive(const SketchObject* object, uint32_t i, LiveEntry* live)
{
    live->entry = ReadEntry(object, i);
    // Looked up anew on every read. When this answers false, the flags in live must not be used.
    live->parent = ObjFromHandle(live->entry.object);
    if (!live->parent || !live->entry.choice)
        return false;
    CaptionValueOps(live->parent)
        ->partFlags(live->parent, static_cast<int32_t>(live->entry.part), &live->changes, &live->showsNames);
    return true;
}

// The emptied choices are built again by the next refresh, so names that changed are picked up
// then.
void CaptionClearNameRefs(SketchObject* object)
{
    LiveEntry live{};
    for (uint32_t i = 0; i < EntryCount(object); ++i)
        if (ReadLive(object, i, &live) && live.showsNames)
            EmptyChoice(live.entry.choice);
}

// The part's layout as the choice's alternative; null when memory runs out.
static LayoutNode* BuildPart(SketchObject* parent, int32_t part)
{
    int32_t drop = 0, stacks = 0, wrap = 0, fresh = 0;
    TextStyle style{};
    LayoutNode* node = CaptionValueOps(parent)->partLayout(parent, part, &drop, &stacks, &wrap, &style, &fresh);
    // A copy is needed to drop the font, to turn stacks into rows, or because the layout is not
    // fresh and still belongs to the parent.
    if (node && (drop || stacks || !fresh)) {
        LayoutNode* copy = LayCopyForValue(node, drop != 0, stacks != 0);
        if (fresh && copy)
            LayNodeFree(node);
        // Without memory for the copy, a fresh layout is used as it is. One that is not ours
        // cannot be handed on, so the answer is null.
        node = copy ? copy : fresh ? node : nullptr;
    }
    if (!node || !wrap)
        return node;
    LayoutNode* wrapper = LayNodeNew(kLayStyle, nullptr, 0);
    if (!wrapper) {
        LayNodeFree(node);
        return nullptr;
    }
    LayStyleNodeSetStyle(wrapper, style);
    LayAppendChild(wrapper, node);
    return wrapper;
}

static bool RebuildEntry(const RefEntry& entry, SketchObject* parent)
{
    LayoutNode* node = BuildPart(parent, static_cast<int32_t>(entry.part));
    if (!node)
        return false;
    // The new alternative is added before the old one goes, so a failure leaves the old value
    // showing. A node that was not taken is still ours to free.
    if (!LayChoiceAppend(entry.choice, node)) {
        LayNodeFree(node);
        return false;
    }
    // Two alternatives mean the old one is number 1; removing it moves the new one to number 1,
    // which is then selected.
    if (LayChoiceCount(entry.choice) == 2)
        LayChoiceRemove(entry.choice, 1);
    LayChoiceSelect(entry.choice, 1);
    return true;
}

void CaptionRefreshValueRefs(SketchObject* object, bool refreshChanged)
{
    bool changed = false;
    LiveEntry live{};
    for (uint32_t i = 0; i < EntryCount(object); ++i) {
        if (!ReadLive(object, i, &live))
            continue;
        RefEntry& entry = live.entry;
        const auto count = static_cast<uint32_t>(live.parent->recomputeCount);
        // An empty choice is always built. A filled one is rebuilt only on request, for a part
        // that can change and whose parent has been recomputed since: stamp 4 against count 5
        // rebuilds, 5 against 5 does not.
        bool rebuild = LayChoiceCount(entry.choice) == 0 || (refreshChanged && live.changes && count != entry.stamp);
        if (!rebuild) {
            // A changing part skipped now is rebuilt at the next refresh.
            --entry.stamp;
        } else if (RebuildEntry(entry, live.parent)) {
            entry.stamp = count;
            changed = true;
        }
        // The list may have moved while the part was built.
        WriteEntry(object, i, entry);
    }
    // One relayout after the loop covers all rebuilt entries, and none is done when nothing was
    // rebuilt.
    if (changed)
        ObjRelayoutText(object, true);
}

// ---- Compute functions

int32_t CaptionMergedCompute(SketchObject* object, std::span<const uint32_t>)
{
    if (!ObjCanSkipText(object))
        CaptionRefreshValueRefs(object, true);
    return 0;
}

int32_t CaptionAtPointCompute(SketchObject* object, std::span<const uint32_t> parents)
{
    if (ObjCanSkipText(object))
        return 0;
    // The values come first because the bounds read below have to belong to the refreshed text.
    CaptionRefreshValueRefs(object, true);
    SketchObject* point = ObjParentAt(parents, 0);
    // Without a usable point the text stays where it is, though its values are already up to date.
    if (!point || !KindIsA(point->kind, 4))
        return 0;
    RealPoint at = PointPosition(point);
    IntRect& b = object->bounds;
    const int32_t width = b.right - b.left, height = b.bottom - b.top;
    // Centres the box on the point by whole-number halves: a width of 41 at pixel 100 gives left
    // 80 and right 121.
    const int32_t left = GeomToPixel(at.x) - width / 2, top = GeomToPixel(at.y) - height / 2;
    b = {Clamp16(left), Clamp16(top), Clamp16(left + width), Clamp16(top + height)};
    return 0;
}

// ---- Queries

static bool IsMergedText(const SketchObject* object)
{
    return object && object->objClass == kClassText && object->kind == kKindMergedText;
}

static bool ShowsOneValue(const SketchObject* object)
{
    return KindIsA(object->kind, kKindMeasurement) || KindIsA(object->kind, kKindFunction);
}

// Counts the value objects among the parents, looking into nested merged
// text down to depth levels; *found is the last one.
static int32_t CountShownValues(const SketchObject* object, int32_t depth, SketchObject** found)
{
    // Parents are counted by position, so a value reached both directly and through nested merged
    // text counts twice.
    int32_t count = 0;
    for (uint16_t i = 0; i < ParentCount(object); ++i) {
        SketchObject* parent = ObjParent(object, i);
        if (!parent)
            continue;
        if (ShowsOneValue(parent)) {
            *found = parent;
            ++count;
        } else if (depth > 0 && IsMergedText(parent)) {
            count += CountShownValues(parent, depth - 1, found);
        }
    }
    return count;
}

int32_t CaptionShownValue(const SketchObject* object, SketchObject** result)
{
    *result = nullptr;
    if (!IsMergedText(object))
        return 0;
    SketchObject* found = nullptr;
    // Depth 1 looks into merged text among the parents, but not into merged text inside that. A
    // measurement plus a nested text showing a function makes two, so there is no single value and
    // the result stays null.
    if (CountShownValues(object, 1, &found) != 1)
        return 0;
    *result = found;
    return 1;
}

// True when the root row has a direct child other than a choice. Only that top level is looked at,
// and a root that is not a row answers false.
bool CaptionHasOwnText(const SketchObject* object)
{
    const LayoutNode* root = TextData(object)->root;
    if (!root || root->nodeClass != kLayRow)
        return false;
    for (const LayoutNode* child = root->firstChild; child; child = child->nextSibling)
        if (child->nodeClass != kLayChoice)
            return true;
    return false;
}
