// Calls from the floors below core/interaction up into it. The table is
// declared here so that the model and the object classes can reach the command
// layer and the tool engine without including them; core/data/hooks.cpp fills
// every slot, so no slot is ever empty.
#pragma once

#include <cstdint>

struct Sketch;
struct SketchObject;

struct CoreHooks {
    // Marks a bucket of command states for recomputing.
    void (*markCommandsDirty)(int32_t bucket);
    // Deletes the selection with its dependents as one undo step.
    void (*deleteSelection)();
    // Stores a command state into its record; the item update's result, or 0.
    int32_t (*setCommandState)(void* record, bool enabled, const char* text, int32_t state, int32_t execIndex,
                               int32_t execArg);
    // Before a tool is freed: the script view lets go of it.
    void (*forgetScriptTool)(Sketch* tool);
    // Retitles the script view of a tool sketch.
    void (*setScriptTitle)(Sketch* sketch, const char* text);
};

extern const CoreHooks kCoreHooks;
