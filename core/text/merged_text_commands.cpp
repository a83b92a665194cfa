// The Merge Text, Merge Text To Point and Split Merged Text commands, the
// template form of a merge and the undo items that hide and show the parts.
//
// A merge is one step: item 1 with the new text and item 5 with every
// parent's visibility before the merge; the plain merge hides the parents
// that have values after recording it. A split is one step done at once: the
// text deleted (item 2) or hidden (item 9), then item 8, which shows every
// parent. Items 5 and 8 swap each stored state with the object's, so one
// function replays both ways.
#include <cstring>
#include <string_view>
#include <utility>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/model/preferences.h"
#include "core/model/clipboard_platform.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/object_query.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/layout.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"
#include "core/text/merged_text.h"
#include "core/text/text_objects.h"
#include "core/text/value_interface.h"

static constexpr int32_t kTextCategoryCaption = 1;
static constexpr StatusCode kAlertSplitEdit = 122;
static constexpr StatusCode kAlertSplitFromPoint = 123;
static constexpr StatusCode kAlertSplitEditTemplate = 124;
static constexpr StatusCode kAlertSplitTemplate = 125;
static constexpr uint32_t kHiddenEntryBytes = 8;

static uint16_t CountOf(ListHandle list)
{
    uint16_t count = 0;
    ListCount(list, &count);
    return count;
}

static SketchObject* ListObject(ListHandle list, uint16_t index)
{
    return ObjFromHandle(ListGet(list, index));
}

static bool IsCaption(const SketchObject* object)
{
    return object->objClass == kClassText && object->kind == kKindCaption;
}

// ---- Writing templates

// Writes the tree with the options into a new terminated buffer; null when
// memory runs out.
static char* WriteTree(const LayoutNode* root, const LayWriteOptions& options, size_t* length)
{
    *length = LayNodeToTemplate(root, nullptr, &options);
    auto* buffer = static_cast<char*>(MemAlloc(*length + 1, 0));
    if (!buffer)
        return nullptr;
    LayNodeToTemplate(root, buffer, &options);
    buffer[*length] = '\0';
    return buffer;
}

// The reference writer's state; the options come first, so that the writer
// finds the state from the options it is given.
struct RefWriter {
    LayWriteOptions options;
    ListHandle list;          // the template first, then the objects it may quote
    const LayoutNode* marker;  // the run whose leading "=" is dropped
    uint32_t stamp;           // quoted objects carry it; when renumbering, stamp + their number
    bool renumber;
};

// The first run of the tree in order that begins with "=".
static const LayoutNode* FindMarker(const LayoutNode* node)
{
    for (; node; node = node->nextSibling) {
        int32_t length = 0;
        const char* text = node->nodeClass == kLayText ? LayTextGet(node, &length) : nullptr;
        if (text && text[0] == '=')
            return node;
        if (const LayoutNode* found = FindMarker(node->firstChild))
            return found;
    }
    return nullptr;
}

// The reference that text starts with, as *n and *m with its length; 0 when
// it is not one the list's objects offer.
static size_t MatchRef(const RefWriter& w, std::string_view text, int32_t* n, int32_t* m)
{
    int32_t number = 0, part = 0;
    size_t at = 1;
    auto digits = [&](int32_t* out) {
        size_t start = at;
        while (at < text.size() && at - start < 5 && text[at] >= '0' && text[at] <= '9')
            *out = *out * 10 + (text[at++] - '0');
        return at > start;
    };
    if (text.empty() || text[0] != '{' || !digits(&number))
        return 0;
    if (at < text.size() && text[at] == '.' && (++at, !digits(&part)))
        return 0;
    if (at >= text.size() || text[at] != '}' || number < 1 || number >= CountOf(w.list))
        return 0;
    SketchObject* object = ListObject(w.list, static_cast<uint16_t>(number));
    if (!object || part >= CaptionValueOps(object)->partCount(object))
        return 0;
    char written[32];
    size_t length = CaptionFormatValueRef(written, sizeof written, number, part, true);
    if (std::string_view(written, length) != text.substr(0, at + 1))
        return 0;
    *n = number;
    *m = part;
    return length;
}

static size_t WriteRunText(char* cursor, std::string_view text)
{
    size_t n = LayPut(cursor, 0, "<T", 2);
    n += LayTextWriteParamsOf(cursor ? cursor + n : nullptr, text.data(), static_cast<int32_t>(text.size()));
    return n + LayPut(cursor, n, ">", 1);
}

