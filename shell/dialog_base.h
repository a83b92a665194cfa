// The base of every dialog: a view over a core record with an optional apply
// callback, a remembered screen position kept on the screen, resizing with
// anchored controls, help by topic number (F1 and the Help button), and
// picking objects in the current sketch's view while the dialog stays open.
//
// Picking: a pick-capable dialog runs without Qt's modality (which would
// block the view) and installs an application event filter instead. Mouse
// input to the dialog's own windows passes; every other mouse event is
// swallowed and handed to the owner's OnPickMouse, which forwards the view's
// moves and clicks to the core's picking and beeps at anything else.
//
// The helpers below (placement, the modal run, the filter) are shared with
// the property sheets.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QPoint>

#include <cstdint>
#include <vector>

#include "core/model/pick_types.h"
#include "platform/qt/host_services.h"

// Dialog answers.
enum : int32_t {
    kIdOk = 1,
    kIdCancel = 2,
    kIdHelp = 57670,
};

// The one beep of the dialogs; tests replace it. Returns the old hook.
using BeepHook = void (*)();
BeepHook SetDialogBeepHook(BeepHook hook);
void DialogBeep();

// Set while a combo box's list or a popup button's menu is open: the pick
// filter then lets every click through.
extern bool gComboDropped;
extern bool gPopupMenuBusy;

// The window's default place: centred horizontally over the main window, one
// third down (integer halves and thirds of the window rectangles).
QPoint DialogDefaultPosition(const QWidget* window);
// Moves the window to at, then back inside the desktop: a window larger than
// the desktop sits at its left or top edge.
void ClampWindowToDesktop(QWidget* window, QPoint at);
// Whether the main window exists and is shown; a dialog asked for without it
// answers Cancel and does not appear.
bool DialogMainWindowShown();

// What a pick-capable window does with a mouse event over another window.
class PickMouseOwner {
public:
    virtual void OnPickMouse(QEvent::Type type, QWidget* under, QPoint global) = 0;

protected:
    ~PickMouseOwner() = default;
};

// The forwarding of picks to the core shared by dialogs and sheets: moves
// track the candidate, a press picks; a press that picks nothing, or one
// outside the current sketch's view, beeps. When the press picked, run gets
// the continuation the pick answered.
void PickForwardMouse(QEvent::Type type, QWidget* under, QPoint global, void (*run)(void* owner, PickAfterFn after),
                      void* owner);

// Shows the dialog placed at its remembered position and runs it until it
// closes; picking lets mouse input outside it reach owner (never null then).
int DialogRunModal(QDialog* dialog, QPoint position, PickMouseOwner* pickOwner);

using DialogApplyFn = int32_t (*)(void* record);

class CVRKDialog : public QDialog, public PickMouseOwner {
public:
    explicit CVRKDialog(QWidget* parent);
    // Parent is the main window; picking starts on when allowed.
    CVRKDialog(void* record, DialogApplyFn apply, bool pickAllowed);
    ~CVRKDialog() override;
    CVRKDialog(const CVRKDialog&) = delete;
    CVRKDialog& operator=(const CVRKDialog&) = delete;

    // kIdOk or kIdCancel. Cancel at once, showing nothing, while the main
    // window is hidden.
    int DoModal();

    virtual void UpdateControls() {}
    virtual void OnHelp();
    virtual int32_t GetHelpTopic() const { return m_helpTopic; }
    // Saves the controls into the record, runs the continuation on it and,
    // when it answers nonzero, loads the controls again.
    virtual int32_t ApplyToRecord(PickAfterFn continuation);
    // Exchanges the controls (UpdateData); a save runs the apply callback,
    // and a nonzero answer loads the controls again. 1 at once when nested.
    virtual int32_t ExchangeRecord(bool save);
    // The controls' exchange with the record; false when a control must be
    // corrected. The base has none.
    virtual bool UpdateData(bool /*save*/) { return true; }
    // One position for every class without a slot of its own.
    virtual bool RememberedPosition(bool store, QPoint* point);

    void SetHelpTopic(int32_t topic) { m_helpTopic = topic; }
    void SetTitle(const QString& title) { m_title = title; }
    // Switching off clears the pick candidate.
    void SetPicking(bool on);
    bool Picking() const { return m_picking; }
    // Copies the table (ended by id 0); grip shows a size grip.
    void SetAnchors(const LayoutAnchor* anchors, bool grip);
    // Controls whose press, like Cancel's and Help's, suppresses validation.
    void SetPassThroughIds(const int32_t* ids);
    void EnableDlgItem(int32_t id, bool enable);
    // At most 40 characters of the control's text parsed as a number; on
    // failure with exchange, resource string 36888 and the focus in it.
    bool GetDlgItemReal(int32_t id, float* value, bool exchange);
    void SetDlgItemReal(int32_t id, float value);
    // A null pointer shows resource string messageId and fails.
    bool RequireOrFail(const void* pointer, int32_t messageId, bool exchange);
    // A number field changed: a live save through the apply callback.
    void OnNumberChanged();

    bool ValidationSuppressed() const { return m_validationSuppressed; }
    // Whether pressing the control (Cancel, Help, a pass-through id) leaves
    // number fields unchecked; a press gives the focus before it arrives.
    bool SuppressesValidation(const QWidget* control) const;
    // The control whose number check failed last; 0 for none.
    int32_t FailedControlId() const { return m_failedId; }
    void* Record() const { return m_record; }
    const QFont& SymbolFont() const { return m_symbolFont; }
    void OnPickMouse(QEvent::Type type, QWidget* under, QPoint global) override;

    void accept() override;
    // Validation stays off for Cancel.
    void reject() override;
    // Remembers where the dialog was left.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The Help button (control id 57670) calls OnHelp.
    void showEvent(QShowEvent* event) override;

private:
    void TrackValidation(QObject* watched, QEvent* event);

    int32_t m_helpTopic = 0;
    bool m_picking = false;
    bool m_pickAllowed = false;
    QString m_title;
    std::vector<LayoutAnchor> m_anchors;
    LayoutSize m_lastSize{10, 10};
    void* m_record = nullptr;
    int32_t m_failedId = 0;  // the control that failed a number check
    QFont m_symbolFont;
    DialogApplyFn m_apply = nullptr;
    bool m_inExchange = false;
    bool m_validationSuppressed = false;
    std::vector<int32_t> m_passThrough;
    bool m_helpWired = false;
};
