// Stand-ins for entries of modules being built beside the name layouts: the
// label module's name range and typed name, the measurement module's quoted
// name, the calculation module's plain definition text and the button
// module's options. Each answers what is right while its module has
// nothing of its own yet.
#pragma once

#include <cstddef>
#include <cstdint>

struct LayoutNode;
struct SketchObject;

// The range of parents a derived name joins; answers last. With source: 1
// when the range holds more than one parent; otherwise the single parent is
// asked in turn while its own name is derived, else 0 is written and that
// parent's label state answered.
int32_t LabelNameRange(SketchObject* object, int32_t* first, int32_t* last, int32_t* source);
// The singular kind name, a space and the label at the level, cut to the
// capacity (one byte less with terminate, then terminated); answers the
// untruncated length, plus 1 with terminate.
int32_t LabelGetTypedName(SketchObject* object, int32_t level, char* buffer, int32_t capacity, bool terminate);
// A measurement's name as another text quotes it, appended to parent: a text
// run of its label at level 6 until captions exist.
LayoutNode* MeasGetNameText(SketchObject* object, LayoutNode* parent);
// The plain text of a class-11 object's definition into buffer (null:
// measure); answers the length with the terminator. An empty text until the
// calculation module writes definitions.
int32_t ExprWriteText(SketchObject* object, int32_t size, char* buffer, bool expressionOnly);
// A button's option bits; 0 while no button module exists.
int32_t ButtonGetOptions(const SketchObject* button);
