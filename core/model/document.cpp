// Pages are owned by their document: a page's parent is the document, and
// removing a page with free set frees its sketch. The document's currentPage
// never names a page that is no longer in it.
#include "core/model/document.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/base/memory.h"
#include "core/base/random.h"
#include "core/base/strings.h"
#include "core/model/classes.h"
#include "core/model/hooks.h"
#include "core/model/tool_list.h"
#include "core/model/document_host.h"
#include "core/model/host_calls.h"
#include "core/model/motion_tick.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"

int32_t gUntitledCounter = 0;
bool gMenusFromCore = false;
std::span<const uint8_t> gAltMenuStream;

// The command bucket of the Save command.
static constexpr int32_t kBucketModified = 4;

struct SlotShape {
    size_t elementSize;
    int32_t growth;
    int32_t first;
};

// By slot number; slot 2 keeps no array.
static constexpr SlotShape kSlotShapes[kDocSlotCount] = {
    {.elementSize = 0, .growth = 0, .first = 0},
    {.elementSize = sizeof(Sketch*), .growth = 3, .first = 1},
    {.elementSize = 0, .growth = 0, .first = 0},
    {.elementSize = sizeof(DocMenuStream), .growth = 1, .first = 1},
    {.elementSize = sizeof(uint32_t), .growth = 1, .first = 1},
};

inline constexpr uint16_t kEntryUntitled = 7;
inline constexpr uint16_t kEntryCopy = 8;
inline constexpr uint16_t kEntryCopyNumbered = 9;
inline constexpr int32_t kExtensionLength = 4;
inline constexpr int32_t kPageIdDraws = 64;

static Sketch** Pages(const Document* document)
{
    return static_cast<Sketch**>(document->slots[kDocSlotPages].items);
}

static DocMenuStream* MenuStreams(const Document* document)
{
    return static_cast<DocMenuStream*>(document->slots[kDocSlotMenus].items);
}

static ToolList* Tools(const Document* document)
{
    return static_cast<ToolList*>(document->slots[kDocSlotTools].items);
}

StatusCode NewDocument(Document** document, void* owner)
{
    *document = static_cast<Document*>(MemAlloc(sizeof(Document), kMemZero));
    if (!*document)
        return kStatusNoMemory;
    (*document)->owner = owner;
    (*document)->readWords[0] = (*document)->readWords[1] = 1;
    (*document)->showPageTabs = 1;
    return kStatusOk;
}

// Leaves no front sketch, with the current sketch as it was unless it was the front one.
static void LeaveNoFront()
{
    Sketch* previous = nullptr;
    SetCurrentSketch(nullptr, &previous);
    ActivateSketch();
    if (previous != gFrontSketch)
        SetCurrentSketch(previous, nullptr);
}

void FreeDocument(Document* document)
{
    if (!document)
        return;
    const bool wasFront = document == gFrontDocument;
    for (int32_t slot = 1; slot < kDocSlotCount; ++slot)
        DocClearSlot(document, slot);
    if (wasFront && gFrontSketch)
        LeaveNoFront();
    if (gCurrentDocument == document)
        SetCurrentSketch(nullptr, nullptr);
    MemFree(document);
}

static void ClearTools(Document* document)
{
    ToolList* tools = Tools(document);
    if (!tools)
        return;
    const bool forgot = kCoreHooks.forgetToolList(tools);
    ToolListFree(tools);
    document->slots[kDocSlotTools].items = nullptr;
    if (forgot)
        kCoreHooks.refreshCustomToolButton();
}

void DocClearSlot(Document* document, int32_t slot)
{
    if (slot < 1 || slot >= kDocSlotCount)
        return;
    if (slot == kDocSlotTools) {
        ClearTools(document);
        return;
    }
    DocSlot& s = document->slots[slot];
    if (slot == kDocSlotPages)
        document->currentPage = nullptr;
    for (int32_t i = s.count - 1; i >= 0 && slot != kDocSlotReserved; --i)
        RemoveDocumentItem(document, i, slot, true);
    MemFree(s.items);
    s = {.items = nullptr, .count = 0, .capacity = 0};
}

