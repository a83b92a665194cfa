// The window, view and bar services. A bar is shown without taking the focus
// and hidden with its floating frame (a floating dock is its own window, so
// showing or hiding the dock covers both); the main window lays itself out
// again on its own.
#include "platform/qt/window_services.h"

#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QWidget>

#include <iterator>

#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/palette.h"
#include "core/model/sketch.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_services.h"

namespace {

// The Calculator's expression control.
constexpr int32_t kCalculatorExpressionId = 1155;

// The sketch's viewOwner is the document handle that the shell's functions take as a plain
// pointer. A null sketch gives null, and callers test the result before they call the shell.
void* DocumentOf(const Sketch* sketch)
{
    return sketch ? sketch->viewOwner : nullptr;
}

// Null both when no bar lookup is registered and when the lookup finds no such bar, so one test
// covers both.
QWidget* Bar(HostBar which)
{
    return gHostShell.bar ? gHostShell.bar(which) : nullptr;
}

}  // namespace

QWidget* GetMainWindowHandle()
{
    return gHostShell.mainWindow ? gHostShell.mainWindow() : nullptr;
}

QWidget* GetSketchViewWindow(const Sketch* sketch)
{
    void* doc = DocumentOf(sketch);
    return doc && gHostShell.activeView ? gHostShell.activeView(doc) : nullptr;
}

GraphicsPort* GetSketchPort(const Sketch* sketch)
{
    void* doc = DocumentOf(sketch);
    return doc && gHostShell.activePort ? gHostShell.activePort(doc) : nullptr;
}

// The port is written in either case: a false answer leaves null in it, not the caller's old
// value.
bool GetCurrentSketchPort(GraphicsPort** port)
{
    *port = GetSketchPort(gCurrentSketch);
    return *port != nullptr;
}

void HostInvalidateDocViews(void* doc, int32_t mode, int32_t redraw)
{
    // The last argument separates this call from HostInvalidateCurrentViews: 0 here, 1 there.
    if (doc && gHostShell.invalidateViews)
        gHostShell.invalidateViews(doc, mode, redraw, 0);
}

int32_t HostRefreshDocViews(void* doc, int32_t flag)
{
    return doc && gHostShell.refreshViews ? gHostShell.refreshViews(doc, flag) : 0;
}

void HostInvalidateCurrentViews()
{
    void* doc = DocumentOf(gCurrentSketch);
    if (doc && gHostShell.invalidateViews)
        gHostShell.invalidateViews(doc, 0, 1, 1);
}

bool HostUpdateVisibleRect(void* doc)
{
    return doc && gHostShell.updateVisibleRect && gHostShell.updateVisibleRect(doc);
}

void HostStepTraceFading(void* doc)
{
    if (doc && gHostShell.stepTraceFading)
        gHostShell.stepTraceFading(doc);
}

bool HostReleaseViewBuffers(Sketch* sketch, int32_t mode, GraphicsPort* port)
{
    void* doc = DocumentOf(sketch);
    return doc && gHostShell.releaseViewBuffers && gHostShell.releaseViewBuffers(doc, sketch, mode, port);
}

// The front document's view under the cursor, else its active view.
static QWidget* ViewForCursor(void* doc, QPoint global)
{
    // widgetAt gives null when the cursor is over no window of the program, so the registered
    // lookup has to accept a null widget.
    if (gHostShell.viewOfWidget)
        if (QWidget* view = gHostShell.viewOfWidget(doc, QApplication::widgetAt(global)))
            return view;
    return gHostShell.activeView ? gHostShell.activeView(doc) : nullptr;
}

void HostCursorToSketch(IntPoint* point)
{
    *point = {};
    // Read once, so that the search for the view and the mapping into it use the same position
    // even if the mouse moves meanwhile.
    const QPoint global = QCursor::pos();
    // Tested before the sketch views: while the Calculator is active its expression's coordinates
    // win, even with the cursor over a sketch.
    if (QWidget* expression = FindControlById(QApplication::activeWindow(), kCalculatorExpressionId)) {
        const QPoint p = expression->mapFromGlobal(global);
        *point = {static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y())};
        return;
    }
    void* doc = DocumentOf(gFrontSketch);
    QWidget* view = doc ? ViewForCursor(doc, global) : nullptr;
    if (!view || !gHostShell.viewToSketch)
        return;
    const QPoint client = view->mapFromGlobal(global);
    int32_t x = 0;
    int32_t y = 0;
    // The result is computed in 32 bits and narrowed to the 16 bits of an IntPoint afterwards.
    gHostShell.viewToSketch(view, client.x(), client.y(), &x, &y);
    *point = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

bool HostIsBarVisible(HostBar which)
{
    const QWidget* bar = Bar(which);
    return bar && bar->isVisible();
}

