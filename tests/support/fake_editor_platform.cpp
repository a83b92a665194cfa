/*
 * Logs caret lines, scroll origins and symbol bar requests in one global record and replays a
 * scripted cursor from it. A reset drops the scripts too, so a test sets them afterwards.
 */
#include "fake_editor_platform.h"

#include "core/text/editor_platform.h"
#include "fake_clock.h"

#include <algorithm>

FakeEditorPlatform gFakeEditor;

void FakeEditorReset()
{
    gFakeEditor = FakeEditorPlatform{};
}

static bool SameLine(const FakeCaretLine& a, const FakeCaretLine& b)
{
    return a.from.x == b.from.x && a.from.y == b.from.y && a.to.x == b.to.x && a.to.y == b.to.y;
}

std::vector<FakeCaretLine> FakeEditorVisibleCarets()
{
    std::vector<FakeCaretLine> shown;
    // XOR drawing undoes itself, so an identical second line removes the first: A, B, A leaves
    // only B. A line drawn from the other end counts as a different one.
    for (const FakeCaretLine& line : gFakeEditor.caretLines) {
        bool removed = false;
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (SameLine(*it, line)) {
                shown.erase(it);
                removed = true;
                break;
            }
        if (!removed)
            shown.push_back(line);
    }
    return shown;
}

GraphicsPort* GdiGetDrawDC(Sketch*, GraphicsPort* port)
{
    return port;
}

void GdiReleaseDrawDC(Sketch*, GraphicsPort*, GraphicsPort*) {}

void GdiCursorPos(IntPoint* point)
{
    *point = {};
    if (gFakeEditor.cursor.empty())
        return;
    // With two positions the calls read entries 0, 1, 1 and so on.
    size_t i = std::min(gFakeEditor.cursorCalls++, gFakeEditor.cursor.size() - 1);
    *point = gFakeEditor.cursor[i];
}

void SetSketchScrollOrigin(IntPoint origin)
{
    gFakeEditor.scrollOrigins.push_back(origin);
}

int32_t HostShowSymbolBar(int32_t show)
{
    // The last logged request stands for the current state.
    int32_t previous = gFakeEditor.symbolBar.empty() ? 0 : gFakeEditor.symbolBar.back();
    gFakeEditor.symbolBar.push_back(show);
    return previous;
}
