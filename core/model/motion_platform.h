// The services of the platform layer that motion frames and the flash call. The
// platform layer defines them.
#pragma once

#include <cstdint>

struct Document;
struct Sketch;

// When the current sketch has a non-empty dirty rectangle and no print job runs,
// every view of its document copies its buffer to the screen; clear also empties
// the dirty rectangle.
void FlushSketchWindow(bool clear);
// Refreshes every view of the current document; for the front sketch marks
// command bucket 13 dirty.
void RedrawAfterChange(int32_t flag);
// One trace-fading step in every view of the current sketch's document.
void PortFadeTracesStep();
// Frames between trace-fading steps, at least 1.
int32_t PortFadeInterval(Sketch* sketch);
// The weight, 0..20, with which the following drawing blends colours toward the
// background; 0 is off.
void RenderSetBlendWeight(int32_t level);
int32_t RenderGetBlendWeight();
// Calls back with every open document and its current page.
using OpenSketchCallback = void (*)(Document* document, Sketch* page, void* data);
void ForEachOpenSketch(OpenSketchCallback callback, void* data);