static size_t WriteRefChoice(char* cursor, uint32_t user)
{
    size_t n = LayPut(cursor, 0, "<?0x", 4);
    n += static_cast<size_t>(LayWriteHex(cursor ? cursor + n : nullptr, user));
    return n + LayPut(cursor, n, ">", 1);
}

// The quoted object's number in the new text, marking it quoted.
static int32_t RefNumber(RefWriter& w, int32_t n)
{
    SketchObject* object = ListObject(w.list, static_cast<uint16_t>(n));
    if (w.renumber)
        return static_cast<int32_t>(object->stamp - w.stamp);
    object->stamp = w.stamp;
    return n;
}

// The run's text as pieces: plain text and references. Answers the bytes and
// sets *pieces to their number.
static size_t WritePieces(RefWriter& w, std::string_view text, char* cursor, int32_t* pieces)
{
    size_t written = 0, plain = 0;
    auto flush = [&](size_t end) {
        if (end > plain) {
            written += WriteRunText(cursor ? cursor + written : nullptr, text.substr(plain, end - plain));
            ++*pieces;
        }
    };
    for (size_t at = 0; at < text.size(); ++at) {
        int32_t n = 0, m = 0;
        size_t length = text[at] == '{' ? MatchRef(w, text.substr(at), &n, &m) : 0;
        if (length == 0)
            continue;
        flush(at);
        int32_t number = RefNumber(w, n);
        written += WriteRefChoice(cursor ? cursor + written : nullptr,
                                  static_cast<uint32_t>(number) | static_cast<uint32_t>(m) << 16);
        ++*pieces;
        at += length - 1;
        plain = at + 1;
    }
    if (plain > 0)
        flush(text.size());
    return written;
}

static bool CaptionRefWriter(const LayoutNode* node, char* cursor, size_t* length, const LayWriteOptions* options)
{
    auto& w = *reinterpret_cast<RefWriter*>(const_cast<LayWriteOptions*>(options));
    int32_t count = 0;
    const char* chars = node->nodeClass == kLayText ? LayTextGet(node, &count) : nullptr;
    if (!chars)
        return false;
    std::string_view text(chars, static_cast<size_t>(count));
    const bool marked = node == w.marker;
    if (marked)
        text.remove_prefix(1);
    int32_t pieces = 0;
    size_t body = WritePieces(w, text, nullptr, &pieces);
    const bool quotes = pieces > 0;
    if (!quotes && !marked)
        return false;
    if (!quotes && !text.empty()) {
        body = WriteRunText(nullptr, text);
        pieces = 1;
    }
    const bool row = pieces + (marked ? 1 : 0) > 1;
    size_t n = row ? LayPut(cursor, 0, "<H", 2) : 0;
    if (marked)
        n += LayPut(cursor, n, "<0>", 3);
    if (cursor && quotes)
        WritePieces(w, text, cursor + n, &pieces);
    else if (cursor && !text.empty())
        WriteRunText(cursor + n, text);
    n += body;
    if (row)
        n += LayPut(cursor, n, ">", 1);
    *length = n;
    return true;
}

// Gives the quoted objects consecutive stamps after w.stamp in list order;
// answers how many are quoted.
static uint16_t NumberQuoted(const RefWriter& w)
{
    uint16_t quoted = 0;
    for (uint16_t i = 1; i < CountOf(w.list); ++i) {
        SketchObject* object = ListObject(w.list, i);
        if (object && object->stamp == w.stamp)
            object->stamp = w.stamp + ++quoted;
    }
    gCurrentSketch->visitCounter = w.stamp + quoted;
    return quoted;
}

// Leaves the template and the quoted objects in the list.
static void DropUnquoted(const RefWriter& w)
{
    for (uint16_t i = CountOf(w.list); i-- > 1;) {
        SketchObject* object = ListObject(w.list, i);
        if (!object || object->stamp <= w.stamp)
            ListRemove(w.list, ListGet(w.list, i), true);
    }
}

