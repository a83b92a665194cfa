// Headers come lazily: a header waits until the first item after it, and is
// then put in front of it with a separator.
#include "core/interaction/tool_menu.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/base/strings.h"
#include "core/base/string_lists.h"
#include "core/files/document_file.h"
#include "core/files/sketch_stream.h"
#include "core/interaction/command_host.h"
#include "core/interaction/tool_create.h"
#include "core/model/document.h"
#include "core/model/document_host.h"
#include "core/model/motion_platform.h"
#include "core/model/sketch.h"
#include "core/model/tool_list.h"
#include "core/values/calculator.h"

namespace {

// Builds the custom-tool menu as two things in step: items in the platform menu, and a table of
// entries from which an item's id leads back to its tool, text and enabled state. A Builder
// travels through the adding functions with the menu being filled, the waiting header and a
// failure mark that makes later additions do nothing. ToolMenuBuild must have filled the record
// before ids are looked up or picked. Lists from the tool folder live in one growing array,
// gFolder, which is read after the open documents.
enum : int16_t {
    kTextTool = -1,
    kTextSeparator = -2,
    kEntryCreate = 3,
    kEntryOptions = 4,
    kEntryShowScript = 5,
    kEntryHideScript = 6,
    kEntryThisDocument = 11,
    kEntryOtherDocuments = 12,
    kEntryToolFolder = 13,
    kEntryFromOther = 14,
    kEntryFromFolder = 15,
    kEntryNoTools = 16,
};

struct FolderDoc {
    ToolList* list;
    char name[kFolderNameMax + 1];
};

// The array and the lists its rows point to belong to this code: ToolMenuLoadFolderDoc detaches a
// list from its document before that is freed, and ToolMenuFreeFolderDocs releases them.
FolderDoc* gFolder = nullptr;
int32_t gFolderCount = 0;
bool gFolderReading = false;

ToolList* DocumentTools(const Document* document)
{
    return document ? static_cast<ToolList*>(document->slots[kDocSlotTools].items) : nullptr;
}

// One record serves the whole menu while the menu field is switched to a submenu and back, so ids
// run on through the submenus without repeating.
struct Builder {
    void* menu;
    ToolMenu* record;
    int16_t header;  // waiting, 0 none
    bool failed;
};

// Puts the entry in the table and the matching item in the menu. The table starts at 16 entries
// and doubles when full, so the 17th entry makes it 32. The enabled state is not among the flags
// passed on; it stays in the entry, where ToolMenuPick reads it.
bool Append(Builder* b, ToolMenuEntry entry)
{
    ToolMenu* r = b->record;
    if (r->count == r->capacity) {
        void* block = r->entries;
        const int32_t capacity = r->capacity ? r->capacity * 2 : 16;
        if (!block) {
            block = MemAlloc(static_cast<size_t>(capacity) * sizeof(ToolMenuEntry), 0);
            if (!block)
                return false;
        } else if (!MemRealloc(&block, static_cast<size_t>(capacity) * sizeof(ToolMenuEntry), false)) {
            return false;
        }
        r->entries = static_cast<ToolMenuEntry*>(block);
        r->capacity = capacity;
    }
    // The id comes from the count before it is raised: the first entry gets id 1 at position 0,
    // the fifth id 5 at position 4. ToolMenuFind relies on this and subtracts.
    entry.id = kToolMenuFirstId + r->count;
    r->entries[r->count++] = entry;
    int32_t flags = entry.text == kTextSeparator ? kMenuItemSeparator : kMenuItemPlain;
    if (entry.checked)
        flags |= kMenuItemChecked;
    AppendMenuItem(b->menu, entry.id, flags);
    return true;
}

// The waiting header goes in before the first item that follows it.
bool EmitHeader(Builder* b)
{
    if (!b->header)
        return true;
    const int16_t header = b->header;
    b->header = 0;
    return Append(b, {0, nullptr, 0, kTextSeparator, false, false}) && Append(b, {0, nullptr, 0, header, false, false});
}

void Add(Builder* b, ToolList* list, int32_t index, int16_t text, bool enabled, bool checked)
{
    if (b->failed)
        return;
    if (!EmitHeader(b)) {
        b->failed = true;
        return;
    }
    b->failed = !Append(b, {0, list, index, text, enabled, checked});
}

void AddTools(Builder* b, ToolList* list)
{
    // An entry without a tool is still listed, but disabled. The check mark needs both the list
    // and the index to match, since the same index can occur in several lists.
    CurrentTool current{};
    ToolGetCurrent(&current);
    for (int32_t i = 0; i < ToolListCount(list); ++i)
        Add(b, list, i, kTextTool, list->entries[i].tool != nullptr, current.list == list && current.index == i);
}

// The list's tools in a submenu of the title, after the waiting header.
void AddToolsSubmenu(Builder* b, ToolList* list, const char* title)
{
    if (b->failed)
        return;
    // The header goes out while b->menu is still the parent; otherwise the first tool would carry
    // it into the submenu.
    void* popup = EmitHeader(b) ? CreatePopup(b->menu, title) : nullptr;
    if (!popup) {
        b->failed = true;
        return;
    }
    void* const parent = std::exchange(b->menu, popup);
    AddTools(b, list);
    b->menu = parent;
}

// The document's title without a ".vrk" or ".VRK" ending, cut to 35 characters.
void SubmenuTitle(const Document* document, char (&title)[kFolderNameMax + 1])
{
    // The ending comes off before the cut. A 37-character title ending in ".vrk" keeps its first
    // 33 characters; cut to 35 first, it would end in a stray ".v" that no longer matches.
    char full[256];
    GetDocumentTitle(document, full, sizeof full);
    std::string_view name(full);
    if (name.ends_with(".vrk") || name.ends_with(".VRK"))
        name.remove_suffix(4);
    name = name.substr(0, kFolderNameMax);
    name.copy(title, name.size());
    title[name.size()] = 0;
}

struct OtherDocs {
    Builder* builder;
    const Document* front;
    bool any;
};

void AddOtherDocument(Document* document, Sketch*, void* data)
{
    auto* other = static_cast<OtherDocs*>(data);
    if (document == other->front || ToolListCount(DocumentTools(document)) == 0)
        return;
    other->any = true;
    if (!other->builder)
        return;
    char title[kFolderNameMax + 1];
    SubmenuTitle(document, title);
    AddToolsSubmenu(other->builder, DocumentTools(document), title);
}

bool OthersHaveTools(const Document* front)
{
    OtherDocs other{nullptr, front, false};
    ForEachOpenSketch(AddOtherDocument, &other);
    for (int32_t i = 0; i < gFolderCount && !other.any; ++i)
        other.any = ToolListCount(gFolder[i].list) > 0;
    return other.any;
}

}  // namespace