StatusCode DocSlotReserve(Document* document, int32_t slot, int32_t extra)
{
    if (slot < 1 || slot >= kDocSlotCount)
        return kStatusInternal;
    DocSlot& s = document->slots[slot];
    if (slot == kDocSlotTools) {
        if (!s.items)
            s.items = ToolListCreate(0, document);
        return s.items ? kStatusOk : kStatusNoMemory;
    }
    const SlotShape& shape = kSlotShapes[slot];
    const int32_t need = s.count + extra - s.capacity;
    if (s.items && need <= 0)
        return kStatusOk;
    const int32_t capacity = s.items ? s.capacity + std::max(need, shape.growth) : std::max(shape.first, s.count + extra);
    void* block = s.items;
    if (!MemRealloc(&block, static_cast<size_t>(capacity) * shape.elementSize, true))
        return kStatusNoMemory;
    s.items = block;
    s.capacity = capacity;
    return kStatusOk;
}

// Appends a page that has its id; the first page becomes the current one.
static void AppendPage(Document* document, Sketch* page, void* viewData)
{
    DocSlot& s = document->slots[kDocSlotPages];
    page->viewOwner = viewData;
    page->parent = document;
    Pages(document)[s.count++] = page;
    if (s.count == 1)
        document->currentPage = page;
}

static StatusCode ReservePage(Document* document)
{
    if (DocPageCount(document) >= kDocMaxPages)
        return kStatusNoMemory;
    return DocSlotReserve(document, kDocSlotPages, 1);
}

StatusCode AddDocumentItem(Document* document, Sketch** page, int32_t slot, void* viewData)
{
    if (page)
        *page = nullptr;
    if (slot == kDocSlotMenus) {
        StatusCode status = DocSlotReserve(document, slot, 1);
        if (status == kStatusOk)
            MenuStreams(document)[document->slots[slot].count++] = {.block = nullptr, .length = 0};
        return status;
    }
    if (slot != kDocSlotPages)
        return kStatusInternal;
    StatusCode status = ReservePage(document);
    if (status != kStatusOk)
        return status;
    Sketch* made = SkCreate(0, document);
    if (!made)
        return kStatusNoMemory;
    made->pageId = NewPageId(document);
    AppendPage(document, made, viewData);
    if (page)
        *page = made;
    return kStatusOk;
}

StatusCode DocAddMenuStream(Document* document, std::span<const uint8_t> data)
{
    auto* block = static_cast<uint8_t*>(MemAlloc(std::max<size_t>(data.size(), 1), 0));
    if (!block)
        return kStatusNoMemory;
    if (AddDocumentItem(document, nullptr, kDocSlotMenus, nullptr) != kStatusOk) {
        MemFree(block);
        return kStatusNoMemory;
    }
    if (!data.empty())
        std::memcpy(block, data.data(), data.size());
    MenuStreams(document)[document->slots[kDocSlotMenus].count - 1] = {
        .block = block, .length = static_cast<uint32_t>(data.size())};
    return kStatusOk;
}

StatusCode DocAttachItem(Document* document, void* item, int32_t slot, void* viewData)
{
    if (slot == kDocSlotTools) {
        if (DocSlotReserve(document, slot, 1) != kStatusOk)
            return kStatusNoMemory;
        auto* tools = Tools(document);
        bool added = ToolListAddKeepCurrent(&tools, *static_cast<const ToolEntry*>(item), 0);
        document->slots[slot].items = tools;
        return added ? kStatusOk : kStatusNoMemory;
    }
    if (slot != kDocSlotPages)
        return kStatusInternal;
    StatusCode status = ReservePage(document);
    if (status != kStatusOk)
        return status;
    auto* page = static_cast<Sketch*>(item);
    page->parent = document;
    if (page->pageId == 0 || PageIdInUse(page, document))
        page->pageId = NewPageId(document);
    AppendPage(document, page, viewData);
    return kStatusOk;
}

static void RemovePage(Document* document, int32_t index, bool free)
{
    DocSlot& s = document->slots[kDocSlotPages];
    Sketch* page = Pages(document)[index];
    if (page == gFrontSketch) {
        SetCurrentSketch(nullptr, nullptr);
        ActivateSketch();
    }
    if (page->firstObject || UndoIsModified(page))
        SetDocumentModified(document, 1);
    if (document->currentPage == page)
        document->currentPage = nullptr;
    if (free) {
        page->parent = nullptr;
        SkFree(page);
    }
    std::copy(Pages(document) + index + 1, Pages(document) + s.count, Pages(document) + index);
    --s.count;
}

bool RemoveDocumentItem(Document* document, int32_t index, int32_t slot, bool free)
{
    const DocSlot& s = document->slots[slot >= 0 && slot < kDocSlotCount ? slot : 0];
    if (index < 0 || index >= s.count)
        return false;
    if (slot == kDocSlotPages) {
        RemovePage(document, index, free);
        return true;
    }
    if (slot == kDocSlotMenus) {
        DocMenuStream& menu = MenuStreams(document)[index];
        MemFree(menu.block);
        menu = {.block = nullptr, .length = 0};
        return true;
    }
    return false;
}

