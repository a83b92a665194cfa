// The begin, poll and end calls of long operations. Times come from the core's
// clock, so tests drive them by hand. The status line shows the caption through
// a status-tip provider held in the record, which lives until the end.
#include "platform/qt/long_operation.h"

#include <QCursor>
#include <QGuiApplication>

#include <array>

#include "core/base/clock.h"
#include "core/base/long_operation.h"
#include "core/base/memory.h"
#include "core/base/string_lists.h"
#include "core/base/strings.h"
#include "core/interaction/status_tips.h"
#include "core/model/document_host.h"
#include "platform/qt/host_services.h"

int32_t gLongOpContinue = 1;

namespace {

constexpr Tick kStatusDelay = 500;
constexpr Tick kWindowDelay = 1000;

// Captions of string list 19 and whether the user may stop the operation: a
// stopped derivative stays approximate, a stopped open keeps no document and a
// stopped save leaves the file as it was; copies of pages and the tool folder's
// documents are not stopped halfway.
struct CaptionRow {
    uint16_t caption;
    bool cancellable;
};
constexpr std::array<CaptionRow, 5> kCaptions = {{
    {.caption = 0, .cancellable = true},   // Differentiating...
    {.caption = 1, .cancellable = true},   // Opening...
    {.caption = 2, .cancellable = true},   // Saving...
    {.caption = 3, .cancellable = false},  // Copying...
    {.caption = 4, .cancellable = false},  // Preparing Custom Tools...
}};
constexpr bool CaptionsInOrder()
{
    for (size_t i = 0; i < kCaptions.size(); ++i)
        if (kCaptions[i].caption != i)
            return false;
    return true;
}
static_assert(CaptionsInOrder());

bool gBusy = false;
bool gWaitCursorShown = false;

void ShowWaitCursor(bool on)
{
    if (on == gWaitCursorShown || !qGuiApp)
        return;
    gWaitCursorShown = on;
    if (on)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

void ProgressStatusText(char** text, const StatusTipProvider* provider)
{
    *text = static_cast<char*>(MemAlloc(256, 0));
    if (*text)
        GetListString256(kListProgressCaptions, static_cast<uint16_t>(provider->key), *text);
}

}  // namespace

struct LongOperation {
    Tick start;
    uint16_t caption;
    int32_t range;
    bool cancellable;
    bool statusShown;
    bool windowTried;  // a window that could not be made is not asked for again
    void* window;
    int32_t position;  // the bar's last position, for polls that give none
    StatusTipProvider tip;
};

void LongOpCancel()
{
    gLongOpContinue = 0;
}

bool LongOpBusy()
{
    return gBusy;
}

LongOperation* BeginLongOperation(uint16_t caption, int32_t, int32_t progressLimit)
{
    gLongOpContinue = 1;
    auto* op = static_cast<LongOperation*>(MemAlloc(sizeof(LongOperation), 0));
    if (!op)
        return nullptr;
    const bool known = caption < kCaptions.size();
    *op = {.start = ClockNow(),
           .caption = caption,
           .range = progressLimit,
           .cancellable = known && kCaptions[caption].cancellable,
           .statusShown = false,
           .windowTried = false,
           .window = nullptr,
           .position = 0,
           .tip = {.callback = ProgressStatusText, .key = caption}};
    return op;
}

// The wait cursor stays up over the window, as the view's own wait cursor
// (the busy flag) gives way to it.
static void OpenProgressWindow(LongOperation* op)
{
    op->windowTried = true;
    gBusy = false;
    char caption[256];
    GetListString256(kListProgressCaptions, op->caption, caption);
    ProgressOpenWindow(&op->window, caption, op->range, op->cancellable);
}

int32_t PollLongOperation(int32_t position, LongOperation* op)
{
    if (!op)
        return 1;  // work without feedback is never stopped
    op->position = position;
    const Tick elapsed = ClockNow() - op->start;
    if (!op->windowTried && elapsed >= kWindowDelay) {
        OpenProgressWindow(op);
        return gLongOpContinue;
    }
    if (elapsed >= kStatusDelay) {
        gBusy = true;
        ShowWaitCursor(true);
        TipSetProvider(&op->tip, true);
        op->statusShown = true;
        if (op->window)
            ProgressStep(op->window, position);
    }
    return gLongOpContinue;
}

bool PollLongOperation(bool, LongOperation* op)
{
    return PollLongOperation(op ? op->position : 0, op) != 0;
}

void EndLongOperation(LongOperation* op)
{
    if (!op)
        return;
    gBusy = false;
    ShowWaitCursor(false);
    if (op->statusShown)
        TipClearProvider(0);
    ProgressCloseWindow(op->window);
    MemFree(op);
}
