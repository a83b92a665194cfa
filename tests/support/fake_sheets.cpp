/*
 * Passes each dialog run to the scope currently installed, which logs it and plays its script.
 */
#include "fake_sheets.h"

namespace {
FakeSheetScope* gScope = nullptr;
}

FakeSheetScope::FakeSheetScope()
{
    // Scopes do not nest: the end of an inner one leaves none installed, even if an outer one
    // still lives.
    gScope = this;
}

FakeSheetScope::~FakeSheetScope()
{
    gScope = nullptr;
}

bool RunSheetDialog(int32_t kind, PropertySet* set, SheetApplyFn apply, int32_t helpTopic, int32_t flag)
{
    if (!gScope)
        return false;
    gScope->runs.push_back({kind, helpTopic, flag, set->activePane, {}});
    return gScope->sheet ? gScope->sheet(set, apply) : false;
}

bool RunOptionsDialog(int32_t kind, int32_t* record, int32_t count, int32_t helpTopic)
{
    if (!gScope)
        return false;
    // The record is copied before the script can edit it.
    gScope->runs.push_back({kind, helpTopic, 0, 0, std::vector<int32_t>(record, record + count)});
    return gScope->options ? gScope->options(record) : false;
}
