// The update handlers of the commands whose state does not come from the rule
// program: fixed texts, Undo and Redo, Split/Merge, the bars, the grid, hidden
// objects, traces, Save and Close. Each has the CmdUpdateFn form.
#pragma once

#include <cstdint>

bool CmdUpdateFixed(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                    int32_t* execArg);
bool CmdUpdateFixedSketch(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                          int32_t* execArg);
// Parameter 0 Undo, 1 Redo.
bool CmdUpdateUndoRedo(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                       int32_t* execArg);
bool CmdUpdateSplitMerge(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                         int32_t* execArg);
bool CmdUpdateToolbox(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                      int32_t* execArg);
bool CmdUpdateShowGrid(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                       int32_t* execArg);
bool CmdUpdateShowAllHidden(uint16_t record, int32_t parameter, int32_t* text, int32_t* state,
                            int32_t* execIndex, int32_t* execArg);
bool CmdUpdateEraseTraces(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                          int32_t* execArg);
bool CmdUpdateTextPalette(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                          int32_t* execArg);
bool CmdUpdateSave(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                   int32_t* execArg);
bool CmdUpdateClose(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                    int32_t* execArg);
