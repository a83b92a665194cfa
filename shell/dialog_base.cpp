// The dialog base and what it shares with the sheets: placement, the modal
// run with its pick filter, the forwarding of picks to the core.
#include "shell/dialog_base.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/base/text.h"
#include "core/interaction/help_topics.h"
#include "core/interaction/pick.h"
#include "core/model/motion_platform.h"
#include "core/model/sketch.h"
#include "core/values/expr.h"
#include "platform/qt/code_page.h"
#include "platform/qt/window_services.h"
#include "shell/app.h"
#include "shell/resource_strings.h"
#include "shell/view.h"

// Runs dialogs modally, moves values between their controls and a record, and lets the user pick
// in a sketch view while a dialog stays open. DoModal sizes, fills and places the dialog, then
// calls DialogRunModal, which uses Qt's modality or, with a pick owner, a nested event loop under
// an application-wide filter. That filter sends outside mouse events to OnPickMouse;
// PickForwardMouse converts them to sketch coordinates, and a press that hits comes back into
// ApplyToRecord with the core's continuation. Typed changes take ExchangeRecord instead, which
// saves, calls the apply callback and reloads if asked.
bool gComboDropped = false;
// While this flag or gComboDropped is set, PickFilter lets mouse events through to their widgets,
// so a click in an open list or menu is not taken for a pick.
bool gPopupMenuBusy = false;

