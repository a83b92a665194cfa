// The recording clipboard fake's state and the beep (fake_clipboard.h). Apart
// from the rest of it, since the platform tests link the real clipboard
// beside these.
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "core/base/memory.h"
#include "core/model/clipboard_platform.h"
#include "fake_clipboard.h"

FakeClipboard gFakeClipboard;

void FakeClipboardReset()
{
    gFakeClipboard = {};
}

void HostBeep()
{
    ++gFakeClipboard.beeps;
}
