// The Document Options model.
#include "core/interaction/doc_options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/alert.h"
#include "core/base/chunk_array.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/files/object_records.h"
#include "core/files/sketch_stream.h"
#include "core/interaction/palette.h"
#include "core/interaction/script_view.h"
#include "core/interaction/tool_create.h"
#include "core/model/dialog_host.h"
#include "core/model/document.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/tool_list.h"
#include "core/text/button_queries.h"
#include "core/interaction/buttons.h"

namespace {

constexpr StatusCode kAlertBrokenLink = 404;
constexpr StatusCode kAlertPagesRemoved = 405;
constexpr int32_t kHelpDocumentOptions = 40;
constexpr int32_t kRecordWords = 6;
// The first flag lasts for the run and tells RestoreTools what to remove; CommitTools clears it
// and leaves the second one set.
constexpr int32_t kToolFlagsAdded = kToolAddedInDialog | kToolAddedSinceSave;

struct DocOptState {
    Document* document;
    DocOptPageCopy* pages;
    ChunkArray* tools;
    int32_t toolCount;
};
// State of the one run that can be open at a time. A null document means no run, which makes
// DocOptCommit and DocOptRestore do nothing. The page pointers in the copy are the live sketches,
// not duplicates.
DocOptState gDocOpt;

ToolList* Tools(const Document* document)
{
    return document ? static_cast<ToolList*>(document->slots[kDocSlotTools].items) : nullptr;
}

Sketch** PageTable(const Document* document)
{
    return static_cast<Sketch**>(document->slots[kDocSlotPages].items);
}

// Also called with i equal to the entry count, to get a fresh entry when the copy grows; those
// callers test for null.
DocOptToolEntry* ToolAt(int32_t i)
{
    return static_cast<DocOptToolEntry*>(ChunkArrayAt(gDocOpt.tools, i));
}

// The target must hold kDocOptNameMax + 1 bytes: a longer name is cut to 80 and the terminator
// then lands in byte 80. Null gives an empty name.
void CopyName(char* to, const char* from)
{
    const size_t n = from ? strnlen(from, kDocOptNameMax) : 0;
    if (n)
        std::memcpy(to, from, n);
    to[n] = '\0';
}

void NumberText(int32_t index, char* buffer)
{
    std::snprintf(buffer, kDocOptNameMax + 1, "%i", static_cast<int>(index + 1));
}

bool CopyHolds(const Sketch* page)
{
    if (!gDocOpt.pages)
        return false;
    for (int32_t i = 0; i < gDocOpt.pages->count; ++i)
        if (gDocOpt.pages->entries[i].page == page)
            return true;
    return false;
}

int32_t IndexOfPage(const Document* document, const Sketch* page)
{
    for (int32_t i = 0; i < DocPageCount(document); ++i)
        if (GetPage(document, i) == page)
            return i;
    return -1;
}

// A new name block first, so a failure keeps the old name; null or "" unnames.
StatusCode StorePageName(Sketch* page, const char* name)
{
    char* copy = nullptr;
    if (name && name[0]) {
        const size_t n = strnlen(name, kDocOptNameMax);
        copy = static_cast<char*>(MemAlloc(n + 1, 0));
        if (!copy)
            return kStatusNoMemory;
        std::memcpy(copy, name, n);
        copy[n] = '\0';
    }
    MemFree(page->name);
    page->name = copy;
    return kStatusOk;
}

bool SameName(const char* a, const char* b)
{
    return std::strncmp(a ? a : "", b ? b : "", kDocOptNameMax) == 0;
}

// ---- Links

// Broken: the target page is gone, or the numbered button is not on it.
bool LinkIntact(const Document* document, const SketchObject* button)
{
    return ButtonLinkTarget(document, button) == kLinkIntact;
}

// ---- The copies

DocOptPageCopy* CopyPages(Document* document)
{
    const int32_t count = DocPageCount(document);
    // entries is declared with one element but runs on past it, so the size is the header up to
    // entries plus one entry per page: 3 pages need 3 entries, and 0 pages still reserve one.
    const size_t bytes = offsetof(DocOptPageCopy, entries) + sizeof(DocOptPageEntry) * static_cast<size_t>(std::max(count, 1));
    auto* copy = static_cast<DocOptPageCopy*>(MemAlloc(bytes, kMemZero));
    if (!copy)
        return nullptr;
    copy->count = count;
    copy->current = document->currentPage;
    copy->modified = document->modified;
    copy->showPageTabs = document->showPageTabs;
    for (int32_t i = 0; i < count; ++i) {
        DocOptPageEntry& e = copy->entries[i];
        e.page = GetPage(document, i);
        e.brokenLinks = DocOptFindBrokenLinks(document, e.page, false);
        CopyName(e.name, e.page->name);
    }
    return copy;
}

bool CopyTools(Document* document)
{
    ToolList* list = Tools(document);
    if (list && ToolForgetList(list))
        PaletteRefreshCustomButton();
    gDocOpt.toolCount = 0;
    gDocOpt.tools = ChunkArrayNew(sizeof(DocOptToolEntry), 0, 16, kMemZero);
    if (!gDocOpt.tools)
        return false;
    for (int32_t i = 0; i < ToolListCount(list); ++i) {
        DocOptToolEntry* e = ToolAt(i);
        if (!e)
            return false;
        e->index = i;
        if (!ToolListGetName(list, i, e->name, kDocOptNameMax + 1))
            e->name[0] = '\0';
        ++gDocOpt.toolCount;
    }
    return true;
}

void FreeCopies()
{
    MemFree(gDocOpt.pages);
    ChunkArrayFree(gDocOpt.tools);
    gDocOpt = {};
}

// ---- Committing and restoring pages

void RestorePages()
{
    Document* document = gDocOpt.document;
    const DocOptPageCopy* copy = gDocOpt.pages;
    if (document->currentPage != copy->current) {
        GoToPage(document, -1);
        SetCurrentSketch(nullptr, nullptr);
    }
    // Pages added in the run go first, from the end down so that a removal does not shift the
    // indexes still to be visited.
    for (int32_t i = DocPageCount(document) - 1; i >= 0; --i)
        if (!CopyHolds(GetPage(document, i)))
            RemoveDocumentItem(document, i, kDocSlotPages, true);
    // Removing never shrinks the table, so the copy's pages fit again.
    Sketch** table = PageTable(document);
    for (int32_t i = 0; i < copy->count; ++i) {
        Sketch* page = copy->entries[i].page;
        // Rewriting the slots undoes moves as well as deletions, and the parent link is set again
        // for pages that were detached.
        table[i] = page;
        page->parent = document;
        if (!SameName(page->name, copy->entries[i].name))
            StorePageName(page, copy->entries[i].name);
    }
    document->slots[kDocSlotPages].count = copy->count;
    document->modified = copy->modified;
    document->showPageTabs = copy->showPageTabs;
    if (copy->current && document->currentPage != copy->current) {
        GoToPage(document, IndexOfPage(document, copy->current));
        SetCurrentSketch(copy->current, nullptr);
    }
}

// A page of the copy that is gone from the table counts, and so does a document left without
// pages. A page both added and deleted within the run does not.
bool PagesLost(const Document* document)
{
    if (DocPageCount(document) == 0)
        return true;
    for (int32_t i = 0; i < gDocOpt.pages->count; ++i)
        if (IndexOfPage(document, gDocOpt.pages->entries[i].page) < 0)
            return true;
    return false;
}

// Only an increase counts: a page that began with 2 broken links raises no question with 2, but
// does with 3. Pages added in the run are not looked at.
bool LinksBroken(Document* document)
{
    for (int32_t i = 0; i < gDocOpt.pages->count; ++i) {
        const DocOptPageEntry& e = gDocOpt.pages->entries[i];
        if (IndexOfPage(document, e.page) >= 0 && DocOptFindBrokenLinks(document, e.page, false) > e.brokenLinks)
            return true;
    }
    return false;
}

void CommitPages()
{
    Document* document = gDocOpt.document;
    bool confirmed = !PagesLost(document) || AskAlert(kAlertPagesRemoved, true, 1);
    // The links question comes only after the loss of pages is accepted. Declining either one puts
    // the pages back, and DocOptCommit still goes on to the tools.
    confirmed = confirmed && (!LinksBroken(document) || AskAlert(kAlertBrokenLink, true, 1));
    if (!confirmed) {
        RestorePages();
        return;
    }
    for (int32_t i = 0; i < gDocOpt.pages->count; ++i) {
        Sketch* page = gDocOpt.pages->entries[i].page;
        if (IndexOfPage(document, page) < 0) {
            page->parent = nullptr;
            SkFree(page);
        }
    }
}

// ---- Committing and restoring tools

bool CommitTools()
{
    ToolList* list = Tools(gDocOpt.document);
    bool changed = false;
    for (int32_t i = ToolListCount(list) - 1; i >= 0; --i) {
        ToolListClearFlags(list, i, kToolAddedInDialog);
        if (!ToolListTestFlags(list, i, kToolMarkedForDeletion))
            continue;
        ToolListRemove(list, i, true);
        changed = true;
        // Entries behind the removed tool follow it down: removing tool 1 of 0 to 3 turns entry
        // indexes 2 and 3 into 1 and 2. The removed tool itself has no entry, since
        // DocOptDeleteTool dropped it.
        for (int32_t j = 0; j < gDocOpt.toolCount; ++j)
            if (ToolAt(j)->index > i)
                --ToolAt(j)->index;
    }
    // Brings the list into the order of the copy by swaps. With entry indexes 2, 0, 1 the first
    // swap is of 2 and 0, leaving 0, 2, 1; the next is of 2 and 1, leaving 0, 1, 2. Positions
    // before j are settled, so the wanted tool lies at j or behind it.
    for (int32_t j = 0; j < gDocOpt.toolCount; ++j) {
        const int32_t b = ToolAt(j)->index;
        if (b <= j)
            continue;
        ToolListSetFlags(list, b, kToolChangedSinceSave);
        ToolListSetFlags(list, j, kToolChangedSinceSave);
        ToolListSwap(list, b, j);
        // The tool that stood at j is now at b. This must be recorded before entry j gets its own
        // new index, or the search would find entry j and send it back to b.
        for (int32_t k = 0; k < gDocOpt.toolCount; ++k)
            if (ToolAt(k)->index == j)
                ToolAt(k)->index = b;
        ToolAt(j)->index = j;
        changed = true;
    }
    bool result = true;
    // Renames come last, when the entry indexes are final; the first name that cannot be stored
    // ends the loop and makes the result false.
    for (int32_t j = 0; j < gDocOpt.toolCount && result; ++j) {
        const int32_t i = ToolAt(j)->index;
        if (!ToolListTestFlags(list, i, kToolRenamedInDialog))
            continue;
        ToolListClearFlags(list, i, kToolRenamedInDialog);
        result = ToolListSetName(list, i, ToolAt(j)->name);
        if (result)
            ToolListSetFlags(list, i, kToolChangedSinceSave);
        changed = true;
    }
    if (changed)
        SetDocumentModified(gDocOpt.document, 1);
    return result;
}

void RestoreTools()
{
    ToolList* list = Tools(gDocOpt.document);
    // Moves need no undoing, as they only reordered the copy. Going from the end lets added tools
    // be removed without shifting the indexes still to be visited.
    for (int32_t i = ToolListCount(list) - 1; i >= 0; --i) {
        if (ToolListTestFlags(list, i, kToolRenamedInDialog)) {
            ToolListClearFlags(list, i, kToolRenamedInDialog);
            Sketch* tool = nullptr;
            if (ToolListGetTool(list, i, &tool) == kStatusOk) {
                // Takes back the title DocOptRenameTool set; the name in the list changes only on
                // commit.
                ScriptSetTitle(tool, nullptr);
                ToolListRelease(list, i);
            }
        }
        ToolListClearFlags(list, i, kToolMarkedForDeletion);
        if (ToolListTestFlags(list, i, kToolAddedInDialog))
            ToolListRemove(list, i, true);
    }
}

}  // namespace

