// The document's commands of the toolbox and of text styles. The toolbox
// commands keep three things in agreement: the main frame's toolbox
// positions (and so the bar's pictures and check marks), the core's tool
// palette selection, and the current custom tool. The grouped buttons and
// the custom-tools button open their chooser when held: at once when their
// group is current already, else after 400 ms.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>

#include "shell/tool_popout.h"

class CMainFrame;
class CToolboxBar;

// Makes the palette's selection the tool of the position (0..9) unless it is
// already; position 10 (custom tools) changes nothing.
void SelectToolboxButton(int32_t position);
// A toolbox command 32771..32783: the positions, the group button's picture
// and the palette follow the tool.
void DocToolboxCommand(CMainFrame& frame, int32_t id);
// The palette's selection is shown at the position: the core changed the
// tool.
void DocShowToolboxTool(CMainFrame& frame, int32_t position);

// The press-and-hold of the toolbox's drop-down buttons, watching their
// mouse events. While the button is held and the pointer over it, the
// deadline runs; when it passes the group's chooser (or the custom-tool menu)
// opens beside the button. A release over the button before it chooses the
// group's shown member; a release off the button does nothing.
class CToolboxHold : public QObject {
public:
    static constexpr int32_t kHoldMs = 400;

    CToolboxHold(CMainFrame& frame, CToolboxBar& bar);

    // The deadline's timer, single-shot; its timeout opens the chooser.
    QTimer& Deadline() { return m_deadline; }
    // The chooser while it is open, else null.
    CToolPopout* Chooser() const { return m_chooser; }
    // The button being held, 0 when none.
    int32_t HeldId() const { return m_held; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Press(int32_t id);
    void Track(bool inside);
    void Release(bool inside);
    bool OpensAtOnce(int32_t id) const;
    void OpenChooser();
    void ChooserClosed(int32_t id, int32_t group, int32_t cell);
    void End(int32_t id, bool chooserShown);

    CMainFrame& m_frame;
    CToolboxBar& m_bar;
    QTimer m_deadline;
    QPointer<CToolPopout> m_chooser;
    int32_t m_held = 0;
    bool m_inside = false;
};

// A middle press anywhere in the frame's windows steps the toolbox to its
// next tool while the toolbox is shown; the press goes no further.
void InstallToolboxStepping(CMainFrame& frame);

// Text style items 32881..32893 on the edited text or the selection: Plain,
// Bold, Underline, Italic, the sizes 9 to 24 and the size steps.
void DocTextStyleCommand(int32_t id);
// Whether the item is enabled (a style can be read); *checked its check mark.
bool DocTextStyleState(int32_t id, bool* checked);
// Font items 32900..33900: the font of the style becomes id - 32898.
void DocFontCommand(int32_t id);

// The arc-interior submenu's Segment item: the arc-interior command builds
// segments from now on, and runs.
void DocArcSegmentCommand();

inline constexpr int32_t kIdStylePlain = 32881;
inline constexpr int32_t kIdStyleBold = 32882;
inline constexpr int32_t kIdStyleUnderline = 32883;
inline constexpr int32_t kIdStyleItalic = 32884;
inline constexpr int32_t kIdStyleSize9 = 32886;
inline constexpr int32_t kIdStyleLarger = 32892;
inline constexpr int32_t kIdStyleSmaller = 32893;
inline constexpr int32_t kIdFirstFont = 32900;
inline constexpr int32_t kIdLastFont = 33900;