namespace {

// Serves two limits: how many bytes of a field's text are parsed, and the size of the buffer a
// number is formatted into.
constexpr int kRealTextMax = 40;

void SystemBeep()
{
    QApplication::beep();
}

// Never null, since SetDialogBeepHook puts SystemBeep in place of a null hook; DialogBeep
// therefore calls it unchecked.
BeepHook gBeepHook = SystemBeep;

// The one slot of every class without its own.
struct PositionSlot {
    QPoint point;
    bool valid = false;
};
PositionSlot gDialogPosition;

// The current sketch wins over the front one. The result is null when neither exists, and callers
// must check for that.
Sketch* PickSketch()
{
    return gCurrentSketch ? gCurrentSketch : gFrontSketch;
}

// The core's picking has no call that only drops the candidate: tracking a
// point outside every sketch does.
void ClearPickCandidate()
{
    Sketch* sketch = PickSketch();
    if (!sketch)
        return;
    SketchScope scope(sketch);
    // INT16_MIN is -32768, beyond the -30000 to which PickForwardMouse clamps real positions, so
    // no mouse position can give this point.
    PickTrack(IntPoint{INT16_MIN, INT16_MIN});
    FlushSketchWindow(true);
}

bool IsKeyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

bool IsMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// Whether w is window or lies inside it, across popups and boxes it owns.
bool OwnedBy(const QWidget* w, const QWidget* window)
{
    for (; w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

// Watches every mouse event of the application while a pick-capable window
// runs (Qt has no thread mouse hook).
class PickFilter : public QObject {
public:
    PickFilter(QWidget* window, PickMouseOwner* owner) : m_window(window), m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        // An application filter also sees events sent to objects that are not widgets, such as
        // native window objects. Those must pass, because Qt derives the widget events from them.
        if (!w)
            return false;
        QWidget* modal = QApplication::activeModalWidget();
        // The window manager may hand the main window the focus on a pick;
        // its keys and shortcuts would run commands under the dialog. What
        // is typed goes on to the dialog, where the user was typing; keys
        // with Ctrl or Alt are the main window's and go nowhere.
        if (IsKeyEvent(event->type()) && !OwnedBy(w, m_window) && !(modal && modal != m_window)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A shortcut override is only accepted, which makes Qt deliver the key as an ordinary
            // press instead of running a shortcut; that press then comes through here and is
            // forwarded. Sending it re-enters this filter, but the receiver now belongs to
            // m_window, so it is delivered and does not loop.
            if (event->type() != QEvent::ShortcutOverride &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                QApplication::sendEvent(m_window->focusWidget() ? m_window->focusWidget() : m_window, event);
            event->accept();
            return true;
        }
        if (!IsMouseEvent(event->type()))
            return false;
        // These events keep their normal course: the dialog's own, those of an open list or menu,
        // and those for another modal window such as a message box. A move among them also drops
        // the candidate, so that none stays marked after the mouse has left the view.
        if (OwnedBy(w, m_window) || gComboDropped || gPopupMenuBusy || (modal && modal != m_window)) {
            if (event->type() == QEvent::MouseMove)
                ClearPickCandidate();
            return false;
        }
        m_owner->OnPickMouse(event->type(), w, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        // Every other mouse event is consumed, even types the owner ignores, so nothing outside
        // the dialog reacts to a click.
        return true;
    }

private:
    QWidget* m_window;
    PickMouseOwner* m_owner;
};

// Installed for the time of a scope.
class ScopedAppFilter {
public:
    explicit ScopedAppFilter(QObject* filter) : m_filter(filter) { qApp->installEventFilter(filter); }
    ~ScopedAppFilter() { qApp->removeEventFilter(m_filter); }
    ScopedAppFilter(const ScopedAppFilter&) = delete;
    ScopedAppFilter& operator=(const ScopedAppFilter&) = delete;

private:
    QObject* m_filter;
};

// The size with the window frame; a window never shown has no frame yet, so
// it is taken to get the main window's.
QSize FrameSize(const QWidget* window)
{
    const QWidget* main = GetMainWindowHandle();
    const QSize size = window->frameGeometry().size();
    // Differing sizes mean the window already has its frame. Otherwise the main window's frame is
    // added: with 816 x 639 outside and 800 x 600 inside, the result grows by 16 x 39.
    if (size != window->size() || !main || main == window)
        return size;
    return size + (main->frameGeometry().size() - main->size());
}

void ShowMessage(int32_t id)
{
    TheApp().DoMessageBox(
        {.caption = QString(), .text = ResourceQString(id), .icon = QMessageBox::Warning, .buttons = QMessageBox::Ok});
}

}  // namespace

// Returns the hook it replaces, so that a caller can put it back; null selects the system beep.
BeepHook SetDialogBeepHook(BeepHook hook)
{
    const BeepHook old = gBeepHook;
    gBeepHook = hook ? hook : SystemBeep;
    return old;
}

void DialogBeep()
{
    gBeepHook();
}

QPoint DialogDefaultPosition(const QWidget* window)
{
    const QWidget* main = GetMainWindowHandle();
    if (!main)
        return window->pos();
    const QRect m = main->frameGeometry();
    const QSize d = FrameSize(window);
    // Window rectangles: right and bottom lie one past the last pixel.
    const int right = m.left() + m.width();
    const int bottom = m.top() + m.height();
    // Centred across, but above the middle in height. With the main window at (100, 100) sized 900
    // x 600 and a 300 x 200 dialog, x is (100 + 1000 - 300) / 2 = 400 and y is (100 + 700 - 200) /
    // 3 = 200, where the centre would give 300.
    return {(m.left() + right - d.width()) / 2, (m.top() + bottom - d.height()) / 3};
}

void ClampWindowToDesktop(QWidget* window, QPoint at)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(at);
        return;
    }
    const QRect desk = screen->availableGeometry();
    const QSize size = FrameSize(window);
    // Pulled back from the right and bottom first, so that a window larger
    // than the desktop ends at its left and top edges.
    const int x = std::max(std::min(at.x(), desk.left() + desk.width() - size.width()), desk.left());
    const int y = std::max(std::min(at.y(), desk.top() + desk.height() - size.height()), desk.top());
    window->move(x, y);
}

bool DialogMainWindowShown()
{
    const QWidget* main = GetMainWindowHandle();
    return main && main->isVisible();
}

void PickForwardMouse(QEvent::Type type, QWidget* under, QPoint global, void (*run)(void* owner, PickAfterFn after),
                      void* owner)
{
    Sketch* sketch = PickSketch();
    auto* view = dynamic_cast<CVRKView*>(under);
    // Only the view that GetSketchViewWindow names for the sketch takes picks. Anywhere else the
    // candidate is dropped, and a press beeps.
    if (!sketch || !view || view != GetSketchViewWindow(sketch)) {
        ClearPickCandidate();
        if (type == QEvent::MouseButtonPress)
            DialogBeep();
        return;
    }
    SketchScope scope(sketch);
    const RealPoint p = view->ClientToSketch(QPointF(view->mapFromGlobal(global)));
    // The clamp comes before the narrowing, because a far-off point would not fit 16 bits: 41250.7
    // becomes 30000, while 12.5 rounds to 13.
    const auto clamp = [](double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -30000.0, 30000.0))); };
    const IntPoint at{clamp(p.x), clamp(p.y)};
    if (type == QEvent::MouseMove) {
        const bool over = PickTrack(at);
        FlushSketchWindow(true);
        view->setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    // Releases and double clicks end here, so the second press of a double click does not pick
    // again.
    if (type != QEvent::MouseButtonPress)
        return;
    PickAfterFn after = nullptr;
    if (!PickClick(at, &after)) {
        DialogBeep();
        return;
    }
    // Runs while the scope still holds the sketch; the flush follows so that the window shows what
    // the continuation changed.
    run(owner, after);
    FlushSketchWindow(true);
}

