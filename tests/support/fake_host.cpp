#include "fake_host.h"

namespace {

std::vector<HostCall> gCalls;
bool gAnswer = true;

void Reset()
{
    gCalls.clear();
    gAnswer = true;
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
    return gCalls;
}

void FakeHostScope::SetAnswer(bool yes)
{
    gAnswer = yes;
}
