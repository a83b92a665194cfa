// Method implementations that several rows of the class table share.
#pragma once

#include <cstdint>

#include "core/model/classes.h"

int32_t AlwaysHit(SketchObject* object, IntPoint point);
int32_t AlwaysInMarquee(SketchObject* object, const IntRect* marquee);
int32_t NeverHit(SketchObject* object, IntPoint point);
void NoDraw(GraphicsPort* port, SketchObject* object);
int32_t HasLabelYes(const SketchObject* object);
int32_t HasLabelNo(const SketchObject* object);
// Lays the object's text out again after a change of units or scale.
void RelayoutAfterRescale(SketchObject* object);
// The class record of the text-like classes: the bounds, 8 bytes in both forms.
int32_t BoxRecordTransfer(TransferContext* context);
// Moves the image's bounds so that their centre is the mapped centre of the pre-image's.
int32_t MoveBoxTransform(SketchObject* preImage, SketchObject* image, const XformParams* params, XformKernel kernel);