static int32_t PageIndex(const Document* document, const Sketch* page)
{
    for (int32_t i = DocPageCount(document) - 1; i >= 0; --i) {
        if (Pages(document)[i] == page)
            return i;
    }
    return -1;
}

static bool IdUsed(const Document* document, uint16_t id, const Sketch* except)
{
    for (int32_t i = 0; i < DocPageCount(document); ++i) {
        if (Pages(document)[i] != except && Pages(document)[i]->pageId == id)
            return true;
    }
    return false;
}

// Random draws first; when they keep hitting used ids, the next free id after
// the last draw, so that the search always ends.
uint16_t NewPageId(const Document* document)
{
    if (DocPageCount(document) >= kDocMaxPages)
        return 0;
    uint16_t id = 0;
    for (int32_t draw = 0; draw < kPageIdDraws; ++draw) {
        id = static_cast<uint16_t>(RandNext() | kPageIdBit);
        if (!IdUsed(document, id, nullptr))
            return id;
    }
    std::bitset<kDocMaxPages> used;
    for (int32_t i = 0; i < DocPageCount(document); ++i)
        used.set(Pages(document)[i]->pageId & 0x7FFF);
    for (int32_t step = 1; step <= kDocMaxPages; ++step) {
        const auto low = static_cast<uint16_t>((id + step) & 0x7FFF);
        if (!used.test(low))
            return static_cast<uint16_t>(low | kPageIdBit);
    }
    return 0;
}

bool PageIdInUse(const Sketch* page, const Document* document)
{
    return IdUsed(document, page->pageId, page);
}

int32_t DocPageCount(const Document* document)
{
    return document ? document->slots[kDocSlotPages].count : 0;
}

Sketch* GetPage(const Document* document, int32_t index)
{
    if (index < 0 || index >= DocPageCount(document))
        return nullptr;
    return Pages(document)[index];
}

int32_t CurrentPageIndex(const Document* document)
{
    if (!document || !document->currentPage)
        return -1;
    return PageIndex(document, document->currentPage);
}

Sketch* FindPageById(const Document* document, uint16_t id, int32_t* index)
{
    *index = -1;
    for (int32_t i = 0; i < DocPageCount(document); ++i) {
        if (Pages(document)[i]->pageId == id) {
            *index = i;
            return Pages(document)[i];
        }
    }
    return nullptr;
}

StatusCode GoToPage(Document* document, int32_t index)
{
    const int32_t old = CurrentPageIndex(document);
    if (index == old)
        return kStatusOk;
    if (int32_t veto = CheckPageChange(document, index))
        return veto;
    Sketch* previous = nullptr;
    SetCurrentSketch(document->currentPage, &previous);
    if (document->currentPage) {
        HostRefreshViewRect(document->currentPage);
        SkStopMotion(document->currentPage);
    }
    Sketch* page = GetPage(document, index);
    document->currentPage = page;
    SetCurrentSketch(page, nullptr);
    if (document == gFrontDocument || !gFrontDocument)
        ActivateSketch();
    ShowCurrentPage(document, old, index);
    SetCurrentSketch(previous, nullptr);
    return kStatusOk;
}

static SketchObject* FindButton(const Sketch* page, int32_t buttonId)
{
    for (SketchObject* o = page->firstObject; o; o = o->next) {
        if (o->objClass == kClassButton && kCoreHooks.buttonId(o) == buttonId)
            return o;
    }
    return nullptr;
}

StatusCode GoToPageForLink(int32_t pageIndex, int32_t buttonId)
{
    auto* document = static_cast<Document*>(gCurrentDocument);
    if (!document || pageIndex < 0 || pageIndex >= DocPageCount(document))
        return kStatusPageMissing;
    StatusCode status = GoToPage(document, pageIndex);
    if (status != kStatusOk || buttonId == 0)
        return status;
    SketchObject* button = FindButton(GetPage(document, pageIndex), buttonId);
    if (!button)
        return kStatusButtonMissing;
    SketchScope scope(GetPage(document, pageIndex));
    return kCoreHooks.performButton(button);
}

int32_t DocApplyMenus(Document* document, bool force)
{
    const bool own = document && document->slots[kDocSlotMenus].count > 0;
    if (!force && !own && gMenusFromCore)
        return 1;
    std::span<const uint8_t> candidates[3];
    size_t count = 0;
    if (own)
        candidates[count++] = {MenuStreams(document)[0].block, MenuStreams(document)[0].length};
    if (!gAltMenuStream.empty())
        candidates[count++] = gAltMenuStream;
    candidates[count++] = MenuBuiltInStream();
    int32_t result = 4;
    for (size_t i = 0; i < count; ++i) {
        result = BuildMenuBar(candidates[i]);
        if (result <= 2)
            break;
    }
    gMenusFromCore = !own;
    return result;
}

