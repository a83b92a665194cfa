// Loci (construction 39): every position a traced object T takes while a
// driver point D moves along a path P. Parents, in order: T, P, then the
// chain D ... T of every object that depends on D and on which T depends, in
// object-list order; T stands first and last. Computing a locus moves D,
// recomputes the chain from the fourth parent on, and always puts D and every
// chain object back.
//
// The availability check decides, one driver candidate per idle step, whether
// the front sketch's selection defines a locus; the Locus command uses its
// answer.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/geom.h"
#include "core/base/list.h"
#include "core/base/rect.h"

struct SketchObject;

// What a locus computation changes of its driver.
struct LocusDriverState {
    SketchObject* driver;
    RealPoint position;
    uint8_t defined;
    IntRect bounds;
};

// Compute function of construction 39.
int32_t LocusCompute(SketchObject* locus, std::span<const uint32_t> parents);
// Recomputes the locus's parents from the fourth on, in order, until the
// traced object has been recomputed; never more than the objects there are.
void LocusRecomputeChain(SketchObject* locus, const SketchObject* traced);
// Puts the driver at the path's point for t and reads the traced point there.
// The caller saves and restores the driver.
void LocusEvalAt(SketchObject* locus, double t, RealPoint* position, int32_t* defined);
LocusDriverState LocusSaveDriver(SketchObject* locus);
// Puts the driver back and recomputes the chain.
void LocusRestoreDriver(SketchObject* locus, const LocusDriverState& saved);

// Links the chain from the driver to the traced object through the objects'
// chain links; false when the traced object does not depend on the driver or
// the path does.
bool LocusFindChain(SketchObject* driver, SketchObject* traced, SketchObject* path);
// The parent list T, P, D ... T; 0 with failure 0 when there is no chain, and
// with failure 1 when memory ran out.
ListHandle LocusParentList(SketchObject* traced, SketchObject* driver, SketchObject* path, int32_t* failure);
// The locus, an identical existing one (existed set) or null; selects it.
SketchObject* LocusCreate(SketchObject* traced, SketchObject* driver, SketchObject* path, bool* existed);

// Stops a running availability check; with restart starts a new one for the
// command record.
void LocusAvailabilityStart(uint16_t commandRecord, int32_t restart);
// Whether the last check found that the selection defines a locus.
bool LocusAvailable();
// Execute handler of the Locus command: alert 109 when the selection defines
// no locus. Returns the status shown.
int32_t LocusCommand();
