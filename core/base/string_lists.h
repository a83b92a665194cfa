// The 24 built-in string lists: every user-visible text of the core, read by
// list number and entry number. Entries are NUL-terminated Windows-1252 texts;
// an entry that no text has been given for is the empty string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum : uint16_t {
    kListKindNames = 0,        // three per kind k: singular 3k-3, plural 3k-2, with article 3k-1
    kListMenuTexts = 1,
    kListMenuTitles = 2,
    kListInterfaceWords = 3,   // entry 0 the keyboard-equivalent string
    kListStatusTexts = 4,      // status-bar text per command code
    kListAboutCredits = 5,
    kListMeasureTemplates = 6,
    kListUnitWords = 7,
    kListUndoVerbs = 8,
    kListAlerts = 9,
    kListLabelAlphabets = 10,
    kListDescriptions = 11,
    kListAbsenceReasons = 12,
    kListScriptTemplates = 13,
    kListCalculator = 14,
    kListToolPrompts = 15,
    kListPointerHints = 16,
    kListMotionWords = 17,
    kListButtonNames = 18,
    kListProgressCaptions = 19,
    kListSymbolNames = 20,
    kListHelpTopics = 21,
    kListHelpMenu = 22,
    kListHelpFolder = 23,
};

struct StringList {
    uint32_t number;
    const char* const* entries;
    uint32_t count;
};

inline constexpr size_t kStringListCount = 24;

extern const std::array<StringList, kStringListCount> gStringLists;
