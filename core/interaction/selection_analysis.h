// The summary of the front sketch's selection that the command rules read:
// per-kind counts, 25 analysis flags, the common kind and its name, the common
// text style, the line styles in use and the colour the colour menus show.
// It is recomputed once per refresh of the selection's buckets and stays
// valid until the next analysis; readers outside the refresh check that the
// analysed sketch is still current and its selection counter has not moved.
#pragma once

#include <cstdint>

struct TextStyle;
struct StatusTipProvider;

inline constexpr int32_t kAnalysisKindCount = 68;
inline constexpr int32_t kAnalysisFlagCount = 25;
inline constexpr int32_t kSelectionNameSize = 256;

// Recomputes the summary for the current sketch; answers the tip key.
uint32_t CmdAnalyzeSelection();
// Selected objects of the kind or any kind below it; 0 outside 0..67.
int32_t CmdKindCount(int32_t kind);
// Flag F i; false outside 0..24.
bool CmdAnalysisFlag(int32_t i);
// Set when the last analysis found no current sketch.
bool CmdAllDisabled();
bool CmdShiftFormsActive();
bool CmdLineStyleInUse(int32_t style);
// Each output only when asked for (not null); name takes 256 bytes.
void CmdGetSelectionSummary(int32_t* kind, int32_t* count, char* name);
// 1 with the common text style copied out when one was gathered; 0 and the
// style untouched otherwise.
int32_t CmdGetSelectionStyle(TextStyle* style);
// True when the analysis is of the current sketch, found an object and the
// selection has not changed since; then the common kind and whether more than
// one object is selected.
bool CmdSelectionKindIfCurrent(int32_t* kind, bool* plural);
void CmdShowSelectionTip();
// The tip provider's callback: a 256-byte MemAlloc block for the caller, or
// null when there is no text.
void CmdSelectionTipText(char** text, const StatusTipProvider* provider);

// The cache of the collinearity test of the first three selected points, which
// the analysis resets.
struct CollinearCache {
    bool valid;
    bool result;
    bool negativeProjection;
};
extern CollinearCache gCmdCollinear;