// Returns kIdOk or kIdCancel and nothing else; any other result code of the dialog counts as a
// cancel.
int DialogRunModal(QDialog* dialog, QPoint position, PickMouseOwner* pickOwner)
{
    ClampWindowToDesktop(dialog, position);
    if (!pickOwner) {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        FlushSketchWindow(true);
        return dialog->exec() == kIdOk ? kIdOk : kIdCancel;
    }
    // Qt's modality would keep the view from the mouse; the filter keeps
    // every other window from it instead.
    PickFilter filter(dialog, pickOwner);
    // Declared after the filter, so it is destroyed first and the application never holds a
    // pointer to a dead filter.
    ScopedAppFilter installed(&filter);
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    FlushSketchWindow(true);
    // The dialog may be deleted while the loop runs; the guard then turns null and the answer is
    // kIdCancel.
    QPointer<QDialog> guard(dialog);
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    // A dialog already closed by now has sent its finished signal, perhaps before the connection
    // was made, and the loop would never quit.
    if (dialog->isVisible())
        loop.exec(QEventLoop::DialogExec);
    return guard && guard->result() == kIdOk ? kIdOk : kIdCancel;
}

// ---- CVRKDialog ----

CVRKDialog::CVRKDialog(QWidget* parent) : QDialog(parent)
{
    m_symbolFont.setPixelSize(12);
    // Installed on the application because a filter on the dialog alone would not see the events
    // of its child controls. Qt drops the filter by itself when the dialog is destroyed.
    qApp->installEventFilter(this);
}

// Picking starts switched on wherever it is allowed. A null apply turns live saving off, as
// OnNumberChanged then does nothing.
CVRKDialog::CVRKDialog(void* record, DialogApplyFn apply, bool pickAllowed)
    : QDialog(GetMainWindowHandle()),
      m_picking(pickAllowed),
      m_pickAllowed(pickAllowed),
      m_record(record),
      m_apply(apply)
{
    m_symbolFont.setPixelSize(12);
    qApp->installEventFilter(this);
}

CVRKDialog::~CVRKDialog() = default;

int CVRKDialog::DoModal()
{
    if (!DialogMainWindowShown())
        return kIdCancel;
    if (!m_title.isEmpty())
        setWindowTitle(m_title);
    // A size the dialog was given stays.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    // The opening size is also the smallest, so the user can only enlarge the dialog. m_lastSize
    // has to be set before the window is shown, since resizeEvent lays out the anchored controls
    // against it.
    setMinimumSize(size());
    m_lastSize = {width(), height()};
    UpdateData(false);
    QPoint at;
    if (!RememberedPosition(false, &at)) {
        at = DialogDefaultPosition(this);
        // Kept at once, so the slot is filled even before the dialog closes; done() later replaces
        // it with the place where the user left the window.
        RememberedPosition(true, &at);
    }
    return DialogRunModal(this, at, m_pickAllowed ? this : nullptr);
}

