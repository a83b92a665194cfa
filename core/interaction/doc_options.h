// The core side of the Document Options dialog: an options copy of the page
// table and of the tool list taken before the dialog, the page and tool
// operations the dialog calls, and on OK the commit (after the questions about
// lost pages and broken links) or on Cancel the document put back as it was.
//
// Page operations act on the document at once; pages removed in the dialog
// stay alive, detached, until OK confirms, so a restore can bring them back.
// Tool operations act on the copy and are carried out on OK only, in the order
// removals, moves, renames.
#pragma once

#include <cstdint>

#include "core/base/status.h"

struct Document;
struct Sketch;

inline constexpr int32_t kDocOptNameMax = 80;

struct DocOptPageEntry {
    Sketch* page;
    int32_t brokenLinks;  // at the start of the run
    char name[kDocOptNameMax + 1];  // empty for an unnamed page
};

// One block: the header, then count entries in document order.
struct DocOptPageCopy {
    int32_t count;
    Sketch* current;
    int32_t modified;
    int32_t showPageTabs;
    DocOptPageEntry entries[1];
};

struct DocOptToolEntry {
    int32_t index;  // of the tool in the document's tool list
    char name[kDocOptNameMax + 1];
};

// The whole run; its result is the tools' commit (true on Cancel). False, with
// no dialog, when a copy cannot be made.
bool DocOptRun(Document* document, bool pagesView);
// Execute handler of Document Options: the current document, on its pages view.
StatusCode DocOptCommand(int32_t argument);

// The copies, for the run and for tests: made, then committed or restored.
StatusCode DocOptBegin(Document* document);
// OK: pages committed (or restored when a question is declined), then tools.
bool DocOptCommit();
void DocOptRestore();

// Pages.
void DocOptMovePage(Document* document, int32_t from, int32_t to);
// The name (at most 80 characters) into an 81-byte buffer, or for an unnamed
// page its 1-based number; whether the page has a name.
bool DocOptGetPageName(const Document* document, int32_t index, char* buffer);
// 0 also when nothing changes; 100 when the name cannot be stored (the old one stays).
StatusCode DocOptRenamePage(Document* document, int32_t index, const char* name);
void DocOptDeletePage(Document* document, int32_t index);
StatusCode DocOptDuplicatePage(Document* document, Sketch* page);
// The page's broken page links; with select they are shown and selected.
int32_t DocOptFindBrokenLinks(Document* document, Sketch* page, bool select);

// Tools, on the copy.
int32_t DocOptToolCount();
// The length + 1; with a buffer at most size - 1 characters are copied.
int32_t DocOptGetToolName(int32_t i, char* buffer, int32_t size);
StatusCode DocOptRenameTool(int32_t i, const char* name);
void DocOptMoveTool(int32_t from, int32_t to);
void DocOptDeleteTool(int32_t i);
bool DocOptAddLastTool();