// The front document is excluded from the second search just when it is to be ignored. Otherwise
// null is passed, which excludes nothing, and a front document that gets that far has no tools to
// count.
bool ToolMenuHasTools(bool ignoreFront)
{
    const auto* front = static_cast<const Document*>(gFrontDocument);
    if (!ignoreFront && ToolListCount(DocumentTools(front)) > 0)
        return true;
    return OthersHaveTools(ignoreFront ? front : nullptr);
}

bool ToolMenuBuild(void* menu, ToolMenu* record, void* frontDocument)
{
    // ToolMenuFree clears the whole record, the mode included, so the mode is carried over by
    // hand.
    const int32_t mode = record->mode;
    ToolMenuFree(record);
    record->mode = mode;
    auto* front = static_cast<Document*>(frontDocument);
    Builder b{menu, record, 0, false};
    const bool anyTool = ToolMenuHasTools(false);
    if (mode == kToolMenuToolbox) {
        const bool selection = gFrontSketch && gFrontSketch->selection;
        Add(&b, nullptr, kToolMenuCreate, kEntryCreate, selection, false);
        Add(&b, nullptr, kToolMenuOptions, kEntryOptions, anyTool && gFrontSketch, false);
        Add(&b, nullptr, kToolMenuScriptView, IsScriptViewVisible() ? kEntryHideScript : kEntryShowScript, anyTool, false);
        b.header = kEntryThisDocument;
        AddTools(&b, DocumentTools(front));
    }
    // A front document without tools leaves its header waiting; dropped here, it cannot land in
    // front of the next section.
    b.header = 0;
    if (OthersHaveTools(front)) {
        b.header = mode == kToolMenuToolbox ? kEntryOtherDocuments : kEntryFromOther;
        OtherDocs other{&b, front, false};
        ForEachOpenSketch(AddOtherDocument, &other);
        b.header = mode == kToolMenuToolbox ? kEntryToolFolder : kEntryFromFolder;
        for (int32_t i = 0; i < gFolderCount; ++i)
            if (ToolListCount(gFolder[i].list) > 0)
                AddToolsSubmenu(&b, gFolder[i].list, gFolder[i].name);
    } else if (mode == kToolMenuCopyFrom) {
        Add(&b, nullptr, 0, kEntryNoTools, false, false);
    }
    if (b.failed)
        ToolMenuFree(record);
    return !b.failed;
}

