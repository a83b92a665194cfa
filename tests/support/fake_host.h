// A recording host for core tests: ShowAlert and AskYesNo log each call with its
// arguments, and AskYesNo answers what the test set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/host.h"
#include "core/model/dialog_host.h"

enum class HostCallKind { kShowAlert, kAskYesNo, kRunSketchDialog };

struct HostCall {
    HostCallKind kind;
    std::string caption;
    std::string text;
    StatusCode code;
    int32_t helpTopic;  // ShowAlert only
    int32_t ownerFlag;
    int32_t iconKind;   // ShowAlert only
    int32_t buttons;    // AskYesNo only; RunSketchDialog: the dialog kind
};

// Plays the user's part in a sketch dialog: answers OK (true) or Cancel.
using FakeDialogScript = std::function<bool(ControlField* fields, DialogChangeFn changed)>;

// Clears the log on entry and exit; answers true until told otherwise.
struct FakeHostScope {
    FakeHostScope();
    ~FakeHostScope();
    FakeHostScope(const FakeHostScope&) = delete;
    FakeHostScope& operator=(const FakeHostScope&) = delete;

    const std::vector<HostCall>& Calls() const;
    void SetAnswer(bool yes);
    // Without a script a sketch dialog is cancelled at once.
    void SetDialogScript(FakeDialogScript script);
};

// The dialog runner's host side: logs the run and plays the script, if any.
bool FakeHostRunDialog(int32_t kind, int32_t helpTopic, ControlField* fields, DialogChangeFn changed);
