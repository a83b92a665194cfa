// In-place editing of captions: while an edit is open the caption is hidden
// by the program and a LayoutEditor over a copy of its text stands in its
// place, framed, with a blinking caret; ending the edit puts the text back
// as one undo step. One edit at a time, for the current sketch; the text
// style and colour commands act on the edited text while it is open.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/model/styles.h"

struct SketchObject;
struct LayoutEditor;
struct Sketch;
struct GraphicsPort;
struct SkListener;

extern LayoutEditor* gTextEditor;
extern SketchObject* gTextEditObject;
extern bool gTextEditIsNew;

// 0 (also when the object is the one being edited), 100 no memory for the
// copy, 101 none for the editor, or the caret set-up's status. An edit of
// another object that is open is ended first.
StatusCode TextEditBegin(SketchObject* object, bool isNew);
// The editor's close callback. Committing keeps the edited text: as one undo
// step, or without one when the step cannot be recorded.
void TextEditEnd(LayoutEditor* editor, int32_t commit);

void TextEditTick();
void TextEditChanged(LayoutEditor* editor, void* user);
void TextEditStyleReport(LayoutEditor* editor, const TextStyle& style);
// The drawing pass's listener while an edit is open: the editor's framed box
// drawn over the current sketch.
void TextEditRedraw(SkListener* listener, const IntRect& rect, GraphicsPort* port);

int32_t TextEditGetStyle(TextStyle* style);
int32_t TextEditSetStyleField(int32_t index, int16_t value, int32_t flags);
void TextEditApplyStyle(const TextStyle& style, int32_t sizeStep, int32_t flags);
void TextEditSetColor(int32_t rgb, int32_t objectsOnly);
void TextEditScrollToCaret();
void TextObjectEditBox(const SketchObject* object, IntRect* box);