// ---- The run

StatusCode DocOptBegin(Document* document)
{
    FreeCopies();
    gDocOpt.document = document;
    gDocOpt.pages = CopyPages(document);
    if (!gDocOpt.pages || !CopyTools(document)) {
        FreeCopies();
        return kStatusNoMemory;
    }
    return kStatusOk;
}

bool DocOptCommit()
{
    if (!gDocOpt.document)
        return false;
    // Pages come first: a declined question puts back the old modified flag, which would wipe out
    // the change CommitTools records.
    CommitPages();
    const bool result = CommitTools();
    FreeCopies();
    return result;
}

void DocOptRestore()
{
    if (!gDocOpt.document)
        return;
    RestorePages();
    RestoreTools();
    FreeCopies();
}

bool DocOptRun(Document* document, bool pagesView)
{
    if (!document || DocOptBegin(document) != kStatusOk)
        return false;
    int32_t record[kRecordWords] = {0, 0, pagesView ? 0 : 1, 0, 0, 0};
    if (RunOptionsDialog(kDialogDocumentOptions, record, kRecordWords, kHelpDocumentOptions))
        return DocOptCommit();
    DocOptRestore();
    return true;
}

StatusCode DocOptCommand(int32_t)
{
    DocOptRun(static_cast<Document*>(gCurrentDocument), true);
    return kStatusOk;
}

