// The class table: the method table of object records. Row c describes class c.
// A null method slot is empty (the class has no such method) and callers test it.
// The rows themselves are data in core/data/classes.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/record_transfer.h"

#include "core/base/rect.h"

struct SketchObject;
struct GraphicsPort;
struct TransferContext;
struct XformParams;
struct ValueInterface;
struct TextStyle;
struct LayWriteOptions;

// The operations of the classes that hold text.
struct TextOps {
    TextStyle* (*textStyle)(SketchObject* object);
    size_t (*collectFonts)(SketchObject* object, const LayWriteOptions* options);
    void (*setTextStyle)(SketchObject* object, const TextStyle& style);
    // use 0: the object being renamed, 1 a parent, 2 an object further up.
    int32_t (*showsNames)(SketchObject* object, int32_t use);
    void (*refreshNames)(SketchObject* object);
};

using XformKernel = void (*)(const double* source, double* destination, int32_t count, const XformParams* params);

struct ObjectClass {
    int32_t id;
    int32_t recordSize;  // common part plus class part: the allocation size
    int32_t shape;       // 0 point, 1 straight, 2 circle, 3 polygon, 4 arc, 6 none
    void (*draw)(GraphicsPort* port, SketchObject* object) = nullptr;
    void (*drawSelection)(GraphicsPort* port, SketchObject* object) = nullptr;  // null: never selected by a batch
    void (*drawScaled)(GraphicsPort* port, SketchObject* object) = nullptr;
    void (*rescale)(SketchObject* object) = nullptr;
    int32_t (*hitTest)(SketchObject* object, IntPoint point) = nullptr;
    int32_t (*marqueeTest)(SketchObject* object, const IntRect* marquee) = nullptr;
    // Called with a null object only to release the extra data; 0 refuses the object.
    int32_t (*onCreate)(SketchObject* object, void* extra) = nullptr;
    void (*onDestroy)(SketchObject* object) = nullptr;
    int32_t (*transferRecord)(TransferContext* context) = nullptr;
    void (*copyValues)(SketchObject* to, const SketchObject* from) = nullptr;
    int32_t (*transform)(SketchObject* preImage, SketchObject* image, const XformParams* params, XformKernel kernel) = nullptr;
    int32_t imageClass;
    int32_t (*transferExtension)(TransferContext* context) = nullptr;
    // 1: the creation hook takes the extension's one 32-bit field by value, not its native record.
    int32_t extensionIsValue = 0;
    int32_t (*hasLabel)(const SketchObject* object) = nullptr;
    int32_t layer;  // ring 0..10; 12: the object decides
    // The ring of an object of a class whose layer is kLayerByObject.
    int32_t (*layerOf)(const SketchObject* object) = nullptr;
    int32_t traceable;
    int32_t hasLineStyle;
    int32_t textBearing;
    int32_t outerBoxOffset;  // where the class part keeps a box beside the bounds; 0 none
    int32_t textCategory;   // 0 geometric, 1 text, 2 value, 3 button, 4 table, 7 none
    int32_t intersectable;  // 0 no, -1 yes, 1 ask intersectTest
    int32_t placement;      // 0 text-like, 1 button or picture, 3 geometric
    const ValueInterface* valueOps = nullptr;
    const TextOps* textOps = nullptr;
    int32_t colorIndex;
    int32_t (*intersectTest)(const SketchObject* object) = nullptr;
};

inline constexpr int32_t kClassCount = 18;
inline constexpr int32_t kClassUnknown = 19;
inline constexpr int32_t kClassImageOfParent = 20;  // construction rows: the first parent's image class
inline constexpr int32_t kLayerByObject = 12;

enum : int32_t {
    kClassText = 0,
    kClassPoint = 1,
    kClassStraight = 2,
    kClassCircle = 3,
    kClassPolygon = 4,
    kClassCircleInterior = 5,
    kClassCurve = 6,
    kClassMeasurement = 7,
    kClassCoordSystem = 8,
    kClassAxis = 9,
    kClassButton = 10,
    kClassCalculation = 11,
    kClassArc = 12,
    kClassArcInterior = 13,
    kClassIterationRule = 14,
    kClassIteratedImage = 15,
    kClassPicture = 16,
    kClassDataTable = 17,
};

extern const ObjectClass kClassTable[kClassCount];
