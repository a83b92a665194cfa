// Calls of the text objects and the in-place editor into modules that are not
// built yet. Each stands where the state of its module is empty: no value
// references, no document font list, no sketch listeners, no text palette, no
// selection analysis.
#pragma once

#include <cstdint>

#include "core/text/styles.h"

struct SketchObject;
struct LayoutNode;
struct LayWriteOptions;
struct LayoutContext;
struct GraphicsPort;
struct Sketch;

// Captions and merged text.
int32_t CaptionCountValueRefs(SketchObject* object);
void CaptionCollectValueRefs(SketchObject* object);
void CaptionClearNameRefs(SketchObject* object);

// The document's font list: the number unchanged while there is none.
int32_t DocFontToStored(int32_t number, const LayWriteOptions* options);
int32_t DocFontFromStored(int32_t number, LayoutContext* context);

// Sketch listeners of the drawing pass.
struct SketchListener {
    void (*callback)(SketchListener* listener, Sketch* sketch, GraphicsPort* port);
    SketchListener* next;
};
void SkListenerAdd(SketchListener* listener);
void SkListenerRemove(SketchListener* listener);

// Commands and the text palette.
int32_t CmdToggleTextPalette(int32_t show);
void CmdAnalyzeSelection();
int32_t CmdGetSelectionStyle(TextStyle* style);