// ---- Pages

void DocOptMovePage(Document* document, int32_t from, int32_t to)
{
    const int32_t count = DocPageCount(document);
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    Sketch** table = PageTable(document);
    // Both rotations shift the pages in between by one place. With A B C D, moving 0 to 2 gives B
    // C A D and moving 3 to 1 gives A D B C.
    if (from < to)
        std::rotate(table + from, table + from + 1, table + to + 1);
    else
        std::rotate(table + to, table + from, table + from + 1);
    SetDocumentModified(document, 1);
}

bool DocOptGetPageName(const Document* document, int32_t index, char* buffer)
{
    const Sketch* page = GetPage(document, index);
    if (page && page->name && page->name[0]) {
        CopyName(buffer, page->name);
        return true;
    }
    NumberText(index, buffer);
    return false;
}

StatusCode DocOptRenamePage(Document* document, int32_t index, const char* name)
{
    Sketch* page = GetPage(document, index);
    if (!page || !name)
        return kStatusOk;
    char number[kDocOptNameMax + 1];
    NumberText(index, number);
    const bool unnamed = !page->name || !page->name[0];
    // For an unnamed third page both "" and "3" mean no change; for a named third page "3" is a
    // change that removes its name.
    if (SameName(page->name, name) || (unnamed && (!name[0] || SameName(number, name))))
        return kStatusOk;
    // The page's own number as its name leaves it unnamed.
    const StatusCode status = StorePageName(page, SameName(number, name) ? nullptr : name);
    if (status == kStatusOk)
        SetDocumentModified(document, 1);
    return status;
}