StatusCode DocReadProgress(StreamHandle stream, LongOperation* progress)
{
    if (!progress)
        return kStatusOk;
    int64_t position = 0;
    StreamTell(stream, &position);
    const int64_t reported = std::clamp<int64_t>(position / 16, 0, INT32_MAX);
    return PollLongOperation(static_cast<int32_t>(reported), progress) ? kStatusOk : kStatusCancelled;
}

void MakeUntitledName(char* buffer, int32_t capacity)
{
    if (capacity <= 0)
        return;
    char format[256];
    GetListString256(kListInterfaceWords, kEntryUntitled, format);
    do {
        ++gUntitledCounter;
        std::snprintf(buffer, static_cast<size_t>(capacity), format, gUntitledCounter);
    } while (!IsDocumentNameFree(buffer));
}

static int32_t DecimalDigits(int32_t n)
{
    int32_t digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// Formats the copy name into result: the base cut to the precision (never
// below 0), then the extension, all within capacity - 1 characters. False when
// even an empty base leaves no room for the whole suffix and extension.
static bool FormatCopyName(char* result, int32_t capacity, const char* base, const char* extension, int32_t number)
{
    char format[256];
    GetListString256(kListInterfaceWords, number ? kEntryCopyNumbered : kEntryCopy, format);
    const int32_t extensionLength = static_cast<int32_t>(std::strlen(extension));
    const int32_t suffix = number ? 5 + DecimalDigits(number) : 5;  // " copy" and " copy N"
    const int32_t given = number ? capacity - 11 - DecimalDigits(number) : capacity - 10;
    const int32_t precision = std::max(0, std::min(given, capacity - 1 - suffix - extensionLength));
    const auto size = static_cast<size_t>(capacity);
    if (number)
        std::snprintf(result, size, format, precision, base, number);
    else
        std::snprintf(result, size, format, precision, base);
    const size_t used = std::strlen(result);
    std::snprintf(result + used, size - used, "%s", extension);
    return capacity - 1 >= suffix + extensionLength;
}

void MakeCopyName(char* name, int32_t capacity)
{
    if (capacity <= 0)
        return;
    char base[256];
    char extension[kExtensionLength + 1] = "";
    std::snprintf(base, sizeof base, "%s", name);
    const size_t length = std::strlen(base);
    if (length > kExtensionLength && base[length - kExtensionLength] == '.') {
        std::memcpy(extension, base + length - kExtensionLength, kExtensionLength + 1);
        base[length - kExtensionLength] = 0;
    }
    char result[256];
    const int32_t room = std::min<int32_t>(capacity, sizeof result);
    // Numbers that no longer fit would all give the same name: stop there.
    bool fits = FormatCopyName(result, room, base, extension, 0);
    for (int32_t number = 2; fits && !IsDocumentNameFree(result); ++number)
        fits = FormatCopyName(result, room, base, extension, number);
    std::snprintf(name, static_cast<size_t>(capacity), "%s", result);
}

// ---- Modified state ----

void SetDocumentModified(Document* document, int32_t flag)
{
    if (!document)
        return;
    document->modified = flag;
    if (document == gFrontDocument)
        kCoreHooks.markCommandsDirty(kBucketModified);
}

bool DocumentNeedsSave(const Document* document)
{
    if (!document)
        return false;
    if (document->modified)
        return true;
    for (int32_t i = 0; i < DocPageCount(document); ++i) {
        if (UndoIsModified(GetPage(document, i)))
            return true;
    }
    const ToolList* tools = Tools(document);
    for (int32_t i = 0; i < ToolListCount(tools); ++i) {
        if (ToolListTestFlags(tools, i, kToolAddedSinceSave | kToolChangedSinceSave))
            return true;
    }
    return false;
}

void DocCommitSave(Document* document)
{
    for (int32_t i = 0; i < DocPageCount(document); ++i) {
        Sketch* page = GetPage(document, i);
        page->undoAtSave = page->undoNewest;
    }
    ToolList* tools = Tools(document);
    for (int32_t i = 0; i < ToolListCount(tools); ++i)
        ToolListClearFlags(tools, i, kToolAddedSinceSave | kToolChangedSinceSave);
    SetDocumentModified(document, 0);
}
