// A recording fake of the menu, name, long-operation and page-switch entries
// that documents call. Tests set the answers and read back the calls.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct FakeDocumentHost {
    std::vector<int32_t> buildResults;       // answers of successive BuildMenuBar calls; then 0
    std::vector<std::vector<uint8_t>> built;  // the streams BuildMenuBar was given
    std::set<std::string> takenNames;         // IsDocumentNameFree answers false for these
    std::vector<int32_t> polledPositions;
    int32_t pollAnswer = 1;
    int32_t pageVeto = 0;
    int32_t showPageCalls = 0;
    int32_t shownOld = 0;
    int32_t shownNew = 0;
    int32_t fitCalls = 0;
    // What GetDocumentTitle and GetDocumentPath answer for any document, and
    // GetDocumentPath for none.
    std::string documentTitle;
    std::string documentPath;
    std::string programPath = "/opt/planimond/planimond";
};

extern FakeDocumentHost gFakeDocumentHost;
// The bytes MenuBuiltInStream hands out.
extern const std::vector<uint8_t> kFakeBuiltInMenu;

void FakeDocumentHostReset();
