// A scriptable Calculator dialog: each run is logged with its title and help
// topic, and the test's script plays the user's part on the model (typing,
// keys) and answers OK (true) or Cancel. Without a script the dialog is
// cancelled at once.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct FakeCalculatorRun {
    int32_t helpTopic;
    int32_t title;
};

struct FakeCalculatorScope {
    FakeCalculatorScope();
    ~FakeCalculatorScope();
    FakeCalculatorScope(const FakeCalculatorScope&) = delete;
    FakeCalculatorScope& operator=(const FakeCalculatorScope&) = delete;

    std::function<bool()> script;
    std::vector<FakeCalculatorRun> runs;
};
