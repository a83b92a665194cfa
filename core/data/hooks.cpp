// The calls of the lower floors into the command layer, the tool engine, the
// motion engine, buttons, the palette, object picking and the status line.
#include "core/model/hooks.h"

#include "core/interaction/buttons.h"
#include "core/interaction/commands.h"
#include "core/interaction/exec_handlers.h"
#include "core/interaction/motion.h"
#include "core/interaction/palette.h"
#include "core/interaction/pick.h"
#include "core/interaction/script_view.h"
#include "core/interaction/selection_analysis.h"
#include "core/interaction/status_tips.h"
#include "core/interaction/tool_create.h"

constinit const CoreHooks kCoreHooks = {
    .markCommandsDirty = CmdMarkDirty,
    .deleteSelection = CmdDeleteSelection,
    .analyzeSelection = CmdAnalyzeSelection,
    .selectionStyle = CmdGetSelectionStyle,
    .setCommandState = CmdSetState,
    .forgetScriptTool = ScriptForgetTool,
    .setScriptTitle = ScriptSetTitle,
    .stopMotionOf = MotionStopForObject,
    .detachButton = ButtonDetach,
    .syncButtonChildren = ButtonSyncHideShowChildren,
    .performButton = ButtonPerform,
    .buttonId = ButtonGetId,
    .buttonKind = ButtonQueryKind,
    .buttonMoveSpeed = ButtonQueryMoveSpeed,
    .buttonAnimateTargets = ButtonQueryAnimateTargets,
    .layoutButton = ButtonLayout,
    .buttonParentKind = ButtonParentKind,
    .forgetToolList = ToolForgetList,
    .toolListMoved = ToolListMoved,
    .refreshCustomToolButton = PaletteRefreshCustomButton,
    .showStatusTip = TipSetProvider,
    .clearStatusTip = TipClearProvider,
    .beginPick = PickBegin,
    .cancelPick = PickCancel,
    .constructFromSelection = CmdConstructFromSelection,
    .toggleTextPalette = CmdToggleTextPalette,
};
