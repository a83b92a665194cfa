// Transformations: the five kernels that map points, lengths and directions,
// the table of the twenty-one transformation constructions with the sources of
// their parameters, the parameter walk that fills an XformParams from an image's
// parents and parameter block, and the inverse mapping the drag engine uses to
// move a pre-image when the user drags its image.
//
// Sketch y grows downwards: a rotation by a positive screen sine turns +x
// towards +y, clockwise on screen. Directions are radians in (-pi, pi] after
// every kernel that changes them.
#pragma once

#include <cstdint>
#include <span>
#include <iterator>

#include "core/model/drag_roles.h"

struct SketchObject;

// One transformation; also the drag engine's 88-byte motion record.
struct XformParams {
    double dx;  // translation; a polar translation gathers its distance here first
    double dy;
    double sin;  // screen sine and cosine of a rotation
    double cos;
    double ratio;  // dilation factor
    double cx;     // centre of rotation or dilation
    double cy;
    double m0x;  // two points of the mirror line
    double m0y;
    double m1x;
    double m1y;
};
static_assert(sizeof(XformParams) == 88);

// count > 0: count points of two reals; 0: one length; < 0: one direction.
// Source and destination may be the same storage.
using XformKernel = void (*)(const double* source, double* destination, int32_t count, const XformParams* params);

void XformTranslate(const double* source, double* destination, int32_t count, const XformParams* params);
void XformRotate(const double* source, double* destination, int32_t count, const XformParams* params);
void XformDilate(const double* source, double* destination, int32_t count, const XformParams* params);
void XformReflect(const double* source, double* destination, int32_t count, const XformParams* params);
void XformCopy(const double* source, double* destination, int32_t count, const XformParams* params);

enum XformKernelIndex : uint32_t {
    kXformKernelTranslate = 0,
    kXformKernelRotate = 1,
    kXformKernelDilate = 2,
    kXformKernelReflect = 3,
    kXformKernelCopy = 4,
    kXformKernelCount = 5,
};

inline constexpr XformKernel kXformKernels[kXformKernelCount] = {XformTranslate, XformRotate, XformDilate,
                                                                 XformReflect, XformCopy};

// Where a transformation's parameters come from, walked in this bit order.
// Parent-reading flags take the next parents after the pre-image.
enum XformSource : uint32_t {
    kXformSrcCentre = 0x1,            // point -> cx, cy
    kXformSrcMirror = 0x2,            // straight -> m0, m1
    kXformSrcAngleMeasure = 0x4,      // angle value -> sin, cos
    kXformSrcThreePointAngle = 0x8,   // points A, B, C -> turn from BA to BC
    kXformSrcRatioMeasure = 0x10,     // value -> ratio
    kXformSrcThreePointRatio = 0x20,  // points P, Q, R -> projection of PR on PQ
    kXformSrcSegmentRatio = 0x40,     // straights S, T -> |S| / |T|
    kXformSrcDistance = 0x80,         // distance value -> dx
    kXformSrcVertical = 0x100,        // distance value -> dy = -value
    kXformSrcVector = 0x400,          // points F, T -> T - F
    kXformSrcFixedAngle = 0x800,      // FixedAngleItem -> sin, cos
    kXformSrcFixedRatio = 0x1000,     // real -> ratio
    kXformSrcFixedDistance = 0x2000,  // FixedDistanceItem -> dx
    kXformSrcFixedVertical = 0x4000,  // FixedDistanceItem -> dy = -pixels
    kXformSrcPolar = 0x8000,          // angle flags fill a separate pair; dx is the distance
    kXformSrcQuarterTurn = 0x10000,   // unit point turned about its origin
};

struct TransformRow {
    uint32_t kernel;       // XformKernelIndex
    uint32_t sources;      // XformSource flags
    uint16_t parentCount;  // pre-image included
    uint16_t blockWords;   // parameter-block words
    uint32_t olderWords;   // parameter-block words in the older stored form
};

inline constexpr int32_t kTransformCount = 21;  // also the construction column's "none"

