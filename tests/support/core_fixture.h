// The core as the program starts it: CoreStartup before each test, with no
// preferences file, and CoreShutdown after it, so that every module start-up
// installs is installed and a module it forgets fails the tests that need it.
// Derive from it, or hold a CoreScope, instead of installing modules by hand.
#pragma once

#include <gtest/gtest.h>

#include "core/data/startup.h"
#include "fake_clipboard.h"

struct CoreScope {
    CoreScope()
    {
        FakeClipboardReset();
        started = CoreStartup(nullptr, nullptr);
    }
    ~CoreScope()
    {
        if (started)
            CoreShutdown();
    }
    CoreScope(const CoreScope&) = delete;
    CoreScope& operator=(const CoreScope&) = delete;

    bool started = false;
};

class CoreFixture : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(core.started); }

    CoreScope core;
};
