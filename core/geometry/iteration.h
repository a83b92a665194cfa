// Iteration rules (class 14) and iterated images (class 15): what the final
// point of an iteration reads. Stands in for the iteration module until it is
// built: no iterated-images object keeps a final point.
#pragma once

#include <cstdint>

#include "core/base/geom.h"
#include "core/base/rect.h"

struct SketchObject;

// The leading fields of an iterated-images object's class part.
struct IterImagesClassData {
    int32_t colorPerImage;
    int32_t hasImage;
    IntRect imagesBox;
    int32_t pending;
    int32_t finalDefined;   // one-map point iterations: the last image exists
    RealPoint finalPosition;
};

// An iterated-images object whose kept object is a point and whose rule has one
// map: it keeps its final image's position.
bool IterIsPointMap(const SketchObject* object);