StatusCode CaptionWriteRefMarkup(const LayoutNode* root, char** buffer, int32_t mode, ListHandle* list,
                                 size_t* length)
{
    *buffer = nullptr;
    *length = 0;
    if (mode == kCaptionWritePlain) {
        *buffer = WriteTree(root, {.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain}, length);
        return *buffer ? kStatusOk : kStatusNoMemory;
    }
    RefWriter w = {.options = {.fontMap = nullptr, .nodeWriter = CaptionRefWriter, .flags = kLayWriteShownChoice},
                   .list = *list, .marker = FindMarker(root), .stamp = ++gCurrentSketch->visitCounter,
                   .renumber = false};
    char* first = WriteTree(root, w.options, length);
    if (!first)
        return kStatusNoMemory;
    const uint16_t quoted = NumberQuoted(w);
    if (quoted == 0) {
        MemFree(first);
        *length = 0;
        return 2;
    }
    if (quoted + 1 < CountOf(*list)) {
        MemFree(first);
        w.renumber = true;
        if (!(first = WriteTree(root, w.options, length)))
            return kStatusNoMemory;
    }
    DropUnquoted(w);
    *buffer = first;
    return kStatusOk;
}

// ---- Merging

// What the new merged text is made of; the tree is owned until creation.
struct MergeText {
    TextInitRecord init;
    bool plain;  // not made from a template: the parents with values are hidden
};

// The caption's plain text is a template: longer than one character, "="
// first and quoting object 1.
static bool IsTemplateText(std::string_view text)
{
    char ref[32];
    size_t length = CaptionFormatValueRef(ref, sizeof ref, 1, 0, true);
    return text.size() > 1 && text[0] == '=' && text.find(std::string_view(ref, length)) != std::string_view::npos;
}

// Whether the first object is a template caption; 100 when its text cannot be written.
static StatusCode CheckTemplate(const SketchObject* first, bool* yes)
{
    *yes = false;
    if (!first || !IsCaption(first) || !TextData(first)->root)
        return kStatusOk;
    char* plain = nullptr;
    size_t length = 0;
    StatusCode status = CaptionWriteRefMarkup(TextData(first)->root, &plain, kCaptionWritePlain, nullptr, &length);
    if (status != kStatusOk)
        return status;
    *yes = IsTemplateText({plain, length});
    MemFree(plain);
    return kStatusOk;
}

// The template's text with references as the new tree; the template leaves
// the list. 2 nothing quoted, 3 markup that does not parse, 100 no memory.
static StatusCode CaptionBuildMergeTemplate(ListHandle* list, MergeText* merge)
{
    SketchObject* caption = ListObject(*list, 0);
    char* markup = nullptr;
    size_t length = 0;
    StatusCode status = CaptionWriteRefMarkup(TextData(caption)->root, &markup, kCaptionWriteRefs, list, &length);
    if (status != kStatusOk)
        return status;
    int32_t parsed = LayParseTemplateN(&merge->init.root, markup, length, nullptr);
    MemFree(markup);
    if (parsed > kLayParseWarning)
        return parsed == kLayParseNoMemory ? kStatusNoMemory : 3;
    ListRemove(*list, caption->handle, true);
    merge->init.style = TextData(caption)->style;
    return kStatusOk;
}

// A row quoting part 0 of every object, at the first caption's place in its style.
static StatusCode CaptionValueRefsLayout(ListHandle list, MergeText* merge)
{
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row)
        return kStatusNoMemory;
    bool placed = false;
    for (uint16_t i = 0; i < CountOf(list); ++i) {
        SketchObject* object = ListObject(list, i);
        LayoutNode* ref = object ? CaptionNewValueRef(object, i + 1, 0) : nullptr;
        if (!ref) {
            LayNodeFree(row);
            return kStatusNoMemory;
        }
        LayAppendChild(row, ref);
        if (!placed && IsCaption(object)) {
            placed = true;
            merge->init.x = object->bounds.left;
            merge->init.y = object->bounds.top;
            merge->init.style = TextData(object)->style;
        }
    }
    merge->init.root = row;
    merge->plain = true;
    return kStatusOk;
}

// Creates a text object of the row on the parents (taken over) from the
// record (whose tree is taken over); its object style and colour take the
// text's style. Null when it cannot be made.
static SketchObject* CreateMergedText(int32_t row, ListHandle parents, TextInitRecord* init)
{
    CreationRecord record{.row = row, .traced = 0, .visibility = kVisShown, .objClass = kClassText,
                          .lineStyle = 0, .kind = kKindMergedText, .color = 0};
    uint16_t status = 0;
    SketchObject* object = CreateObjectWithStyle(record, init, parents, 0, nullptr, &status, false);
    LayNodeFree(init->root);
    init->root = nullptr;
    if (!object)
        return nullptr;
    object->detail->style = TextData(object)->style;
    int32_t rgb = StyleColorToRGB(object->detail->style);
    if (rgb != kStyleNoColor)
        object->color = rgb;
    return object;
}

