// What the shell registers at start-up so that the host services can reach its
// windows, documents, bars and dialogs without this layer knowing the shell's
// classes. Every slot may be null: a service whose slot is empty answers null,
// false or 0, or does nothing, as it does when the object it needs is missing.
//
// A shell document is opaque here. A sketch reaches its document through its
// viewOwner field, a core Document through its owner field.
#pragma once

#include <QString>

#include <cstdint>

#include "core/model/dialog_host.h"

class QWidget;
struct Document;
struct GraphicsPort;
struct Sketch;

// Dialog kinds of RunSketchDialog: 0..15.
inline constexpr int32_t kSketchDialogKinds = 16;

// Runs the dialog of one kind modally over the record; true when closed with OK.
using SketchDialogRunner = bool (*)(ControlField* record, DialogChangeFn applyHook, int32_t helpTopic,
                                    int32_t picking);

// The bars whose visibility the host services read and set.
enum HostBar : int32_t {
    kBarToolbox = 0,
    kBarMotionController = 1,
    kBarSymbols = 2,
    kBarTextPalette = 3,
    kBarScriptView = 4,
};
inline constexpr int32_t kHostBarCount = 5;

struct HostShellServices {
    SketchDialogRunner dialogs[kSketchDialogKinds];
    bool (*runCalculator)(int32_t helpTopic, int32_t titleNumber);
    // One-line prompt: caption, label, then the text edited in place, of the
    // given capacity in bytes (terminator included); true on OK.
    bool (*promptText)(const char* caption, const char* label, char* text, int32_t capacity);

    // The progress dialog: null when it cannot be made.
    void* (*progressOpen)(const char* caption, int32_t range, bool cancellable);
    void (*progressSetPosition)(void* window, int32_t position);
    void (*progressClose)(void* window);

    QWidget* (*mainWindow)();
    // The first pane of the status bar; the text is Windows-1252.
    void (*setStatusText)(const char* text);
    QWidget* (*bar)(HostBar which);
    // The text palette shows the current text style, its controls enabled or not.
    void (*updateTextPalette)(bool enabled);
    // The toolbox shows the position (0..10) as the current tool.
    void (*showToolboxTool)(int32_t position);
    // Item 0..7 of the motion controller bar takes its new state.
    void (*refreshMotionItem)(int32_t index);

    // Open documents of the first template, in its order.
    int32_t (*documentCount)();
    void* (*document)(int32_t index);
    Document* (*coreDocument)(void* doc);
    // The title, or with path the path name (empty when it has none).
    QString (*documentName)(void* doc, bool path);
    bool (*documentReadOnly)(void* doc);
    // Opens one of the program's documents in a new window, as the Open
    // command does (a copy when it is open already); false when it was not
    // read, after its alert.
    bool (*openDocument)(const QString& path);

    QWidget* (*activeView)(void* doc);
    GraphicsPort* (*activePort)(void* doc);
    // The document's view that is this widget, else null.
    QWidget* (*viewOfWidget)(void* doc, QWidget* widget);
    // Client pixels of a view to sketch coordinates.
    void (*viewToSketch)(QWidget* view, int32_t x, int32_t y, int32_t* sx, int32_t* sy);
    void (*invalidateViews)(void* doc, int32_t rectOnly, int32_t flush, int32_t reset);
    int32_t (*refreshViews)(void* doc, int32_t clear);
    bool (*updateVisibleRect)(void* doc);
    void (*stepTraceFading)(void* doc);
    bool (*releaseViewBuffers)(void* doc, Sketch* sketch, int32_t mode, GraphicsPort* port);
    void (*syncActiveViewScroll)(void* doc, bool smooth);
    void (*fitViewsToSketch)(void* doc, Document* document);
    void (*recalcViewExtents)(void* doc);
    // True when no view was invalidated since its last redraw and that redraw
    // was at a motion tick count below the sketch's.
    bool (*viewsLagMotion)(void* doc, const Sketch* sketch);
    // After a page switch: the views rescroll and redraw.
    void (*showCurrentPage)(void* doc, int32_t oldIndex, int32_t newIndex);
    void (*eraseTraces)(void* doc);
};

extern HostShellServices gHostShell;

// Set once the run-time menus exist; the idle step runs the core's idle pass
// only from then on.
extern bool gHostMenusReady;
