// The main frame's small palettes: the Motion Controller, which drives and
// mirrors the front sketch's animations, and the Symbolic Notation palette,
// whose buttons put notation into the text being edited. Each is a tool bar
// held in a dock widget of its own, which floats as a resizable palette or
// docks on the frame's sides; the frame remembers where.
#pragma once

#include <QDockWidget>
#include <QToolBar>

#include <cstdint>
#include <functional>

class QLabel;
class QMainWindow;
class QToolButton;
class CPopupMenuButton;
class SmartEdit;

// A palette's dock: titled, closable, floatable, movable into the areas;
// floating it is resized from any edge or corner.
QDockWidget* MakePaletteDock(QMainWindow* frame, QWidget* bar, const QString& title, const char* name,
                             Qt::DockWidgetAreas areas);

class CMotionControllerBar : public QToolBar {
public:
    // Controls and commands.
    enum : int32_t {
        kIdStart = 1189,
        kIdStop = 1190,
        kIdPause = 1191,
        kIdDir = 1192,
        kIdSpeed = 1195,
        kIdTarget = 1196,
        kIdSpin = 1197,
        kIdSpeedLabel = 1199,
        kIdTargetMenu = 3196,
    };

    explicit CMotionControllerBar(QWidget* parent = nullptr);

    // Item 0..7 takes the state the core pushed (CmdMotionItem); its
    // control is then redrawn.
    void UpdateButtonState(int32_t index);
    // A command of the bar: 1189 animate, 1190 stop, 1191 pause or resume,
    // 1192 reverse, 3196 the Target menu. Buttons that are disabled do nothing.
    void OnCommand(int32_t id);
    // One step of the spin: faster (its up arrow) or slower.
    void Spin(bool faster);

    // The button of a command, the speed field, the spin, the Target button
    // or the Speed label by id; null for another id.
    QWidget* Control(int32_t id) const;
    SmartEdit* SpeedField() const { return m_speed; }
    CPopupMenuButton* TargetButton() const;
    // The user is typing a speed.
    bool Editing() const { return m_editing; }
    // The Target button's text for its mode, as its drawing sets it.
    void RefreshTarget();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* Action(int32_t id) const;
    void SpeedFocused();
    void SpeedChanged();
    void SpeedLeft();
    void ReturnFocus();

    CPopupMenuButton* m_target = nullptr;
    QLabel* m_speedLabel = nullptr;
    SmartEdit* m_speed = nullptr;
    QWidget* m_spin = nullptr;
    bool m_shownOnce = false;
    bool m_editing = false;
    bool m_guard = false;
    bool m_speedDisabled = false;
    bool m_leaving = false;
    uint32_t m_selectionAtEdit = 0;
};

// Notation commands: overbars 32800..32803, layouts 32804..32807, enclosures
// 32808..32811, symbols 32812..32814 and the Symbol popup 32819.
inline constexpr int32_t kIdNotationFirst = 32800;
inline constexpr int32_t kIdNotationLast = 32814;
inline constexpr int32_t kIdNotationSymbol = 32819;

class CNotationPalette : public QToolBar {
public:
    explicit CNotationPalette(QWidget* parent = nullptr);

    // The button of the command; null for another id.
    QToolButton* Button(int32_t id) const;
    // The buttons are enabled while text is edited in place.
    void RefreshEnabled();

    // Where the commands go; the Symbol button's at its press.
    std::function<void(int32_t id)> onCommand;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// The notation command on the in-place text editor of the front sketch;
// nothing without one. The Symbol command tracks the symbol popup below the
// palette's Symbol button.
void NotationCommand(int32_t id);
// The symbol popup at the global point: the chosen symbol's code, 0 for none.
int32_t TrackSymbolPopup(QPoint at, QWidget* parent);
