// The walk of structures whose positions are their parts (children) and stops
// of their own: bracket groups, radicals, fractions and scripts. A shape lists
// the items in position order, each a child index or kLayStop; a class gives
// the work it does at its stops and takes the rest from the shared rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/text/layout.h"

inline constexpr int8_t kLayStop = -1;

// Where the walk stands in a structure: the node's first position, and the
// item holding a position (a stop's position, or a part with its first one).
struct LayPartsItem {
    int32_t item;       // index into the shape, -1 for none
    int32_t pos;        // first position of the item
    LayoutNode* part;   // the part, or for a stop the part it follows (null at the start)
    int32_t stop;       // 0-based number of the stop, -1 for a part
};

// The class's work at a stop the range meets; false leaves it to the shared rules.
using LayStopWork = bool (*)(LayoutNode* node, LayWalk* walk, const LayPartsItem& stop);

// Visits the parts that meet the range and does the mode's work at the stops.
void LayPartsWalk(LayoutNode* node, LayWalk* walk, std::span<const int8_t> shape, LayStopWork work);
// The item holding pos: a part when pos lies inside it (or at its start),
// otherwise the stop at pos.
LayPartsItem LayPartsFind(LayoutNode* node, int32_t nodePos, std::span<const int8_t> shape, int32_t pos);
LayoutNode* LayPartAt(LayoutNode* node, int32_t index);
// The first position of part within a structure whose walk starts at nodePos.
int32_t LayPartPos(LayoutNode* node, int32_t nodePos, std::span<const int8_t> shape, const LayoutNode* part);

// The caret from top to bottom at x, ending the walk.
void LayWalkSetCaret(LayWalk* walk, int32_t x, int32_t top, int32_t bottom);
// The line break inside a structure: at the node's start the left part is
// empty and the right a copy of the node; elsewhere, with breakInside, the
// part holding the position (or the one the stop follows) becomes a stack of
// its halves with the alignment alignOf gives for it. Ends the walk.
void LayPartsSplit(LayoutNode* node, LayWalk* walk, std::span<const int8_t> shape,
                   int32_t (*alignOf)(const LayoutNode* node, const LayoutNode* part));
// Cuts from part what the range covers of it, with the cut pieces going to
// into (null: the walk's cut parent).
void LayPartsCutPart(LayoutNode* node, LayoutNode* part, int32_t partPos, LayWalk* walk, LayoutNode* into);
// A new parentless row holding one empty node, or null.
LayoutNode* LayNewHoldingRow();
// Plain text of one node (nothing for a null node or a class without it).
size_t LayWritePlainOf(const LayoutNode* node, char* cursor, const LayWriteOptions* options);
// Plain text of pieces: literal texts and parts in turn, e.g. "(", 0, "/", 1, ")".
struct LayPlainPiece {
    const char* text;  // null: the part below
    int32_t part;
};
size_t LayWritePlainPieces(const LayoutNode* node, std::span<const LayPlainPiece> pieces, char* cursor,
                           const LayWriteOptions* options);
// The common-style hoisting as a normalize method of a class with fixed parts.
LayoutNode* LayHoistNormalize(LayoutNode* node, const TextStyle& inherited);
// The editor's new node of the class with a "?" run in each part: the caret
// goes into the first part, a selection replaces the first and the caret
// then goes into the last. Null when memory runs out (nothing left made).
LayoutNode* LayCreateForEditor(int32_t classId, int32_t parts, LayoutNode** caret, LayoutNode** wrapCaret,
                               LayoutNode** selection);

// A structure's walk: the shape of its positions, its work at its stops, the
// alignment of a part broken into lines and its cut.
struct LayStructure {
    std::span<const int8_t> shape;
    int32_t parts;
    LayStopWork stopWork;
    int32_t (*alignOf)(const LayoutNode* node, const LayoutNode* part);
    void (*cut)(LayoutNode* node, LayWalk* walk);
};
// Does nothing for a node short of its parts.
void LayStructureWalk(LayoutNode* node, LayWalk* walk, const LayStructure& structure);
