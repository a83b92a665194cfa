// Documents: the core's record of one open document, with its pages (each a
// Sketch), its custom tools and the menu streams it carries. Slots 1 to 4 of a
// document grow on demand; slot 2 holds only the document's ToolList. Exactly
// one page is current while the document has pages. Page ids are unique within
// a document and have bit 15 set, so at most 32768 pages can ever be told apart.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/base/stream.h"

struct Sketch;
struct ToolList;
struct LongOperation;

enum : int32_t {
    kDocSlotPages = 1,
    kDocSlotTools = 2,
    kDocSlotMenus = 3,
    kDocSlotReserved = 4,
    kDocSlotCount = 5,
};

struct DocSlot {
    void* items;
    int32_t count;
    int32_t capacity;
};

// A copy of a menu stream read from the document file, owned by the document.
struct DocMenuStream {
    uint8_t* block;
    uint32_t length;
};

struct Document {
    DocSlot slots[kDocSlotCount];  // slot 0 is not used
    Sketch* currentPage;
    void* owner;  // the shell's document
    int32_t modified;
    int32_t readWords[2];     // 1 at creation; the document code's
    int16_t firstWindow[2];   // 0 at creation; from the first page's stored window
    int32_t showPageTabs;     // 1 at creation
    uint16_t windowWidth;     // the stored window size, sketch units; 0 at creation
    uint16_t windowHeight;
};

inline constexpr StatusCode kStatusPageMissing = 400;
inline constexpr StatusCode kStatusButtonMissing = 402;
inline constexpr int32_t kDocMaxPages = 32768;
inline constexpr uint16_t kPageIdBit = 0x8000;

extern int32_t gUntitledCounter;
extern bool gMenusFromCore;
// Set by the command code; empty by default.
extern std::span<const uint8_t> gAltMenuStream;

// 100, with *document null, when out of memory.
StatusCode NewDocument(Document** document, void* owner);
void FreeDocument(Document* document);
void DocClearSlot(Document* document, int32_t slot);
// Room for extra more items; 100 (nothing changed) when out of memory.
StatusCode DocSlotReserve(Document* document, int32_t slot, int32_t extra);

// Slot 1 makes a new page (*page), slot 3 counts one more menu stream for the
// caller to fill. 100 when out of memory or the document has no page id left.
StatusCode AddDocumentItem(Document* document, Sketch** page, int32_t slot, void* viewData);
StatusCode DocAddMenuStream(Document* document, std::span<const uint8_t> data);
// Slot 1 appends a page read from a file, slot 2 a tool (item is a ToolEntry*).
StatusCode DocAttachItem(Document* document, void* item, int32_t slot, void* viewData);
bool RemoveDocumentItem(Document* document, int32_t index, int32_t slot, bool free);

// 0 when every id is taken.
uint16_t NewPageId(const Document* document);
bool PageIdInUse(const Sketch* page, const Document* document);
int32_t DocPageCount(const Document* document);
// Null for an index outside 0 .. count - 1.
Sketch* GetPage(const Document* document, int32_t index);
int32_t CurrentPageIndex(const Document* document);
Sketch* FindPageById(const Document* document, uint16_t id, int32_t* index);

StatusCode GoToPage(Document* document, int32_t index);
StatusCode GoToPageForLink(int32_t pageIndex, int32_t buttonId);

// 0..2 built, 3 slot allocation failed, 4 bad stream; 1 when nothing was rebuilt.
int32_t DocApplyMenus(Document* document, bool force);
// 104 when the user asked to stop the read.
StatusCode DocReadProgress(StreamHandle stream, LongOperation* progress);

void MakeUntitledName(char* buffer, int32_t capacity);
// The result always fits the capacity: the name is cut, never the buffer.
void MakeCopyName(char* name, int32_t capacity);

bool DocumentNeedsSave(const Document* document);
// Stores the flag; for the front document also marks command bucket 4 dirty.
// Nothing for a null document.
void SetDocumentModified(Document* document, int32_t flag);
// Marks the document saved: its pages' undo positions, its tools' flags 1 and
// 4 and its modified flag.
void DocCommitSave(Document* document);
