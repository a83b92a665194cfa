// Keyboard commands: typed characters, inserted text and navigation keys from
// the shell. While a text object is being edited in place the keys go to the
// editor; otherwise they nudge the selection by single pixels through the drag
// engine, delete the selection, cycle the toolbox, end interaction modes, or
// step iterations, plots, parameters and tables with + and -. Every call acts
// on the front sketch, made current for the duration.
//
// A held arrow key moves the selection one pixel, another after 300 ms, a
// third after another 300 ms and then one per motion frame; its release ends
// the drag, which is one "Translate" undo step.
#pragma once

#include <cstdint>

// Navigation key types.
enum : int32_t {
    kKeyEscape = 1,
    kKeyLeft = 2,
    kKeyRight = 3,
    kKeyUp = 4,
    kKeyDown = 5,
    kKeyBackspace = 6,
    kKeyDeleteForward = 7,
};
// Modifier bit 0: arrows cycle the toolbox.
inline constexpr int32_t kKeyCycleModifier = 1;
inline constexpr int32_t kNudgeRepeatMs = 300;

// Whether the character was handled.
bool KeyHandleChar(char character);
// 1 when there is a front sketch; the text goes to an open in-place editor.
int32_t KeyInsertText(const char* text);
bool KeyNavigate(int32_t type, int32_t modifiers);
// A front sketch that is current, with the arrow tool idle; a tool drag
// without a press ends custom-tool use first.
bool KeyReady();
// Whether the command is enabled and may run now.
bool KeyCommandEnabled(int32_t code);
bool KeyCycleTool(bool forward, bool withinGroup);
// 1 when the nudge ran.
int32_t KeyNudgeSelection(int32_t type);
