// Small services the core calls through the platform layer: bounded text copies, the Shift state and the
// page set-up for printing and export (BeginPageDrawing, declared with the
// drawing entries).
// (FormatFixed and the motion controller's item update are declared with the
// command layer's host entries; deadlines are the core clock's.)
#pragma once

#include <cstdint>
#include <span>

// Copies at most 255 characters of src, and never more than the buffer holds
// with its terminator; the copy is always terminated (an empty buffer gets
// nothing). Answers the characters copied.
size_t CopyText255(std::span<char> dst, const char* src);

bool IsShiftDown();

// The custom-tool menu of the toolbox's custom-tools button, built by the
// core, shown at the global position (x, y) over the window; a chosen item is
// applied, with Shift counted when it was down before or after the choice.
// The chosen item's id, or 0 when nothing was built or chosen.
class QWidget;
int32_t TrackCustomToolMenu(int32_t x, int32_t y, QWidget* window);
// The texts and states of a custom-tool menu's items, in its submenus too,
// from the record that built it.
class QMenu;
struct ToolMenu;
void LabelToolMenu(QMenu* menu, const ToolMenu& record);

struct Dc;
// The device context of the page being printed or exported, while one is
// (text is measured on it); null otherwise.
extern Dc* gPageDC;
