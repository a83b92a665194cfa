// The about box's credits: blocks of formatted text from string list 5 that
// scroll up one pixel per timer tick; when a block has left the view above,
// the next one enters just below it, and after the last the first comes
// back. One about box at a time: the state is global.
#pragma once

#include <cstdint>

#include "core/base/version.h"

struct GraphicsPort;
struct LayoutNode;

inline constexpr int32_t kCreditsBlockCount = 4;
inline constexpr int32_t kCreditsNotPlaced = -32767;
inline constexpr char kProgramBuild[] = "0100";

struct CreditsState {
    LayoutNode* block;  // the block on show
    int32_t baseline;   // kCreditsNotPlaced until first drawn
    int32_t next;       // index of the block that follows
    bool running;
};

extern CreditsState gCredits;

// Block k (entries 2k and 2k + 1 joined) as a new layout; null for k past
// the blocks or when its markup does not parse.
LayoutNode* AboutCreditsBlock(int32_t k);
// Builds block 0, not yet placed; whether it could be built.
bool AboutCreditsStart();
// Draws the block with its right edge at x, centred between top and bottom
// the first time; once it has scrolled out above top the next block is
// placed just below bottom.
void AboutCreditsPaint(GraphicsPort* port, int32_t x, int32_t top, int32_t bottom);
// Moves the placed block up one pixel.
void AboutCreditsTick();
// Frees the block when the about box closes.
void AboutCreditsEnd();
