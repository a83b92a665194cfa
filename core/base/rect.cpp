#include "core/base/rect.h"

#include <algorithm>

void RectSetEmpty(IntRect* rect)
{
    *rect = kRectEmpty;
}

bool RectIsEmpty(const IntRect& rect)
{
    return rect.top >= rect.bottom || rect.left >= rect.right;
}

bool RectIntersect(const IntRect& source, IntRect* target)
{
    target->left = std::max(target->left, source.left);
    target->top = std::max(target->top, source.top);
    target->right = std::min(target->right, source.right);
    target->bottom = std::min(target->bottom, source.bottom);
    if (!RectIsEmpty(*target))
        return true;
    RectSetEmpty(target);
    return false;
}

bool RectsOverlap(const IntRect& a, const IntRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool RectContainsPoint(IntPoint point, const IntRect& rect)
{
    return rect.left <= point.x && point.x <= rect.right && rect.top <= point.y && point.y <= rect.bottom;
}

bool RectContainsRect(const IntRect& inner, const IntRect& outer)
{
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}
