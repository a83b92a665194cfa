// Label names: the counters, the naming state machine, name derivation and the
// renaming cascade. Placement and drawing are in label_place.cpp, the stored
// record in label_record.cpp.
//
// The cascade joins nested renames: only the outermost call collects the texts
// that show a changed name (counted mark flag 23) and rebuilds them, parents
// before children, once every name has settled.
#include "core/model/kind_table.h"
#include "core/text/labels.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/string_lists.h"
#include "core/geometry/function_plot.h"
#include "core/geometry/marks.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/text/text_style.h"
#include "core/text/text_objects.h"
#include "core/model/hooks.h"

static constexpr int32_t kAlphabetMax = 39;
static constexpr int32_t kPolygonNamedVertices = 6;
static constexpr int32_t kCategoryValue = 7;
static constexpr int32_t kCategoryText = 0;
static constexpr int32_t kTextCategoryNone = 7;
static constexpr int32_t kTextCategoryNamed = 5;
static constexpr int32_t kFlagShowsName = 23;
// Texts that fit the pointer's bytes with their NUL stay inline.
static constexpr int32_t kInlineMax = sizeof(LabelBlock::text.inlineText) - 1;

static bool gRenameCascade = false;

// ---- The block's text

static const char* BlockText(const LabelBlock& block)
{
    return block.heapLength ? block.text.heapText : block.text.inlineText;
}

static int32_t BlockLength(const LabelBlock& block)
{
    return block.heapLength ? block.heapLength : static_cast<int32_t>(strnlen(block.text.inlineText, kInlineMax));
}

const char* LabelText(const LabelBlock& block, int32_t* length)
{
    if (length)
        *length = BlockLength(block);
    return BlockText(block);
}

uint16_t LabelSubscriptPosition(const char* text, int32_t length)
{
    if (length < 4 || text[length - 1] != ']')
        return 0;
    int32_t depth = 0;
    for (int32_t i = length - 1; i >= 0; --i) {
        if (text[i] == ']')
            ++depth;
        else if (text[i] == '[' && --depth == 0)
            return i > 0 && i != length - 2 ? static_cast<uint16_t>(i) : 0;
    }
    return 0;
}

// ---- Counters

static std::string_view Alphabet(int32_t category)
{
    std::string_view letters = ListString(kListLabelAlphabets, static_cast<uint16_t>(category));
    return letters.substr(0, std::min<size_t>(letters.size(), kAlphabetMax));
}

// Writes the number in decimal at out; answers the end.
static char* PutNumber(char* out, int32_t number)
{
    return std::to_chars(out, out + 12, number).ptr;
}

void LabelNextAuto(int32_t category, char* text)
{
    const std::string_view letters = Alphabet(category);
    const auto n = static_cast<int32_t>(letters.size());
    LabelCounter& k = gCurrentSketch->labelCounters[category];
    k.position = std::max(k.position, 0);
    if (k.position > n - 1 && n > 0)
        k.position = n - 1;
    char* out = text;
    if (n > 0)
        *out++ = letters[static_cast<size_t>(k.position)];
    if (k.subscript > 0) {
        *out++ = '[';
        out = PutNumber(out, k.subscript);
        *out++ = ']';
    }
    *out = 0;
    if (++k.position >= n) {
        k.position = 0;
        ++k.subscript;
    }
}

// "#" and the category's number, as the provisional alphabet's format gives it.
static void NextNumbered(int32_t category, char* text)
{
    const std::string_view format = ListString(kListLabelAlphabets, kLabelCategoryProvisional);
    const size_t at = std::min(format.find("%d"), format.size());
    char* out = std::copy_n(format.data(), at, text);
    out = PutNumber(out, gCurrentSketch->labelCounters[category].number++);
    const std::string_view rest = format.substr(std::min(at + 2, format.size()));
    *std::copy(rest.begin(), rest.end(), out) = 0;
}