void DocOptDeletePage(Document* document, int32_t index)
{
    Sketch* page = GetPage(document, index);
    if (!page)
        return;
    // The view moves while the page is still in the table: to the next page, or from the last page
    // to the previous one. For an only page this gives index -1, which RestorePages also uses to
    // leave the pages.
    if (page == document->currentPage)
        GoToPage(document, index == DocPageCount(document) - 1 ? index - 1 : index + 1);
    if (page == gCurrentSketch)
        SetCurrentSketch(document->currentPage, nullptr);
    // A page held by the copy is only detached, since a restore needs it; a page added in this
    // run, or one deleted outside a run, goes for good.
    RemoveDocumentItem(document, index, kDocSlotPages, !CopyHolds(page));
    SetDocumentModified(document, 1);
}

// The copy's link buttons keep the page ids of the original's, in object order.
static void KeepLinkTargets(const Sketch* from, Sketch* to)
{
    const SketchObject* a = from->firstObject;
    SketchObject* b = to->firstObject;
    // The two lists are matched by position alone, so the copy must hold its objects in the order
    // of the original.
    for (; a && b; a = a->next, b = b->next) {
        int32_t id = 0;
        if (ButtonGetLinkPage(a, &id))
            ButtonSetLinkPage(b, id);
    }
}

StatusCode DocOptDuplicatePage(Document* document, Sketch* page)
{
    SketchScope scope(page);
    StreamHandle stream = 0;
    StatusCode status = StreamOpenMemoryWrite(0, &stream);
    if (status != kStatusOk)
        return status;
    status = SkFileWriteSketch(stream, page, false, false, nullptr);
    StreamClose(stream, nullptr);
    size_t length = 0;
    uint8_t* block = status == kStatusOk ? StreamDetachBuffer(stream, &length) : nullptr;
    if (!block) {
        StreamFreeMemory(stream);
        return status == kStatusOk ? kStatusNoMemory : status;
    }
    StreamHandle reader = 0;
    status = StreamOpenMemoryRead(block, length, &reader);
    if (status != kStatusOk) {
        // Until the reader is open the block belongs to this function; afterwards StreamFreeMemory
        // on the reader releases it.
        MemFree(block);
        return status;
    }
    Sketch* copy = nullptr;
    constexpr SaveOptions kPage = {.context = kContextPage, .sectionLevel = 4, .formatLevel = 4};
    status = SkFileRead(reader, &copy, document, document->owner, false, kPage, nullptr);
    StreamFreeMemory(reader);
    if (status == kStatusOk && copy) {
        KeepLinkTargets(page, copy);
        // The copy is shown in the document's views, as its other pages are.
        Sketch* first = GetPage(document, 0);
        status = DocAttachItem(document, copy, kDocSlotPages, first ? first->viewOwner : nullptr);
    }
    if (StatusIsFailure(status) || !copy) {
        SkFree(copy);
        return StatusIsFailure(status) ? status : kStatusNoMemory;
    }
    copy->parent = document;
    SetDocumentModified(document, 1);
    return kStatusOk;
}