bool HostShowBar(HostBar which, bool show)
{
    QWidget* bar = Bar(which);
    if (!bar)
        return false;
    const bool visible = bar->isVisible();
    // Nothing is touched when the state already matches. The answer is the state before the call:
    // showing a hidden bar returns false, showing it again returns true.
    if (visible == show)
        return visible;
    // Shown without taking the focus from the view, as a palette should be.
    bar->setAttribute(Qt::WA_ShowWithoutActivating);
    bar->setVisible(show);
    return visible;
}

namespace {

// Kept between calls, because a selection without a picture of its own leaves the last one
// showing.
int32_t gToolboxVariant = 0;

// The picture the toolbox buttons show for a palette selection; the previous
// one for a selection that has none of its own.
int32_t ToolboxVariantOf(int32_t group, int32_t member, int32_t previous)
{
    // Indexed by member for group 0; -1 marks a member without a picture. Member 2 gives 3 and
    // member 6 gives 10, while members 0, 1 and 4 end up with the previous picture.
    constexpr int32_t kTopLevel[] = {-1, -1, 3, 4, -1, 9, 10};
    if (group == 0 && member >= 0 && member < static_cast<int32_t>(std::size(kTopLevel)) && kTopLevel[member] >= 0)
        return kTopLevel[member];
    if (member < 1 || member > 3)
        return previous;
    // Members 1 to 3 of two groups map to consecutive pictures: group 1, member 2 gives 1; group
    // 4, member 3 gives 7.
    if (group == 1)
        return member - 1;
    return group == 4 ? member + 4 : previous;
}

}  // namespace

int32_t HostSyncToolboxTool()
{
    if (!GetMainWindowHandle())
        return 0;
    int32_t group = 0;
    int32_t member = 0;
    PaletteGetSelection(&group, &member);
    // Stored before the shell is told and the bar is painted, so that HostToolboxVariant already
    // answers with the new picture during both.
    gToolboxVariant = ToolboxVariantOf(group, member, gToolboxVariant);
    if (gHostShell.showToolboxTool)
        gHostShell.showToolboxTool(gToolboxVariant);
    // repaint draws at once, where update would wait for the event loop.
    if (QWidget* bar = Bar(kBarToolbox))
        bar->repaint();
    return 1;
}

int32_t HostToolboxVariant()
{
    return gToolboxVariant;
}

bool HostIsToolboxVisible()
{
    return GetMainWindowHandle() && HostIsBarVisible(kBarToolbox);
}

// The argument is reversed against ShowScriptView: 0 shows the bar and any other value hides it.
void HostShowToolbox(int32_t hide)
{
    HostShowBar(kBarToolbox, hide == 0);
}

bool HostIsMotionControllerVisible()
{
    return HostIsBarVisible(kBarMotionController);
}

void HostShowMotionController(int32_t hide)
{
    HostShowBar(kBarMotionController, hide == 0);
}

bool HostFindMotionControllerCommand()
{
    // The record found is dropped; only whether the command has one matters here.
    uint16_t record = 0;
    return CmdFindRecord(CMD_SHOW_MOTION_CONTROLLER, &record);
}

// Hiding clears gSymbolBarWanted first; while the palette hides itself it
// answers 1 and does nothing.
int32_t HostShowTextPalette(int32_t show)
{
    if (!show)
        gSymbolBarWanted = 0;
    if (gTextPaletteRepositioning)
        return 1;
    // The answer is the visibility before the call, so 0 after showing the palette means that it
    // was hidden, not that showing failed.
    return HostShowBar(kBarTextPalette, show != 0) ? 1 : 0;
}

bool HostIsTextPaletteVisible()
{
    return HostIsBarVisible(kBarTextPalette);
}

void UpdateTextPaletteItem(bool enabled)
{
    if (gHostShell.updateTextPalette)
        gHostShell.updateTextPalette(enabled);
}

QWidget* GetScriptViewBar()
{
    return Bar(kBarScriptView);
}

bool IsScriptViewVisible()
{
    return HostIsBarVisible(kBarScriptView);
}

void ShowScriptView(int32_t show)
{
    HostShowBar(kBarScriptView, show != 0);
}

void SetScriptViewTitle(const char* text)
{
    QWidget* bar = GetScriptViewBar();
    if (!bar)
        return;
    const QString title = CodePageToQString(text ? text : "");
    // Walks up from the bar and stops below the main window, whose title must stay its own. Plain
    // containers on the way are passed over; only the bar and dock widgets are renamed.
    for (QWidget* w = bar; w && w != GetMainWindowHandle(); w = w->parentWidget())
        if (w == bar || qobject_cast<QDockWidget*>(w))
            w->setWindowTitle(title);
}

bool HostCurrentDocReadOnly()
{
    void* doc = DocumentOf(gCurrentSketch);
    // Without a document or a registered test the answer is false, which callers see as writable.
    return doc && gHostShell.documentReadOnly && gHostShell.documentReadOnly(doc);
}
