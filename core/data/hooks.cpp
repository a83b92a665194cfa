// The calls of the lower floors into the labels, the marks, the text editor,
// the command layer, the tool engine, the motion engine, buttons, the palette,
// object picking and the status line.
#include "core/model/hooks.h"

#include "core/geometry/iteration.h"
#include "core/geometry/loci.h"
#include "core/geometry/marks.h"
#include "core/geometry/polygon.h"
#include "core/interaction/buttons.h"
#include "core/interaction/commands.h"
#include "core/interaction/exec_handlers.h"
#include "core/interaction/motion.h"
#include "core/interaction/motion_params.h"
#include "core/interaction/palette.h"
#include "core/interaction/pick.h"
#include "core/interaction/script_view.h"
#include "core/interaction/selection_analysis.h"
#include "core/interaction/status_tips.h"
#include "core/interaction/tool_create.h"
#include "core/interaction/tool_replay.h"
#include "core/text/labels.h"
#include "core/text/layout_editor.h"

// Binds each slot of CoreHooks to a function from the higher modules, so lower code can call
// upward through this one table without including their headers. A call goes through a slot to the
// function named beside it, and the table holds no state of its own. Because it is constinit, the
// pointers are in place before any dynamic initializer runs, so start-up code may already use
// them. Being const, it can't be rebound at run time. C++ wants designators in the order the
// members are declared, so a new hook goes at the same place here as in CoreHooks, with a matching
// signature.
constinit const CoreHooks kCoreHooks = {
    .blinkCaret = LayEditBlinkCaret,
    .freeTextEditor = LayEditFree,
    .undoTextEditor = LayEditUndo,
    .labelShownByVertices = LabelShownByVertices,
    .labelRect = LabelGetRect,
    .assignDefaultLabel = LabelAssignDefault,
    .placeLabel = LabelUpdatePosition,
    .drawLabel = LabelDraw,
    .clearLabel = LabelClear,
    .rederiveLabel = LabelRederive,
    .propagateRename = LabelPropagateRename,
    .setLabelVisible = LabelSetVisible,
    .markObjectEvent = MarkOnObjectEvent,
    .updatePolygonKind = PolygonUpdateKind,
    .updatePolygonKindsBelow = PolygonUpdateChildKinds,
    .markCommandsDirty = CmdMarkDirty,
    .deleteSelection = CmdDeleteSelection,
    .analyzeSelection = CmdAnalyzeSelection,
    .selectionStyle = CmdGetSelectionStyle,
    .setCommandState = CmdSetState,
    .forgetScriptTool = ScriptForgetTool,
    .storeScriptComment = ScriptStoreComment,
    .sortToolGivens = ToolSortGivens,
    .scriptStepCommand = ScriptStepCommand,
    .setScriptTitle = ScriptSetTitle,
    .stepMotions = MotionTick,
    .stopAllMotions = MotionStopAll,
    .endModesExcept = MotionEndModesExcept,
    .syncMotionState = MotionSyncState,
    .stopMotionOf = MotionStopForObject,
    .detachButton = ButtonDetach,
    .syncButtonChildren = ButtonSyncHideShowChildren,
    .performButton = ButtonPerform,
    .tickPresentations = ButtonTickPresentations,
    .buttonOptions = ButtonGetOptions,
    .buttonDefaultCaption = ButtonDefaultCaption,
    .buttonLinkPage = ButtonGetLinkPage,
    .setButtonLinkPage = ButtonSetLinkPage,
    .buttonId = ButtonGetId,
    .buttonKind = ButtonQueryKind,
    .buttonMoveSpeed = ButtonQueryMoveSpeed,
    .buttonAnimateTargets = ButtonQueryAnimateTargets,
    .layoutButton = ButtonLayout,
    .newButtonTemplate = ButtonNewTemplate,
    .putMotionRecord = MotionParamsPutRecord,
    .iterationParentKind = IterRuleParentKind,
    .restartLocusCheck = LocusAvailabilityStart,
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
