// The platform and shell entries that documents and pages call: menu building,
// document names, long-operation feedback and page switching. The platform
// layer and the shell define them; core tests link a recording fake.
#pragma once

#include <cstdint>
#include <span>

struct Document;

// Builds the run-time menus from a menu stream: 0 built, 2 built with some items
// unavailable, 3 the command slots could not be reserved, 4 bad stream or trailer.
int32_t BuildMenuBar(std::span<const uint8_t> stream);
// The built-in menu stream.
std::span<const uint8_t> MenuBuiltInStream();

// True when no open document has this title or path, without regard to case.
bool IsDocumentNameFree(const char* name);
// The shell document's title, at most length - 1 bytes and terminated, its
// first letter in upper case; empty for a document of no open window.
void GetDocumentTitle(const Document* document, char* buffer, int32_t length);
// A MemAlloc'd copy of the document's path, or of the program's path for no
// document, cut after the last '/' with cutFolder; null when it is empty (a
// document that has no file).
char* GetDocumentPath(const Document* document, bool cutFolder);

struct LongOperation;
// One feedback step of a long operation; 0 when the user asked to stop.
int32_t PollLongOperation(int32_t position, LongOperation* operation);

// After a document was read: the host fits its views to the stored window size.
void HostFitViewsToSketch(Document* document);

// The shell's veto before a page switch; 0 allows it.
int32_t CheckPageChange(Document* document, int32_t pageIndex);
// After a page switch: the shell rescrolls and redraws the document's views.
void ShowCurrentPage(Document* document, int32_t oldIndex, int32_t newIndex);