// Rows in construction order: 20..38, then 58 and 79.
inline constexpr TransformRow kTransformTable[] = {
    {.kernel = kXformKernelTranslate, .sources = 0x400, .parentCount = 3, .blockWords = 0, .olderWords = 0},
    {.kernel = kXformKernelTranslate, .sources = 0x6000, .parentCount = 1, .blockWords = 12, .olderWords = 4},
    {.kernel = kXformKernelTranslate, .sources = 0x2100, .parentCount = 2, .blockWords = 6, .olderWords = 2},
    {.kernel = kXformKernelTranslate, .sources = 0x4080, .parentCount = 2, .blockWords = 6, .olderWords = 2},
    {.kernel = kXformKernelTranslate, .sources = 0x180, .parentCount = 3, .blockWords = 0, .olderWords = 0},
    {.kernel = kXformKernelTranslate, .sources = 0xA800, .parentCount = 1, .blockWords = 14, .olderWords = 6},
    {.kernel = kXformKernelTranslate, .sources = 0xA008, .parentCount = 4, .blockWords = 6, .olderWords = 2},
    {.kernel = kXformKernelTranslate, .sources = 0xA004, .parentCount = 2, .blockWords = 6, .olderWords = 2},
    {.kernel = kXformKernelTranslate, .sources = 0x8880, .parentCount = 2, .blockWords = 8, .olderWords = 4},
    {.kernel = kXformKernelTranslate, .sources = 0x8088, .parentCount = 5, .blockWords = 0, .olderWords = 0},
    {.kernel = kXformKernelTranslate, .sources = 0x8084, .parentCount = 3, .blockWords = 0, .olderWords = 0},
    {.kernel = kXformKernelRotate, .sources = 0x801, .parentCount = 2, .blockWords = 8, .olderWords = 4},
    {.kernel = kXformKernelRotate, .sources = 0x9, .parentCount = 5, .blockWords = 0, .olderWords = 0},
    {.kernel = kXformKernelRotate, .sources = 0x5, .parentCount = 3, .blockWords = 0, .olderWords = 0},
    {.kernel = kXformKernelDilate, .sources = 0x1001, .parentCount = 2, .blockWords = 2, .olderWords = 2},
    {.kernel = kXformKernelDilate, .sources = 0x41, .parentCount = 4, .blockWords = 0, .olderWords = 0},
    {.kernel = kXformKernelDilate, .sources = 0x21, .parentCount = 5, .blockWords = 0, .olderWords = 0},
    {.kernel = kXformKernelDilate, .sources = 0x11, .parentCount = 3, .blockWords = 0, .olderWords = 0},
    {.kernel = kXformKernelReflect, .sources = 0x2, .parentCount = 2, .blockWords = 0, .olderWords = 0},
    {.kernel = kXformKernelRotate, .sources = 0x10000, .parentCount = 0, .blockWords = 2, .olderWords = 2},
    {.kernel = kXformKernelCopy, .sources = 0, .parentCount = 0, .blockWords = 0, .olderWords = 0},
};
static_assert(std::size(kTransformTable) == kTransformCount);

// Parameter-block items, consecutive in flag order.
struct FixedAngleItem {
    double sine;    // screen sine: -sin of the user's counter-clockwise angle
    double cosine;
    double angle;   // in the user's unit
    int32_t unit;
    int32_t padding;
};
static_assert(sizeof(FixedAngleItem) == 32);

struct FixedDistanceItem {
    double pixels;
    double value;  // in the user's unit
    int32_t unit;
    int32_t padding;
};
static_assert(sizeof(FixedDistanceItem) == 24);

// 1 when every parameter is defined, else 0 (out then holds what was gathered).
int32_t XformComputeParams(const SketchObject* image, std::span<const uint32_t> parents, XformParams* out);
// Compute function of construction rows 20..38. A point translated by fixed
// amounts moves straight by them, without the general parameter record.
int32_t XformCompute(SketchObject* image, std::span<const uint32_t> parents);

// Maps a drag of the image back to its pre-image: the vector (translate mode
// only) by the inverse of the linear part, the centre by the inverse
// transformation; a mirror also reverses the record's sine.
void XformMapInverse(int32_t mode, SketchObject* image, std::span<const uint32_t> parents, XformParams* record);
