// A front sketch with an empty command pool, and helpers that bind commands to
// records, refresh them and read their states back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/base/idle.h"
#include "core/interaction/commands.h"
#include "core/interaction/selection_analysis.h"
#include "core/model/selection.h"
#include "core/model/walk.h"
#include "fake_command_host.h"
#include "sketch_fixture.h"

// The state of a record as the last refresh left it, with the enabled number reduced to yes or no.
struct CommandState {
    int32_t text;
    int32_t form;
    bool enabled;
    uint32_t arg;
    int32_t execIndex;
};

class CommandTest : public SketchFixture {
protected:
    void SetUp() override
    {
        SketchFixture::SetUp();
        // A fatal failure in the base leaves only that function, so it has to be asked for here.
        if (HasFatalFailure())
            return;
        FakeCommandHostReset();
        ActivateSketch();
        // Pending refreshes run while their records exist, then the pool goes. Changing the shift
        // mode can mark buckets again, hence the second flush before the recorded updates are
        // cleared.
        CmdFlush();
        CmdPoolFree();
        CmdSetShiftMode(false);
        CmdFlush();
        gFakeCommandHost.updates.clear();
    }

    void TearDown() override
    {
        CmdFlush();
        CmdPoolFree();
        SketchFixture::TearDown();
    }

    // Registering also marks the command's bucket dirty; the state is filled in by the next flush.
    static uint16_t Bind(int32_t code)
    {
        uint16_t record = 0;
        EXPECT_EQ(CmdRegister(CmdItem{.ownerTag = 2, .menu = 7, .itemId = static_cast<uint32_t>(code)}, code, &record),
                  kStatusOk);
        return record;
    }

    static CommandState State(uint16_t record)
    {
        int32_t text = -1, form = -1, enabled = -1;
        uint32_t arg = 0;
        EXPECT_TRUE(CmdRecordState(record, &text, &form, &enabled, &arg));
        return {text, form, enabled != 0, arg, 0};
    }

    // The state of the command after a full refresh with the current selection.
    static CommandState StateOf(int32_t code)
    {
        uint16_t record = 0;
        if (!CmdFindRecord(code, &record))
            record = Bind(code);
        // A flush passes over buckets that are not marked, so a record that already exists would
        // keep its old state. The code must lie inside the command table, as it is used as an
        // index.
        CmdMarkDirty(kCommandDefs[code].bucket);
        CmdFlush();
        return State(record);
    }

    static void Select(std::initializer_list<SketchObject*> objects)
    {
        SelClear();
        for (SketchObject* o : objects)
            SelAdd(o);
    }
};
