/*
 * Keeps one global log of drawing calls, which tests clear before a run and then filter by entry
 * name.
 */
#include "fake_draw.h"

#include <utility>

#include "core/model/draw.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"

std::vector<FakeDrawCall> gFakeDrawCalls;

void FakeDrawReset()
{
    gFakeDrawCalls.clear();
}

std::vector<FakeDrawCall> FakeDrawCallsOf(const std::string& entry)
{
    std::vector<FakeDrawCall> calls;
    for (const FakeDrawCall& call : gFakeDrawCalls) {
        if (call.entry == entry)
            calls.push_back(call);
    }
    return calls;
}

void FakeDrawRecord(FakeDrawCall call)
{
    // Print state set by the caller is overwritten, so the log holds the globals at the call.
    call.printMode = gPrintMode;
    call.printScale = gPrintScale;
    call.printOffset = gPrintOffset;
    gFakeDrawCalls.push_back(std::move(call));
}