// The result points into the record's table and holds until the record is built again or freed. Id
// 0 gives position -1 and an id past the count is out of range; both yield null.
const ToolMenuEntry* ToolMenuFind(const ToolMenu* record, int32_t id)
{
    const int32_t i = id - kToolMenuFirstId;
    return i >= 0 && i < record->count ? &record->entries[i] : nullptr;
}

bool ToolMenuItemText(const ToolMenu* record, int32_t id, char* buffer, int32_t size)
{
    const ToolMenuEntry* e = ToolMenuFind(record, id);
    if (!e || size < 1)
        return false;
    // A separator matches neither case below and so keeps this empty text, with true as the
    // result.
    buffer[0] = 0;
    if (e->text == kTextTool) {
        char name[kToolMenuNameMax + 1];
        ToolListGetName(e->list, e->index, name, sizeof name);
        std::strncpy(buffer, name, static_cast<size_t>(size) - 1);
        buffer[size - 1] = 0;
    } else if (e->text >= 0) {
        GetListString(kListInterfaceWords, static_cast<uint16_t>(e->text), buffer, static_cast<size_t>(size));
    }
    return true;
}

bool ToolMenuPick(int32_t id, ToolMenu* record, bool shift)
{
    const ToolMenuEntry* e = ToolMenuFind(record, id);
    if (!e || !e->enabled)
        return false;
    if (e->list && record->mode == kToolMenuToolbox) {
        if (ToolSelect(e->list, e->index) && shift)
            ShowScriptView(1);
        return true;
    }
    if (e->list) {
        // Copy into the front document: through the tool stream and back.
        Sketch* tool = nullptr;
        StatusCode status = ToolListGetTool(e->list, e->index, &tool);
        uint8_t* data = nullptr;
        size_t length = 0;
        StreamHandle stream = 0;
        if (status == kStatusOk && (status = StreamOpenMemoryWrite(0, &stream)) == kStatusOk) {
            status = SkFileWriteTool(stream, tool, nullptr);
            StreamClose(stream, nullptr);
            // A detached buffer belongs to this function from here on; without one, the stream's
            // memory is freed instead.
            data = status == kStatusOk ? StreamDetachBuffer(stream, &length) : nullptr;
            if (!data)
                StreamFreeMemory(stream);
        }
        if (tool)
            ToolListRelease(e->list, e->index);
        Sketch* copy = nullptr;
        auto* front = static_cast<Document*>(gFrontDocument);
        if (data && front && StreamOpenMemoryRead(data, length, &stream) == kStatusOk) {
            const SaveOptions values{.context = kContextTool, .sectionLevel = 4, .formatLevel = 4};
            status = SkFileRead(stream, &copy, nullptr, nullptr, false, values, nullptr);
            StreamFreeMemory(stream);
            // The read stream has released the buffer, so the pointer is cleared to keep MemFree
            // below from freeing it twice.
            data = nullptr;
        }
        MemFree(data);
        ToolEntry entry{.tool = copy, .tag = 0, .useCount = 0, .flags = kToolAddedSinceSave};
        if (copy && DocAttachItem(front, &entry, kDocSlotTools, nullptr) != kStatusOk) {
            SkFree(copy);
            status = kStatusNoMemory;
        }
        if (StatusIsFailure(status) || !copy)
            ReportAlert(status ? status : kStatusNoMemory, 1);
        return true;
    }
    if (e->index == kToolMenuCreate)
        ToolCreateCommand();
    else if (e->index == kToolMenuScriptView)
        ShowScriptView(IsScriptViewVisible() ? 0 : 1);
    return true;
}

