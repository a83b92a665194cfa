// The calls of the lower floors into the command layer and the tool engine.
#include "core/model/hooks.h"

#include "core/interaction/commands.h"
#include "core/interaction/script_view.h"

constinit const CoreHooks kCoreHooks = {
    .markCommandsDirty = CmdMarkDirty,
    .deleteSelection = CmdDeleteSelection,
    .setCommandState = CmdSetState,
    .forgetScriptTool = ScriptForgetTool,
    .setScriptTitle = ScriptSetTitle,
};
