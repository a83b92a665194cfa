/*
 * Routes the core's dialog runs to the live scope, or to the host fake when there is none.
 */
#include "fake_dialogs.h"

#include "fake_host.h"

namespace {
FakeDialogScope* gScope = nullptr;
}

FakeDialogScope::FakeDialogScope(int32_t count) : fieldCount(count)
{
    gScope = this;
}

FakeDialogScope::~FakeDialogScope()
{
    gScope = nullptr;
}

bool RunSketchDialog(int32_t kind, ControlField* record, DialogChangeFn change, int32_t helpTopic, int32_t)
{
    if (!gScope)
        return FakeHostRunDialog(kind, helpTopic, record, change);
    // Copied before answer can change the record, which must hold at least fieldCount entries.
    gScope->runs.push_back({kind, helpTopic, std::vector<ControlField>(record, record + gScope->fieldCount)});
    return gScope->answer ? gScope->answer(record) : false;
}
