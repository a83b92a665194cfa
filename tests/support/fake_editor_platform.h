// A recording fake of the platform services of text objects and the editor:
// caret lines, erased and framed boxes, scroll origins and the symbol bar are
// logged; the mouse button and the cursor follow scripts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/rect.h"
#include "core/base/status.h"

struct FakeCaretLine {
    IntPoint from, to;
};

struct FakeEditorPlatform {
    StatusCode beginCaretStatus = 0;
    int32_t caretOpen = 0;  // GdiBeginCaret calls minus GdiEndCaret calls
    std::vector<FakeCaretLine> caretLines;
    std::vector<IntRect> erased;
    std::vector<IntRect> framed;
    std::vector<IntPoint> scrollOrigins;
    std::vector<int32_t> symbolBar;
    // GdiMouseButtonDown answers these in turn, then false; each answer lets
    // mouseStepMs pass on the fake clock.
    std::vector<bool> mouseDown;
    int32_t mouseStepMs = 0;
    size_t mouseCalls = 0;
    // GdiCursorPos answers these in turn, then the last one.
    std::vector<IntPoint> cursor;
    size_t cursorCalls = 0;
};

extern FakeEditorPlatform gFakeEditor;

void FakeEditorReset();
// Caret lines drawn an odd number of times: what is on the screen now.
std::vector<FakeCaretLine> FakeEditorVisibleCarets();