int32_t LabelCategory(const SketchObject* object)
{
    if (object->objClass != kClassCalculation)
        return object->objClass;
    if (KindIsA(object->kind, kKindFunction))
        return kLabelCategoryFunction;
    return KindIsA(object->kind, kKindParameter) ? kCategoryText : kCategoryValue;
}

// ---- What kind of name an object takes

static uint16_t ParentCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    return count;
}

static const Construction& RowOf(const SketchObject* object)
{
    return ConstructionRow(object->row);
}

static bool IsTransformation(const SketchObject* object)
{
    return object->row != 0 && RowOf(object).transformIndex != kTransformNone;
}

static bool IsFunctionPlot(const SketchObject* object)
{
    return object->row == kRowFunctionPlot || KindIsA(object->kind, kKindFunctionPlot);
}

static bool IsDerivative(const SketchObject* object)
{
    return object->row == kRowDerivative || KindIsA(object->kind, kKindDerivative);
}

static bool IsButton(const SketchObject* object)
{
    return object->objClass == kClassButton;
}

// The polygon's parents without the trailing repeats of its first vertex.
static int32_t PolygonVertexCount(const SketchObject* polygon)
{
    int32_t count = ParentCount(polygon);
    const SketchObject* first = count > 0 ? ObjParent(polygon, 0) : nullptr;
    while (count > 1 && ObjParent(polygon, static_cast<uint16_t>(count - 1)) == first)
        --count;
    return count;
}

bool LabelIsVertexNamed(const SketchObject* object)
{
    return object->row == kRowPolygon && PolygonVertexCount(object) <= kPolygonNamedVertices;
}

static bool DerivedNameApplies(const SketchObject* object, bool imageParent)
{
    const bool transformation = IsTransformation(object);
    const bool derives = (object->row != 0 && (RowOf(object).flags & kRowDerivedName)) || transformation ||
                         (LabelIsVertexNamed(object) && !imageParent) || IsDerivative(object) ||
                         IsFunctionPlot(object) || IsButton(object);
    return derives && (!imageParent || transformation);
}

// Whether the object's name at the image level comes from its first parent.
static bool DerivesImageName(const SketchObject* object)
{
    return IsTransformation(object) || IsFunctionPlot(object) || IsDerivative(object) || IsButton(object);
}

int32_t LabelNameRange(SketchObject* object, int32_t* first, int32_t* last, int32_t* source)
{
    const int32_t count = ParentCount(object);
    *first = object->row != 0 && (RowOf(object).flags & kRowFirstNotNamed) ? 1 : 0;
    *last = IsTransformation(object) || IsDerivative(object) || IsFunctionPlot(object) ? 0 : count - 1;
    if (object->row == kRowPolygon)
        *last = std::min(*last, PolygonVertexCount(object) - 1);
    if (!source)
        return *last;
    if (*last > *first) {
        *source = 1;
        return *last;
    }
    SketchObject* parent = *first < count ? ObjParent(object, static_cast<uint16_t>(*first)) : nullptr;
    if (!parent) {
        *source = 0;
        return *last;
    }
    const int32_t state = parent->detail->label.state;
    if (state == kLabelDerived || state == kLabelDerivedImage)
        return LabelNameRange(parent, first, last, source);
    *source = 0;
    return state;
}

// Appends the name to the text of length *length, marking it as an image's
// (before the subscript, or at the end) or a derivative's (at the end).
static void AppendName(char* text, int32_t* length, const char* name, int32_t nameLength, bool image, bool derivative)
{
    const int32_t room = kLabelTextMax - *length;
    const int32_t n = std::min(nameLength, room);
    const uint16_t subscript = image ? LabelSubscriptPosition(name, nameLength) : 0;
    if (subscript && n == nameLength && n < room) {
        std::memcpy(text + *length, name, subscript);
        text[*length + subscript] = '\'';
        std::memcpy(text + *length + subscript + 1, name + subscript, static_cast<size_t>(n - subscript));
        *length += n + 1;
        return;
    }
    std::memcpy(text + *length, name, static_cast<size_t>(n));
    *length += n;
    if ((image || derivative) && *length < kLabelTextMax)
        text[(*length)++] = '\'';
}

