// Screen points and rectangles as the object records hold them.
#pragma once

#include "core/base/rect.h"