int32_t DocOptFindBrokenLinks(Document* document, Sketch* page, bool select)
{
    SketchScope scope(page);
    if (select)
        SelClear();
    int32_t count = 0;
    for (SketchObject* o = page->firstObject; o; o = o->next) {
        if (o->objClass != kClassButton || LinkIntact(document, o))
            continue;
        ++count;
        // CopyPages and LinksBroken count without select, which leaves the selection and the
        // buttons' visibility as they were.
        if (!select)
            continue;
        if (o->visibility != kVisShown)
            SetObjectHidden(o, kVisShown, true);
        SelAdd(o);
    }
    return count;
}

// ---- Tools

int32_t DocOptToolCount()
{
    return gDocOpt.tools ? gDocOpt.toolCount : 0;
}

int32_t DocOptGetToolName(int32_t i, char* buffer, int32_t size)
{
    if (i < 0 || i >= DocOptToolCount())
        return 0;
    const char* name = ToolAt(i)->name;
    const auto length = static_cast<int32_t>(std::strlen(name));
    if (buffer && size > 0) {
        // Cutting does not change the result: with size 5 the name Bisector is stored as Bise and
        // 9 is returned, so a caller can see how large a buffer it needs.
        const int32_t n = std::min(length, size - 1);
        std::memcpy(buffer, name, static_cast<size_t>(n));
        buffer[n] = '\0';
    }
    return length + 1;
}

StatusCode DocOptRenameTool(int32_t i, const char* name)
{
    if (i < 0 || i >= DocOptToolCount() || !name)
        return kStatusOk;
    DocOptToolEntry* e = ToolAt(i);
    CopyName(e->name, name);
    ToolList* list = Tools(gDocOpt.document);
    // The flag is what makes CommitTools store the name; until then only the copy and the tool's
    // title carry it.
    ToolListSetFlags(list, e->index, kToolRenamedInDialog);
    Sketch* tool = nullptr;
    const StatusCode status = ToolListGetTool(list, e->index, &tool);
    if (status != kStatusOk)
        return status;
    ScriptSetTitle(tool, e->name);
    ToolListRelease(list, e->index);
    return kStatusOk;
}

void DocOptMoveTool(int32_t from, int32_t to)
{
    const int32_t count = DocOptToolCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // The index travels with its entry, so the copy takes on the wanted order while the tool list
    // stays as it is. Moving 0 to 2 turns A B C into B C A.
    const DocOptToolEntry moved = *ToolAt(from);
    const int32_t step = from < to ? 1 : -1;
    for (int32_t i = from; i != to; i += step)
        *ToolAt(i) = *ToolAt(i + step);
    *ToolAt(to) = moved;
}

void DocOptDeleteTool(int32_t i)
{
    const int32_t count = DocOptToolCount();
    if (i < 0 || i >= count)
        return;
    // The tool stays in the list with a mark that CommitTools acts on and RestoreTools clears, so
    // the indexes in the other entries remain valid.
    ToolListSetFlags(Tools(gDocOpt.document), ToolAt(i)->index, kToolMarkedForDeletion);
    for (int32_t k = i; k + 1 < count; ++k)
        *ToolAt(k) = *ToolAt(k + 1);
    --gDocOpt.toolCount;
}

bool DocOptAddLastTool()
{
    ToolList* list = Tools(gDocOpt.document);
    // Expects the new tool to be the last in the list already. Its index can be beyond its place
    // in the copy: with 4 tools, one of them marked for deletion, a new one has index 4 but takes
    // entry 3.
    const int32_t last = ToolListCount(list) - 1;
    if (!gDocOpt.tools || last < 0)
        return false;
    DocOptToolEntry* e = ToolAt(gDocOpt.toolCount);
    if (!e)
        return false;
    ToolListSetFlags(list, last, kToolFlagsAdded);
    e->index = last;
    if (!ToolListGetName(list, last, e->name, kDocOptNameMax + 1))
        e->name[0] = '\0';
    ++gDocOpt.toolCount;
    return true;
}