// Item 1 with the new text and item 5 with each parent's visibility.
static StatusCode RecordMerge(SketchObject* merged)
{
    const uint16_t count = CountOf(merged->parents);
    const UndoDescriptor descriptor = {.verb = kUndoVerbMergeText, .name = kUndoNameNone, .hidden = 0,
                                       .text = nullptr};
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(descriptor, 2, 4 + kHiddenEntryBytes * count, &cursor);
    if (!record)
        return kStatusNoMemory;
    UndoPushWord(&cursor, kUndoItemCreated, 4);
    *cursor++ = merged->handle;
    UndoPushWord(&cursor, kUndoItemMergedText, kHiddenEntryBytes * count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* parent = ObjParent(merged, i);
        *cursor++ = parent->handle;
        *cursor++ = static_cast<uint32_t>(parent->visibility);
    }
    return UndoCommit(record, false);
}

static void SelectOnly(SketchObject* object)
{
    SelClear();
    if (object->visibility == kVisShown && object->defined)
        SelAdd(object);
}

// Records, shows and selects the new merged text, hiding the parents with
// values after a plain merge; the text is deleted when the step cannot be made.
static StatusCode FinishMerge(SketchObject* merged, bool plain)
{
    if (RecordMerge(merged) != kStatusOk) {
        DeleteObject(merged, true, true);
        return kStatusNoMemory;
    }
    ObjRecomputeAndRedraw(merged);
    merged->defined = 1;
    for (uint16_t i = 0; plain && i < CountOf(merged->parents); ++i) {
        SketchObject* parent = ObjParent(merged, i);
        if (CaptionValueOps(parent)->hasValue(parent))
            SetObjectHiddenIfChanged(parent, kVisHiddenByProgram, false);
    }
    SelectOnly(merged);
    return kStatusOk;
}

static StatusCode MergeSelection()
{
    uint16_t count = 0;
    ListHandle list = 0;
    if (!SelToList(&count, &list, 0))
        return kStatusNoMemory;
    IntPoint at{};
    PlaceNewTextObject(&at, kClassText);
    MergeText merge = {.init = {.root = nullptr, .style = DefaultTextStyle(kTextCategoryCaption), .x = at.x,
                                .y = at.y},
                       .plain = false};
    bool isTemplate = false;
    StatusCode status = count == 0 ? 2 : CheckTemplate(ListObject(list, 0), &isTemplate);
    if (status == kStatusOk)
        status = isTemplate ? CaptionBuildMergeTemplate(&list, &merge) : CaptionValueRefsLayout(list, &merge);
    if (status != kStatusOk) {
        ListFree(&list);
        return status;
    }
    SketchObject* merged = CreateMergedText(kConstructionMergedText, list, &merge.init);
    return merged ? FinishMerge(merged, merge.plain) : kStatusNoMemory;
}

StatusCode CaptionMergeToPoint(SketchObject* value, SketchObject* point)
{
    ListHandle parents = 0;
    if (!ListAppend(&parents, point->handle) || !ListAppend(&parents, value->handle)) {
        ListFree(&parents);
        return kStatusNoMemory;
    }
    IntPoint at{};
    PlaceNewTextObject(&at, kClassText);
    TextInitRecord init = {
        .root = CaptionNewValueRef(value, 2, 0), .style = value->detail->style, .x = at.x, .y = at.y};
    if (!init.root) {
        ListFree(&parents);
        return kStatusNoMemory;
    }
    SketchObject* merged = CreateMergedText(kConstructionCaptionOfObject, parents, &init);
    if (!merged)
        return kStatusNoMemory;
    ObjRecomputeAndRedraw(merged);
    if (!ObjRecordCreateUndo(merged, true, 0))
        return kStatusNoMemory;
    SelectOnly(merged);
    return kStatusOk;
}