void CVRKDialog::OnHelp()
{
    if (const int32_t topic = GetHelpTopic())
        HelpShowTopic(topic);
}

// Saves the controls first, so that the continuation works on what the user has typed, and loads
// them again only when it answers nonzero. A null continuation counts as 0.
int32_t CVRKDialog::ApplyToRecord(PickAfterFn continuation)
{
    ExchangeRecord(true);
    const int32_t r = continuation ? continuation(m_record) : 0;
    if (r)
        ExchangeRecord(false);
    return r;
}

int32_t CVRKDialog::ExchangeRecord(bool save)
{
    // Loading a control can fire its change signal, which may lead back here through
    // OnNumberChanged. Such a nested call does nothing and reports success.
    if (m_inExchange)
        return 1;
    m_inExchange = true;
    const bool ok = UpdateData(save);
    // Values a control refused are not applied.
    const bool reload = save && ok && m_apply && m_apply(m_record) != 0;
    // Lowered before the reload, which would otherwise be turned away by the guard above. The
    // reload passes false, so it never calls m_apply and the recursion ends after one step.
    m_inExchange = false;
    if (reload)
        ExchangeRecord(false);
    return ok ? 1 : 0;
}

bool CVRKDialog::RememberedPosition(bool store, QPoint* point)
{
    if (store) {
        gDialogPosition = {*point, true};
        return true;
    }
    if (gDialogPosition.valid)
        *point = gDialogPosition.point;
    return gDialogPosition.valid;
}

// PickEnd runs only on the change from on to off. Switching on has an effect only in a dialog
// built with picking allowed, because DoModal installs the filter by that flag.
void CVRKDialog::SetPicking(bool on)
{
    if (m_picking && !on)
        PickEnd();
    m_picking = on;
}

void CVRKDialog::SetAnchors(const LayoutAnchor* anchors, bool grip)
{
    m_anchors.clear();
    for (; anchors && anchors->id != 0; ++anchors)
        m_anchors.push_back(*anchors);
    // The copying loop stops at id 0 and leaves it out, so the end mark is added back for
    // HostLayoutDialogControls, which gets only a pointer. A null list becomes the end mark alone.
    m_anchors.push_back({0, 0, 0});
    setSizeGripEnabled(grip);
}

// The list ends at id 0; null empties it. Pressing a control listed here raises
// m_validationSuppressed, as Cancel and Help do.
void CVRKDialog::SetPassThroughIds(const int32_t* ids)
{
    m_passThrough.clear();
    for (; ids && *ids != 0; ++ids)
        m_passThrough.push_back(*ids);
}

void CVRKDialog::EnableDlgItem(int32_t id, bool enable)
{
    if (QWidget* control = FindControlById(this, id))
        control->setEnabled(enable);
}

// On failure *value keeps its old content. With exchange set, the failing id is also recorded, a
// message shown and the focus put back in the field; without it the failure is silent.
bool CVRKDialog::GetDlgItemReal(int32_t id, float* value, bool exchange)
{
    auto* edit = qobject_cast<QLineEdit*>(FindControlById(this, id));
    const std::string text = edit ? CodePageFromQString(edit->text()).substr(0, kRealTextMax) : std::string();
    double parsed = 0;
    if (TextParseNumber(text.c_str(), &parsed)) {
        *value = static_cast<float>(parsed);
        return true;
    }
    if (exchange) {
        m_failedId = id;
        ShowMessage(kStrEnterValidNumber);
        if (edit)
            edit->setFocus();
    }
    return false;
}

void CVRKDialog::SetDlgItemReal(int32_t id, float value)
{
    char text[kRealTextMax];
    TextFormatRadians(text, sizeof text, value, true);
    if (auto* edit = qobject_cast<QLineEdit*>(FindControlById(this, id)))
        edit->setText(CodePageToQString(text));
}

