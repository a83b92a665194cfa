// Fakes of the editor's calls that the platform's text layer defines; left out
// of the platform's own tests, which link the real ones.
#include "core/text/editor_platform.h"
#include "fake_clock.h"
#include "fake_editor_platform.h"

void GdiEraseRect(LayDrawContext*, const IntRect& rect)
{
    gFakeEditor.erased.push_back(rect);
}

void GdiFrameRect(LayDrawContext*, const IntRect& rect)
{
    gFakeEditor.framed.push_back(rect);
}

ColorRef GdiWindowColour()
{
    return 0xE6E6E6;
}

bool GdiMouseButtonDown()
{
    size_t i = gFakeEditor.mouseCalls++;
    FakeClockScope::Advance(gFakeEditor.mouseStepMs);
    return i < gFakeEditor.mouseDown.size() && gFakeEditor.mouseDown[i];
}

void GdiCaretXorLine(LayDrawContext*, IntPoint from, IntPoint to, int32_t)
{
    gFakeEditor.caretLines.push_back({from, to});
}

StatusCode GdiBeginCaret(GraphicsPort** port)
{
    *port = nullptr;
    if (gFakeEditor.beginCaretStatus == 0)
        ++gFakeEditor.caretOpen;
    return gFakeEditor.beginCaretStatus;
}

void GdiEndCaret()
{
    --gFakeEditor.caretOpen;
}
