// The kernels test XformRotate's exact sine and cosine values before the
// general formula, so quarter and half turns land on exact coordinates.
// XformComputeParams walks the source flags of the image's transformation in
// bit order, taking parents after the pre-image and items of the parameter
// block one after another; an undefined source makes the result 0 but the walk
// goes on, so the record is always filled as far as it can be.
#include "core/geometry/transform.h"

#include <cmath>

#include "core/base/geom.h"

static double WrapDirection(double a)
{
    if (a > kPi)
        return a - kTwoPi;
    if (a <= -kPi)
        return a + kTwoPi;
    return a;
}

void XformTranslate(const double* source, double* destination, int32_t count, const XformParams* params)
{
    if (count <= 0) {
        destination[0] = source[0];
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        destination[2 * i] = source[2 * i] + params->dx;
        destination[2 * i + 1] = source[2 * i + 1] + params->dy;
    }
}

static void RotatePoint(const double* source, double* destination, const XformParams& p)
{
    double x = source[0];
    double y = source[1];
    double dx = x - p.cx;
    double dy = y - p.cy;
    if (p.cos == 1.0) {
        destination[0] = x;
        destination[1] = y;
    } else if (p.sin == 1.0) {
        destination[0] = p.cx - dy;
        destination[1] = p.cy + dx;
    } else if (p.sin == -1.0) {
        destination[0] = p.cx + dy;
        destination[1] = p.cy - dx;
    } else if (p.cos == -1.0) {
        destination[0] = 2 * p.cx - x;
        destination[1] = 2 * p.cy - y;
    } else {
        destination[0] = p.cx + (p.cos * dx - p.sin * dy);
        destination[1] = p.cy + (p.sin * dx + p.cos * dy);
    }
}

static double RotateDirection(double a, const XformParams& p)
{
    if (p.cos == 1.0)
        return WrapDirection(a);
    if (p.sin == 1.0)
        return WrapDirection(a + kHalfPi);
    if (p.sin == -1.0)
        return WrapDirection(a - kHalfPi);
    if (p.cos == -1.0)
        return WrapDirection(a + kPi);
    double turn = std::atan(p.sin / p.cos);
    if (p.cos < 0)
        turn += kPi;
    return WrapDirection(a + turn);
}

void XformRotate(const double* source, double* destination, int32_t count, const XformParams* params)
{
    if (count == 0) {
        destination[0] = source[0];
        return;
    }
    if (count < 0) {
        destination[0] = RotateDirection(source[0], *params);
        return;
    }
    for (int32_t i = 0; i < count; i++)
        RotatePoint(source + 2 * i, destination + 2 * i, *params);
}

// A negative ratio sends every point through the centre to the other side, so
// a direction turns by a half turn with it.
void XformDilate(const double* source, double* destination, int32_t count, const XformParams* params)
{
    if (count == 0) {
        destination[0] = source[0] * params->ratio;
        return;
    }
    if (count < 0) {
        destination[0] = params->ratio < 0 ? WrapDirection(source[0] + kPi) : source[0];
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        destination[2 * i] = params->cx + params->ratio * (source[2 * i] - params->cx);
        destination[2 * i + 1] = params->cy + params->ratio * (source[2 * i + 1] - params->cy);
    }
}

static double ReflectDirection(double a, const XformParams& p)
{
    RealPoint m0 = {.x = p.m0x, .y = p.m0y};
    RealPoint m1 = {.x = p.m1x, .y = p.m1y};
    RealPoint q = {.x = m0.x + 100 * std::cos(a), .y = m0.y + 100 * std::sin(a)};
    double toMirror = 0;
    GeomLineRelation(q, m0, m1, &toMirror, nullptr, nullptr, nullptr, nullptr);
    return WrapDirection(a + 2 * toMirror);
}

void XformReflect(const double* source, double* destination, int32_t count, const XformParams* params)
{
    if (count == 0) {
        destination[0] = source[0];
        return;
    }
    if (count < 0) {
        destination[0] = ReflectDirection(source[0], *params);
        return;
    }
    double dx = params->m1x - params->m0x;
    double dy = params->m1y - params->m0y;
    double lengthSquared = dx * dx + dy * dy;
    for (int32_t i = 0; i < count; i++) {
        double x = source[2 * i];
        double y = source[2 * i + 1];
        double e = ((x - params->m0x) * dx + (y - params->m0y) * dy) / lengthSquared;
        destination[2 * i] = 2 * (params->m0x + e * dx) - x;
        destination[2 * i + 1] = 2 * (params->m0y + e * dy) - y;
    }
}

void XformCopy(const double* source, double* destination, int32_t count, const XformParams*)
{
    int32_t reals = count > 0 ? 2 * count : 1;
    for (int32_t i = 0; i < reals; i++)
        destination[i] = source[i];
}
