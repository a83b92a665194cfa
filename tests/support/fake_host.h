// A recording host for core tests: ShowAlert and AskYesNo log each call with its
// arguments, and AskYesNo answers what the test set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/host.h"

enum class HostCallKind { kShowAlert, kAskYesNo };

struct HostCall {
    HostCallKind kind;
    std::string caption;
    std::string text;
    StatusCode code;
    int32_t helpTopic;  // ShowAlert only
    int32_t ownerFlag;
    int32_t iconKind;   // ShowAlert only
    int32_t buttons;    // AskYesNo only
};

// Clears the log on entry and exit; answers true until told otherwise.
struct FakeHostScope {
    FakeHostScope();
    ~FakeHostScope();
    FakeHostScope(const FakeHostScope&) = delete;
    FakeHostScope& operator=(const FakeHostScope&) = delete;

    const std::vector<HostCall>& Calls() const;
    void SetAnswer(bool yes);
};