bool CVRKDialog::RequireOrFail(const void* pointer, int32_t messageId, bool)
{
    if (pointer)
        return true;
    ShowMessage(messageId);
    return false;
}

void CVRKDialog::OnNumberChanged()
{
    if (m_apply)
        ExchangeRecord(true);
}

void CVRKDialog::OnPickMouse(QEvent::Type type, QWidget* under, QPoint global)
{
    // With picking off the filter still consumes the event, so a click on the view does nothing
    // and does not even beep.
    if (!m_picking)
        return;
    PickForwardMouse(
        type, under, global,
        [](void* owner, PickAfterFn after) {
            // The lambda captures nothing, as it must become a plain function pointer; the dialog
            // travels as owner. The flag is up for the whole save that the pick sets off, and is
            // then cleared, not restored to its earlier state.
            auto* dialog = static_cast<CVRKDialog*>(owner);
            dialog->m_validationSuppressed = true;
            dialog->ApplyToRecord(after);
            dialog->m_validationSuppressed = false;
        },
        this);
}

void CVRKDialog::accept()
{
    // A control that refuses its value keeps the dialog open.
    if (UpdateData(true))
        QDialog::accept();
}

void CVRKDialog::reject()
{
    // Raised before closing starts. Nothing is saved here, and changes already applied live are
    // not taken back.
    m_validationSuppressed = true;
    QDialog::reject();
}

// QDialog's accept and reject both end here, so the position is kept and the candidate dropped
// either way. Both happen before the base call, which hides the window and emits finished.
void CVRKDialog::done(int result)
{
    QPoint at = pos();
    RememberedPosition(true, &at);
    if (m_picking)
        ClearPickCandidate();
    QDialog::done(result);
}

bool CVRKDialog::eventFilter(QObject* watched, QEvent* event)
{
    TrackValidation(watched, event);
    // Only watches: false lets each event go on to its receiver.
    return false;
}

void CVRKDialog::TrackValidation(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this)
        return;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Each key press decides anew: Escape and F1 raise the flag, any other key lowers it.
        m_validationSuppressed = key == Qt::Key_Escape || key == Qt::Key_F1;
    } else if (event->type() == QEvent::MouseButtonPress && w != this) {
        m_validationSuppressed = SuppressesValidation(w);
    }
}

bool CVRKDialog::SuppressesValidation(const QWidget* control) const
{
    if (!control || control->window() != this)
        return false;
    // A control without the property reads as 0, which cannot match a pass-through id because 0
    // ends that list.
    const int32_t id = control->property(kControlIdProperty).toInt();
    return id == kIdCancel || id == kIdHelp ||
           std::find(m_passThrough.begin(), m_passThrough.end(), id) != m_passThrough.end();
}

void CVRKDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CVRKDialog::mousePressEvent(QMouseEvent* event)
{
    // A press arrives here only on the bare surface or when a child control ignored it.
    DialogBeep();
    QDialog::mousePressEvent(event);
}

void CVRKDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!m_anchors.empty())
        HostLayoutDialogControls(this, m_anchors.data(), &m_lastSize, width(), height());
}

void CVRKDialog::changeEvent(QEvent* event)
{
    // Becoming active again clears a flag left up by an earlier key or press.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_validationSuppressed = false;
    QDialog::changeEvent(event);
}

void CVRKDialog::showEvent(QShowEvent* event)
{
    // Looked up on showing, since the controls do not exist yet when the base constructor runs.
    // The flag prevents a second connection when the dialog is shown again, which would open the
    // help twice per click.
    if (!m_helpWired) {
        if (auto* help = qobject_cast<QAbstractButton*>(FindControlById(this, kIdHelp)))
            connect(help, &QAbstractButton::clicked, this, [this] { OnHelp(); });
        m_helpWired = true;
    }
    QDialog::showEvent(event);
}