void ToolMenuFree(ToolMenu* record)
{
    MemFree(record->entries);
    *record = {};
}

StatusCode ToolMenuLoadFolderDoc(const char* path, const char* name)
{
    if (gFolderReading)
        return kStatusStreamBusy;
    gFolderReading = true;
    StreamHandle stream = 0;
    StatusCode status = StreamOpenFileRead(path, &stream);
    Document* document = nullptr;
    if (status == kStatusOk) {
        int32_t copy = 0;
        status = DocFileRead(stream, &document, &copy, nullptr, nullptr, true);
        StreamClose(stream, nullptr);
        StreamFreeMemory(stream);
    }
    gFolderReading = false;
    ToolList* list = DocumentTools(document);
    // A document without tools is no failure: nothing is added and the result is kStatusOk.
    if (StatusIsFailure(status) || ToolListCount(list) == 0) {
        FreeDocument(document);
        return StatusIsFailure(status) ? status : kStatusOk;
    }
    void* block = gFolder;
    // The array grows by one row before the list is detached, so on failure FreeDocument still
    // disposes of document and list together.
    const size_t bytes = static_cast<size_t>(gFolderCount + 1) * sizeof(FolderDoc);
    if (!block ? !(block = MemAlloc(bytes, 0)) : !MemRealloc(&block, bytes, false)) {
        FreeDocument(document);
        return kStatusNoMemory;
    }
    gFolder = static_cast<FolderDoc*>(block);
    FolderDoc& doc = gFolder[gFolderCount++];
    doc.list = list;
    // A null name counts as empty. "Circles.vrk" has 11 characters, loses 4 and is stored as the 7
    // of "Circles".
    size_t n = name ? std::strlen(name) : 0;
    if (n >= 4 && (std::strcmp(name + n - 4, ".vrk") == 0 || std::strcmp(name + n - 4, ".VRK") == 0))
        n -= 4;
    n = std::min<size_t>(n, kFolderNameMax);
    if (n)
        std::memcpy(doc.name, name, n);
    doc.name[n] = 0;
    // The slot is emptied and the owner cleared first, so that FreeDocument leaves the list alone
    // and the list keeps no pointer to a document that is gone.
    document->slots[kDocSlotTools].items = nullptr;
    ToolListSetOwner(list, nullptr);
    FreeDocument(document);
    return kStatusOk;
}

int32_t ToolMenuFolderCount()
{
    return gFolderCount;
}

ToolList* ToolMenuFolderList(int32_t i, const char** name)
{
    if (i < 0 || i >= gFolderCount)
        return nullptr;
    // The name points into gFolder, which may move when another document is loaded; the list
    // pointer does not depend on the array's place.
    if (name)
        *name = gFolder[i].name;
    return gFolder[i].list;
}

void ToolMenuFreeFolderDocs()
{
    for (int32_t i = 0; i < gFolderCount; ++i) {
        ToolForgetList(gFolder[i].list);
        ToolListFree(gFolder[i].list);
    }
    MemFree(gFolder);
    gFolder = nullptr;
    gFolderCount = 0;
}
