// Text objects (captions). Stands in for the text-object module: no object
// has a layout tree yet, so fitting the box leaves the bounds as they are.
#pragma once

#include <cstdint>

struct GraphicsPort;
struct SketchObject;

// Lays the object's tree out and fits its bounds around it; answers 0.
int32_t TextObjectFitBox(SketchObject* object);
// Draws the object's laid-out text at its bounds through the platform's text
// services; nothing while the object has no tree.
void LayDrawObjectText(GraphicsPort* port, SketchObject* object);