// The parents' names joined, each first given a level-2 name.
static void JoinParentNames(SketchObject* object, char* text)
{
    int32_t first = 0;
    int32_t last = 0;
    LabelNameRange(object, &first, &last, nullptr);
    const bool image = IsTransformation(object);
    const bool derivative = IsDerivative(object);
    int32_t length = 0;
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        SketchObject* parent = ObjParent(object, static_cast<uint16_t>(i));
        if (!parent)
            continue;
        LabelMake(parent, kLabelDerived, nullptr, false, image);
        AppendName(text, &length, BlockText(parent->detail->label), BlockLength(parent->detail->label), image,
                   derivative);
    }
    text[length] = 0;
}

// The derived name into a 256-byte buffer; the object is in state 8 meanwhile.
static void DeriveName(SketchObject* object, char* text, int32_t* level)
{
    const int32_t saved = object->detail->label.state;
    object->detail->label.state = kLabelTransient;
    text[0] = 0;
    if (IsFunctionPlot(object))
        CurvePlotEquationText(text, kLabelTextMax + 1, object);
    else if (IsButton(object))
        kCoreHooks.buttonDefaultCaption(object, text, kLabelTextMax + 1, level);
    else
        JoinParentNames(object, text);
    object->detail->label.state = saved;
}

// ---- The state machine

// The text for the level into a 256-byte buffer; answers the new state.
static int32_t MakeText(SketchObject* object, int32_t level, const char* typedText, bool imageParent, char* text)
{
    const int32_t category = level == kLabelProvisional ? kLabelCategoryProvisional : LabelCategory(object);
    int32_t state = level;
    switch (level) {
    case kLabelProvisional:
        LabelNextAuto(kLabelCategoryProvisional, text);
        return kLabelProvisional;
    case kLabelNumbered:
        if (IsButton(object)) {
            text[0] = 0;
            kCoreHooks.buttonDefaultCaption(object, text, kLabelTextMax + 1, &state);
            return state;
        }
        NextNumbered(category, text);
        return kLabelNumbered;
    case kLabelDerived:
        if (DerivedNameApplies(object, imageParent)) {
            DeriveName(object, text, &state);
            return state;
        }
        [[fallthrough]];
    case kLabelRequested:
        if (KindIsA(object->kind, kKindMeasurement)) {
            LabelNextAuto(category, text);
            return kLabelAutomatic;
        }
        [[fallthrough]];
    case kLabelDerivedImage:
        if (DerivesImageName(object)) {
            state = kLabelDerivedImage;
            DeriveName(object, text, &state);
            return state;
        }
        LabelNextAuto(category, text);
        return kLabelAutomatic;
    case kLabelAutomatic:
        state = kLabelAutomatic;
        if (IsButton(object)) {
            text[0] = 0;
            kCoreHooks.buttonDefaultCaption(object, text, kLabelTextMax + 1, &state);
        } else {
            LabelNextAuto(category, text);
        }
        return state;
    default: {
        const char* source = typedText ? typedText : BlockText(object->detail->label);
        const size_t n = strnlen(source, kLabelTextMax);
        std::memmove(text, source, n);
        text[n] = 0;
        return std::min(level, static_cast<int32_t>(kLabelTyped));
    }
    }
}

StatusCode LabelMake(SketchObject* object, int32_t level, const char* typedText, bool propagate, bool imageParent)
{
    if (imageParent && !IsTransformation(object) && level < kLabelAutomatic)
        level = kLabelAutomatic;
    if (object->detail->label.state >= level)
        return kStatusOk;
    char text[kLabelTextMax + 1];
    object->detail->label.state = MakeText(object, level, typedText, imageParent, text);
    return LabelStore(object, text, propagate);
}

