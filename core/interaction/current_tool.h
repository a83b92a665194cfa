// The current tool. Stands in for the tool module: the translating arrow is
// always the current tool.
#pragma once

#include <cstdint>

// The drag transform of the current arrow: 0 translate, 1 rotate, 2 dilate.
int32_t ArrowDragMode();
