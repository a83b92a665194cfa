// Iteration rules (class 14) and iterated images (class 15). A rule maps n
// pre-images (points or values) through m maps, each a list of n first images,
// to a chain of depth images (one map) or the m-ary tree of every map sequence
// up to depth (several maps). Parents of a rule: [depth parameter], the n
// pre-images, the m * n images (map 1 first), then the intermediate objects in
// sketch order. Each geometric intermediate that is iterated gets an
// iterated-images child (parents: the kept object, the rule) holding a flat
// store of shape-row instances, one per image, in depth-first order of the map
// sequences (each image followed by its subtree, map 1's first).
//
// A recompute moves the pre-images to their images, recomputes the
// intermediates and records what they become, level by level, and always puts
// the pre-images, random points and intermediates back as they were.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/geom.h"
#include "core/base/list.h"
#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/geometry/shape_table.h"
#include "core/model/constructions.h"

struct GraphicsPort;
struct SketchObject;
struct TransferContext;

// Several maps never go deeper than this.
inline constexpr int32_t kIterTreeDepthLimit = 20;
inline constexpr uint32_t kIterRuleRecordSize = 24;

struct IterRuleClassData {
    uint16_t preImageCount;
    uint16_t mapCount;
    int32_t depth;
    int32_t finalOnly;
    int32_t random;
    uint32_t seed;
    int32_t imageCount;
    uint8_t* randomTable;  // saved path parameters of the random points (owned)
    int32_t randomTableSize;
    // Property batches and memory fall-back.
    int32_t batch;
    int32_t pendingRecompute;
    int32_t pendingRedraw;
    int32_t allocFailures;
};

// What the creation hook of a rule takes.
struct IterRuleInit {
    uint16_t preImageCount;
    uint16_t mapCount;
    int32_t depth;
    int32_t finalOnly;
    int32_t random;
    uint32_t seed;
};

// The class part of an iterated-images object. The leading fields are read by
// the final point of an iteration.
struct IterImagesClassData {
    int32_t colorPerImage;
    int32_t hasImage;
    IntRect imagesBox;
    int32_t pending;        // collected but not yet published by the compute
    int32_t finalDefined;   // one-map point iterations: the last image exists
    RealPoint finalPosition;
    int32_t imageCount;
    uint8_t* store;  // imageCount records of stride bytes (owned)
    int32_t stride;
    int32_t context[2];  // the shape row's layout word and filler extra
    ShapeFiller filler;
    uint8_t* cursor;  // write position during a recompute
    IntRect outerBox;  // the images' outer boxes, or imagesBox for shapes without one
};

// The scratch record of one saved object.
struct IterState {
    uint8_t defined;
    int32_t valid;
    double slot[2];
};

enum IterProperty : int32_t {
    kIterPropDepth = 0,
    kIterPropFinalOnly = 1,
    kIterPropSeed = 2,
    kIterPropRandom = 3,
    kIterPropBeginBatch = 4,
    kIterPropEndBatch = 5,
};

IterRuleClassData* IterRuleData(SketchObject* rule);
const IterRuleClassData* IterRuleData(const SketchObject* rule);
IterImagesClassData* IterImagesData(SketchObject* images);
const IterImagesClassData* IterImagesData(const SketchObject* images);
// The rule of an iterated-images object or value table; null otherwise.
SketchObject* IterRuleOf(const SketchObject* child);

// d when m is 1, else m + m^2 + ... + m^d; a depth below 0 is 0. Counted in 64
// bits and held at INT32_MAX, which no image limit reaches.
int64_t IterImageCount(int32_t depth, int32_t maps);
// The depth a value gives: 0 for an undefined, invalid, infinite or negative
// value, else its whole part within the image limit (20 with several maps).
int32_t IterDepthFromValue(const SketchObject* value, int32_t maps);
// Fits the depth to the limits and to memory, sizing every child; 1, or 0 after
// a smaller depth had to be taken.
int32_t IterSetDepth(SketchObject* rule, int32_t* depth);
// Sizes the store for count images; 0 when memory fails (the old store stays).
int32_t IterImagesAlloc(SketchObject* images, int32_t count);

// Class 14 slots and compute functions of constructions 16 and 17.
int32_t IterRuleCreateHook(SketchObject* rule, void* init);
void IterRuleDestroy(SketchObject* rule);
void IterRuleRecompute(SketchObject* rule);
int32_t IterRuleCompute(SketchObject* rule, std::span<const uint32_t> parents);
int32_t IterRuleComputeWithDepth(SketchObject* rule, std::span<const uint32_t> parents);
// The stored rule record, 24 bytes: 35 when shorter or damaged, 4 when longer.
StatusCode IterRuleRecordIO(TransferContext* context);
// The kind parent index must have: Measurement for the depth parameter, Object
// for intermediates, Point for point pre-images and images, else Measurement.
int32_t IterRuleParentKind(const SketchObject* rule, int32_t index);
// 0 when the parent list has room for the depth parameter, the pre-images, the
// images and at least one intermediate, else 35.
StatusCode IterCheckParents(const SketchObject* rule);

// A new seed from two random numbers: the first in the high 16 bits.
uint32_t IterDrawSeed();
// Properties: depth, final only, seed (0 draws one), random, batch begin/end.
void IterRuleSetProperty(SketchObject* rule, int32_t property, int32_t value);
void IterRulePropagate(SketchObject* rule, bool recompute);
// Applies a change to the distinct rules of the selected iterated objects and
// value tables; whether anything was applied.
bool IterAdjustSelected(int32_t property, int32_t value);

// Class 15 slots and the compute function of construction 18.
int32_t IterImagesCreateHook(SketchObject* images, void* extra);
void IterImagesDestroy(SketchObject* images);
int32_t IterImagesCompute(SketchObject* images, std::span<const uint32_t> parents);
void IterImagesDraw(GraphicsPort* port, SketchObject* images);
void IterImagesDrawSelection(GraphicsPort* port, SketchObject* images);
void IterImagesScaledDraw(GraphicsPort* port, SketchObject* images);
int32_t IterImagesHit(SketchObject* images, IntPoint point);
int32_t IterImagesMarquee(SketchObject* images, const IntRect* marquee);
// Entry k (0 draw, 1 selection draw, 2 draw-all) of the kept object's shape row.
void IterImagesShapeOp(GraphicsPort* port, SketchObject* images, int32_t k);
// A ShapeWalker over the images shown (walkerData is the images object).
int32_t IterWalkInstances(void* images, ShapeInstanceFn callback, void* user);

// An iterated-images object whose kept object is a point and whose rule has one
// map: it keeps its final image's position.
bool IterIsPointMap(const SketchObject* object);

// The objects in sketch order that depend on the pre-images (a chain through
// the objects' chain links); null when there is none or when a pre-image
// depends on another, which is then the culprit.
SketchObject* IterDependents(std::span<SketchObject* const> preImages, SketchObject** culprit);

struct IterCreateArgs {
    std::span<SketchObject* const> objects;  // the n pre-images, then the m * n images
    SketchObject* depthParameter;            // or null
    int32_t preImageCount;
    int32_t mapCount;
    int32_t depth;
    bool finalOnly;
    bool nonPointOnly;
    bool tabulate;
    bool random;
    bool preview;
};

struct IterMade {
    bool points;
    bool others;
    bool table;
};

// Builds a rule with its iterated objects; null when nothing can be iterated or
// memory runs out, with nothing left behind. Not a preview: one undo step.
SketchObject* IterCreate(const IterCreateArgs& args, IterMade* made);
// Deletes the rule and everything that depends on it.
void IterDeleteRule(SketchObject* rule);