void LabelAssignDefault(SketchObject* object, const char* typedText)
{
    const bool named = ClassRow(object->objClass).textCategory < kTextCategoryNamed &&
                       (object->visibility == kVisShown || object->visibility == kVisHiddenByUser);
    LabelBlock& label = object->detail->label;
    // A creation hook may have named the object already (axes are "x" and "y").
    if (label.state == kLabelProvisional && BlockLength(label) == 0)
        label.state = kLabelUnnamed;
    label.anchor = kLabelAnchorUnset;
    label.offsetX = 8;
    label.offsetY = 5;
    label.width = -1;
    LabelMake(object, named ? kLabelNumbered : kLabelProvisional, typedText, false, false);
}

const char* GetObjectLabel(SketchObject* object, int32_t level, int32_t* length)
{
    if (object->detail->label.state < level)
        LabelMake(object, level, nullptr, false, false);
    if (length)
        *length = BlockLength(object->detail->label);
    return BlockText(object->detail->label);
}

int32_t LabelGetTypedName(SketchObject* object, int32_t level, char* buffer, int32_t capacity, bool terminate)
{
    char kind[256];
    GetListString256(kListKindNames, static_cast<uint16_t>(std::max(ObjGivenKind(object) * 3 - 3, 0)), kind);
    int32_t labelLength = 0;
    const char* label = GetObjectLabel(object, level, &labelLength);
    const auto kindLength = static_cast<int32_t>(std::strlen(kind));
    const int32_t total = kindLength + 1 + labelLength;
    if (buffer && capacity > 0) {
        const int32_t room = terminate ? capacity - 1 : capacity;
        int32_t at = 0;
        for (int32_t i = 0; i < total && at < room; ++i)
            buffer[at++] = i < kindLength ? kind[i] : i == kindLength ? ' ' : label[i - kindLength - 1];
        if (terminate)
            buffer[at] = 0;
    }
    return terminate ? total + 1 : total;
}

StatusCode LabelSetUserText(SketchObject* object, const char* text, bool invalidateFirst)
{
    if (invalidateFirst)
        LabelInvalidate(object);
    object->detail->label.state = kLabelTyped;
    return LabelStore(object, text, true);
}

int32_t LabelGetState(const SketchObject* object)
{
    return object->detail->label.state;
}

void LabelSetState(SketchObject* object, int32_t state)
{
    object->detail->label.state = state;
}

bool LabelBlockSetText(LabelBlock* block, const char* text, int32_t length)
{
    const bool shown = block->shown;
    LabelTextFree(block);
    block->shown = shown;
    block->subscript = LabelSubscriptPosition(text, length);
    if (length <= kInlineMax) {
        std::memcpy(block->text.inlineText, text, static_cast<size_t>(length));
        return true;
    }
    auto* copy = static_cast<char*>(MemAlloc(static_cast<size_t>(length) + 1, 0));
    if (!copy) {
        block->subscript = 0;
        return false;
    }
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    block->text.heapText = copy;
    block->heapLength = static_cast<uint16_t>(length);
    return true;
}

StatusCode LabelStore(SketchObject* object, const char* text, bool propagate)
{
    LabelBlock& label = object->detail->label;
    const auto length = static_cast<int32_t>(strnlen(text, kLabelTextMax));
    if (length == BlockLength(label) && std::memcmp(text, BlockText(label), static_cast<size_t>(length)) == 0)
        return kStatusOk;
    if (label.shown)
        LabelInvalidate(object);
    const bool copied = LabelBlockSetText(&label, text, length);
    label.width = -1;
    if (ClassRow(object->objClass).textCategory != kTextCategoryNone)
        ObjRelayoutText(object, label.shown || IsButton(object));
    if (label.shown) {
        LabelUpdatePosition(object);
        LabelInvalidate(object);
    }
    if (propagate)
        LabelPropagateRename(object);
    return copied ? kStatusOk : kStatusNoMemory;
}

// ---- The renaming cascade

static bool ShowsNames(SketchObject* object, int32_t use)
{
    const TextOps* ops = ClassRow(object->objClass).textOps;
    return ops && ops->showsNames && ops->showsNames(object, use);
}

// The objects the cascade flagged since the texts were last queued, by
// handle; lost when one could not be kept.
struct FlaggedObjects {
    uint32_t* handles;
    int32_t count;
    int32_t capacity;
    bool lost;
};
static FlaggedObjects sFlagged{};