// Of the two selected objects the newer is the point when it is one.
static StatusCode MergeSelectionToPoint()
{
    SketchObject* newer = gCurrentSketch->selection;
    SketchObject* older = newer ? newer->detail->nextSelected : nullptr;
    if (!older || older->detail->nextSelected)
        return 2;
    if (!KindIsA(newer->kind, kKindPoint))
        std::swap(newer, older);
    if (!KindIsA(newer->kind, kKindPoint))
        return 2;
    return CaptionMergeToPoint(older, newer);
}

StatusCode CaptionMergeCommand(int32_t toPoint)
{
    StatusCode status = toPoint ? MergeSelectionToPoint() : MergeSelection();
    if (status != kStatusOk)
        HostBeep();
    return status;
}

// ---- Splitting

static bool HasListedChild(const SketchObject* object)
{
    for (uint16_t i = 0; i < CountOf(object->children); ++i)
        if (ObjIsListed(ListObject(object->children, i)))
            return true;
    return false;
}

StatusCode CaptionSplit(SketchObject* object)
{
    const uint16_t count = CountOf(object->parents);
    const bool dependents = HasListedChild(object);
    const bool own = !dependents || object->visibility == kVisShown;
    const UndoDescriptor descriptor = {.verb = kUndoVerbSplitText, .name = kUndoNameNone, .hidden = 0,
                                       .text = nullptr};
    uint32_t* cursor = nullptr;
    const uint32_t ownType = dependents ? kUndoItemHidden : kUndoItemDeleted;
    const uint32_t ownBytes = own ? UndoObjectEntryBytes(ownType) : 0;
    UndoRecord* record = UndoBegin(descriptor, own ? 2 : 1, ownBytes + kHiddenEntryBytes * count, &cursor);
    if (!record)
        return kStatusNoMemory;
    if (own) {
        UndoPushWord(&cursor, ownType, ownBytes);
        *cursor++ = object->handle;
        if (dependents)
            *cursor++ = kVisHiddenByUser;  // the replay at once hides it
    }
    UndoPushWord(&cursor, kUndoItemSplitText, kHiddenEntryBytes * count);
    for (uint16_t i = 0; i < count; ++i) {
        *cursor++ = ListGet(object->parents, i);
        *cursor++ = kVisShown;
    }
    return UndoCommit(record, true);
}

static bool IsMerged(const SketchObject* object)
{
    return object && object->objClass == kClassText && object->kind == kKindMergedText;
}

StatusCode CaptionSplitAsk()
{
    SketchObject* object = gCurrentSketch->selection;
    if (!IsMerged(object))
        return kStatusOk;
    if (object->row == kConstructionMergedText && CaptionHasOwnText(object) &&
        !AskAlert(kAlertSplitTemplate, false, 1))
        return kStatusOk;
    return CaptionSplit(object);
}

StatusCode CaptionSplitCommand(SketchObject* object)
{
    if (!IsMerged(object))
        return kStatusOk;
    StatusCode question = object->row == kConstructionCaptionOfObject ? kAlertSplitFromPoint
                          : CaptionHasOwnText(object)                ? kAlertSplitEditTemplate
                                                                     : kAlertSplitEdit;
    return AskAlert(question, false, 1) ? CaptionSplit(object) : kStatusOk;
}

// ---- Undo items 5 and 8

void CaptionSwapHidden(bool undo, bool split, uint32_t* entries, uint32_t bytes)
{
    for (uint32_t i = 0; i + 1 < bytes / 4; i += 2) {
        SketchObject* object = ObjFromHandle(entries[i]);
        if (!object)
            continue;
        const auto stored = static_cast<int32_t>(entries[i + 1]);
        if (stored != object->visibility) {
            entries[i + 1] = static_cast<uint32_t>(object->visibility);
            SetObjectHidden(object, stored, false);
        }
        if (undo != split && object->defined && object->visibility == kVisShown && ObjIsListed(object))
            SelAdd(object);
    }
}

static StatusCode ReplayMerged(const UndoItem& item, const uint32_t*, bool undo)
{
    CaptionSwapHidden(undo, false, item.data, item.length);
    return kStatusOk;
}

static StatusCode ReplaySplit(const UndoItem& item, const uint32_t*, bool undo)
{
    CaptionSwapHidden(undo, true, item.data, item.length);
    return kStatusOk;
}

void CaptionInstallMergeUndoItems()
{
    UndoInstallItem(kUndoItemMergedText, {.replay = ReplayMerged, .release = nullptr});
    UndoInstallItem(kUndoItemSplitText, {.replay = ReplaySplit, .release = nullptr});
}
