// A scriptable fake of the platform's dialog runner: each run is logged with a
// copy of the record as the core filled it, and the test's answer function may
// change the record and decide whether the dialog ends with OK.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/model/dialog_host.h"

struct FakeDialogRun {
    int32_t kind;
    int32_t helpTopic;
    std::vector<ControlField> fields;  // as filled by the core
};

struct FakeDialogScope {
    // Answers Cancel and leaves the record alone until told otherwise.
    explicit FakeDialogScope(int32_t fieldCount);
    ~FakeDialogScope();
    FakeDialogScope(const FakeDialogScope&) = delete;
    FakeDialogScope& operator=(const FakeDialogScope&) = delete;

    std::function<bool(ControlField* record)> answer;
    std::vector<FakeDialogRun> runs;
    int32_t fieldCount;
};