static void KeepFlagged(uint32_t handle)
{
    if (sFlagged.count == sFlagged.capacity) {
        const int32_t capacity = sFlagged.capacity ? sFlagged.capacity * 2 : 64;
        if (sFlagged.lost || !MemReallocArray(&sFlagged.handles, static_cast<size_t>(capacity), false)) {
            sFlagged.lost = true;
            return;
        }
        sFlagged.capacity = capacity;
    }
    sFlagged.handles[sFlagged.count++] = handle;
}

static void ForgetFlagged()
{
    MemFree(sFlagged.handles);
    sFlagged = FlaggedObjects{};
}

static void FlagShowsName(SketchObject* object)
{
    if (MarkHasFlag(kFlagShowsName, object))
        return;
    MarkSet(kFlagShowsName, object, false);
    KeepFlagged(object->handle);
}

static SketchObject* Child(const SketchObject* object, uint16_t index)
{
    return ObjFromHandle(ListGet(object->children, index));
}

static uint16_t ChildCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->children, &count);
    return count;
}

// Whether a name in the derived state still derives from the parents. One
// that no longer does (its object changed, or the state came with a record)
// is left as it is: made again, it would take a letter and keep the state.
static bool NameStillDerives(const SketchObject* object, int32_t state)
{
    return state == kLabelDerived ? DerivedNameApplies(object, false)
                                  : state == kLabelDerivedImage && DerivesImageName(object);
}

static bool HasDerivedChild(const SketchObject* object)
{
    for (uint16_t i = 0; i < ChildCount(object); ++i) {
        const SketchObject* child = Child(object, i);
        if (child && NameStillDerives(child, child->detail->label.state))
            return true;
    }
    return false;
}

static void RenameChildren(SketchObject* object)
{
    for (uint16_t i = 0; i < ChildCount(object); ++i) {
        SketchObject* child = Child(object, i);
        if (!child)
            continue;
        const int32_t state = child->detail->label.state;
        if (NameStillDerives(child, state)) {
            child->detail->label.state = kLabelProvisional;
            LabelMake(child, kLabelDerived, nullptr, true, false);
            child->detail->label.state = state;
        } else if (state == kLabelRequested) {
            child->detail->label.state = kLabelProvisional;
            LabelMake(child, kLabelRequested, nullptr, true, false);
        }
        if (ShowsNames(child, 1))
            FlagShowsName(child);
    }
}

// Whether the parents a derived name joins are all named at the level the
// derivation asks of them, so that making it again hands out no letter.
static bool ParentsNamed(SketchObject* object)
{
    if (IsFunctionPlot(object) || IsButton(object))
        return true;
    int32_t first = 0;
    int32_t last = 0;
    LabelNameRange(object, &first, &last, nullptr);
    const bool image = IsTransformation(object);
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        const SketchObject* parent = ObjParent(object, static_cast<uint16_t>(i));
        if (!parent)
            continue;
        const int32_t asked = image && !IsTransformation(parent) ? kLabelAutomatic : kLabelDerived;
        if (parent->detail->label.state < asked)
            return false;
    }
    return true;
}

void LabelRederive(SketchObject* object)
{
    LabelBlock& label = object->detail->label;
    const int32_t state = label.state;
    // A parent that has no name yet (a merge put it there) would get a letter
    // no text asked for: the name stays as it was.
    if (!NameStillDerives(object, state) || !ParentsNamed(object))
        return;
    label.state = kLabelProvisional;
    LabelMake(object, state, nullptr, false, false);
    label.state = state;
}

// Rebuilds the object's text, then flags the children that show names further up.
static void RefreshNames(SketchObject* object)
{
    if (const TextOps* ops = ClassRow(object->objClass).textOps; ops && ops->refreshNames)
        ops->refreshNames(object);
    MarkClear(gCurrentSketch->marks, kFlagShowsName, object);
    for (uint16_t i = 0; i < ChildCount(object); ++i) {
        SketchObject* child = Child(object, i);
        if (child && ShowsNames(child, 2))
            FlagShowsName(child);
    }
}

