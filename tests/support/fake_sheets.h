// Plays the user's part in property sheets and options dialogs: a script
// receives the set (or record) and answers OK or Cancel. Without a scope or a
// script every run is cancelled. Each run is logged with its kind and help topic.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/model/dialog_host.h"

struct FakeSheetRun {
    int32_t kind;
    int32_t helpTopic;
    int32_t flag;
    int32_t firstPane;           // the set's active pane when the run began
    std::vector<int32_t> record;  // options dialogs: the record as handed
};

struct FakeSheetScope {
    FakeSheetScope();
    ~FakeSheetScope();
    FakeSheetScope(const FakeSheetScope&) = delete;
    FakeSheetScope& operator=(const FakeSheetScope&) = delete;

    std::function<bool(PropertySet* set, SheetApplyFn apply)> sheet;
    std::function<bool(int32_t* record)> options;
    std::vector<FakeSheetRun> runs;
};
