// Stands in for the measurements' value interface until measurements quote
// their own parts: part 0 is the value as a fresh text run with the
// measurement's precision; an undefined value has no layout.
#pragma once

struct ValueInterface;

extern const ValueInterface kMeasValueInterface;
