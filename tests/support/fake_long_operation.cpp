/*
 * Counts begun, polled and ended operations and lets a test stop one at a chosen poll.
 */
#include "fake_long_operation.h"

#include "core/model/document_host.h"
#include "fake_document_host.h"

FakeLongOperationState gFakeLongOperation;

struct LongOperation {
    uint16_t caption;
};

// One record serves every operation, so a second begin overwrites the first caption.
static LongOperation gRecord;

LongOperation* BeginLongOperation(uint16_t caption, int32_t, int32_t)
{
    ++gFakeLongOperation.begun;
    gRecord.caption = caption;
    return &gRecord;
}

bool PollLongOperation(bool, LongOperation* operation)
{
    // Without an operation the work goes on, uncounted and without onPoll.
    if (!operation)
        return true;
    ++gFakeLongOperation.polls;
    if (gFakeLongOperation.onPoll)
        gFakeLongOperation.onPoll();
    // With stopAtPoll 3, polls 1 and 2 answer true, the third and later ones false.
    return gFakeLongOperation.stopAtPoll < 0 || gFakeLongOperation.polls < gFakeLongOperation.stopAtPoll;
}

void EndLongOperation(LongOperation* operation)
{
    if (operation)
        ++gFakeLongOperation.ended;
}

// The document reader's poll, with the stream position it reports.
int32_t PollLongOperation(int32_t position, LongOperation*)
{
    gFakeDocumentHost.polledPositions.push_back(position);
    return gFakeDocumentHost.pollAnswer;
}
