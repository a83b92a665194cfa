/*
 * Logs alerts, questions and dialog runs in one list and answers them from what a test sets
 * through FakeHostScope. The state belongs to the file, not to the scope object, so a nested scope
 * would clear the outer one's log and answers on entry and again on exit.
 */
#include "fake_host.h"

#include <utility>

#include "core/base/strings.h"

namespace {

std::vector<HostCall> gCalls;
bool gAnswer = true;
FakeDialogScript gDialogScript;

void Reset()
{
    gCalls.clear();
    gAnswer = true;
    gDialogScript = nullptr;
}

}  // namespace

void ShowAlert(const char* caption, const char* text, StatusCode code, int32_t helpTopic,
               int32_t ownerFlag, int32_t iconKind)
{
    gCalls.push_back({HostCallKind::kShowAlert, caption, text, code, helpTopic, ownerFlag,
                      iconKind, 0});
}

bool AskYesNo(const char* caption, const char* text, int32_t buttons, StatusCode code,
              int32_t ownerFlag)
{
    gCalls.push_back({HostCallKind::kAskYesNo, caption, text, code, 0, ownerFlag, 0, buttons});
    return gAnswer;
}

// Logged as AskYesNo with the caption the string list gives.
bool AskYesNoFromStringList(uint32_t list, uint16_t index, const char* text, int32_t buttons, int32_t ownerFlag)
{
    char caption[256];
    GetListString256(list, index, caption);
    return AskYesNo(caption, text, buttons, 0, ownerFlag);
}

FakeHostScope::FakeHostScope()
{
    Reset();
}

FakeHostScope::~FakeHostScope()
{
    Reset();
}

const std::vector<HostCall>& FakeHostScope::Calls() const
{
    // This is the live log, not a copy: later calls appear in it and the scope's end empties it.
    return gCalls;
}

void FakeHostScope::SetAnswer(bool yes)
{
    gAnswer = yes;
}

void FakeHostScope::SetDialogScript(FakeDialogScript script)
{
    gDialogScript = std::move(script);
}

bool FakeHostRunDialog(int32_t kind, int32_t helpTopic, ControlField* fields, DialogChangeFn changed)
{
    // Logged before the script plays, so alerts raised by the script come after the run in the
    // log.
    gCalls.push_back({HostCallKind::kRunSketchDialog, "", "", 0, helpTopic, 0, 0, kind});
    return gDialogScript ? gDialogScript(fields, changed) : false;
}