// Rebuilds the flagged texts in list order until none is flagged.
static void RefreshAlongList()
{
    while (MarkSlotUsed(kFlagShowsName) > 0) {
        bool found = false;
        for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
            if (!MarkHasFlag(kFlagShowsName, o))
                continue;
            found = true;
            RefreshNames(o);
        }
        if (!found)
            break;  // flags held only by objects outside the list
    }
}

// A flagged object queued for its pass (the first is 0) and list position.
struct QueuedText {
    uint64_t key;  // pass << 32 | position
    uint32_t handle;
};

struct TextQueue {
    QueuedText* entries;
    int32_t count;
    int32_t capacity;
};

static bool LaterInQueue(const QueuedText& a, const QueuedText& b)
{
    return a.key > b.key;
}

// Queues what was flagged since: an object the pass at position has not
// reached yet is rebuilt in it, one behind it in the next pass.
static bool QueueFlagged(TextQueue* queue, uint64_t at)
{
    if (sFlagged.lost)
        return false;
    if (queue->count + sFlagged.count > queue->capacity) {
        const int32_t capacity = std::max(queue->capacity * 2, queue->count + sFlagged.count);
        if (!MemReallocArray(&queue->entries, static_cast<size_t>(capacity), false))
            return false;
        queue->capacity = capacity;
    }
    const uint64_t pass = at >> 32;
    const uint32_t position = static_cast<uint32_t>(at);
    for (int32_t i = 0; i < sFlagged.count; ++i) {
        const SketchObject* o = ObjFromHandle(sFlagged.handles[i]);
        if (!o || !ObjIsListed(o))
            continue;  // stays flagged, as a pass along the list would leave it
        const uint64_t key = ((o->order > position ? pass : pass + 1) << 32) | o->order;
        queue->entries[queue->count++] = QueuedText{key, o->handle};
        std::push_heap(queue->entries, queue->entries + queue->count, LaterInQueue);
    }
    sFlagged.count = 0;
    return true;
}

// Rebuilds the flagged texts in the order of RefreshAlongList, reaching the
// flagged objects through the cascade's own list and their list positions
// instead of passing along the whole list; false, with nothing rebuilt, when
// the flags are not all the cascade's or it lost one, and when the list is
// relinked meanwhile, after which the passes along the list finish the work.
static bool RefreshQueued()
{
    ObjNumberPositions();
    const uint32_t structure = gCurrentSketch->structureCount;
    TextQueue queue{};
    bool queued = !sFlagged.lost && MarkSlotUsed(kFlagShowsName) == sFlagged.count && QueueFlagged(&queue, 0);
    while (queued && queue.count > 0 && gCurrentSketch->structureCount == structure) {
        std::pop_heap(queue.entries, queue.entries + queue.count, LaterInQueue);
        const QueuedText next = queue.entries[--queue.count];
        SketchObject* o = ObjFromHandle(next.handle);
        if (!o || !MarkHasFlag(kFlagShowsName, o))
            continue;
        RefreshNames(o);
        queued = QueueFlagged(&queue, next.key);
    }
    const bool done = queued && queue.count == 0;
    MemFree(queue.entries);
    return done;
}

static void RefreshFlaggedTexts()
{
    if (!RefreshQueued())
        RefreshAlongList();
    ForgetFlagged();
}

void LabelPropagateRename(SketchObject* object)
{
    const bool outermost = !gRenameCascade;
    gRenameCascade = true;
    if (outermost && ObjIsListed(object) && ShowsNames(object, 0))
        FlagShowsName(object);
    if (object->detail->label.state < kLabelDerived && HasDerivedChild(object))
        LabelMake(object, kLabelDerived, nullptr, false, false);
    const int32_t state = object->detail->label.state;
    object->detail->label.state = kLabelTransient;
    RenameChildren(object);
    object->detail->label.state = state;
    if (!outermost)
        return;
    RefreshFlaggedTexts();
    gRenameCascade = false;
}
