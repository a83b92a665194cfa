/*
 * A line edit for numbers that also takes expressions and works them out only when the value is
 * asked for. Typing passes through OnEdited, which drops characters outside the allowed set and
 * marks the field modified; GetValue then parses the text, while an unmodified field answers with
 * the stored value. SetValue is the way back: it stores a number, shows it formatted and clears
 * the mark. Return and loss of focus both trigger a check, but only loss of focus brings up the
 * message. gShowingMessage is shared by all fields and keeps that message from causing another
 * one.
 */
#include "shell/smart_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "core/base/host.h"
#include "core/base/text.h"
#include "core/model/sketch.h"
#include "core/values/expr.h"
#include "platform/qt/code_page.h"
#include "platform/qt/window_services.h"
#include "shell/dialog_base.h"
#include "shell/resource_strings.h"

namespace {

// Limits both the bytes of typed text that are looked at and the buffer a value is formatted into.
constexpr size_t kTextMax = 256;

// The field whose bad-entry message is up or was just shown: its own focus
// loss to the message must not bring the message up again.
SmartEdit* gShowingMessage = nullptr;

bool IsArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

// Whether the text is more than a plain number: anything but digits, the
// separator, "p" and a leading "-".
bool HoldsExpression(const std::string& text)
{
    // A minus is plain only in first place: "-12" is a number, but "3-1" is an expression, and so
    // is "+5".
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool plain = (c >= '0' && c <= '9') || c == gDecimalSeparator || c == 'p' || (c == '-' && i == 0);
        if (!plain)
            return true;
    }
    return false;
}

}  // namespace

std::string SmartEdit::DefaultAllowed(char separator)
{
    // The leading blank is a slot for the separator, so a space is never allowed. With a comma as
    // separator the set holds both the comma and the point.
    std::string set = " 01234567890.+-*/^()p";
    set[0] = separator;
    return set;
}

SmartEdit::SmartEdit(const char* allowed, bool escapeToMain, QWidget* parent)
    : QLineEdit(parent), m_allowed(allowed ? allowed : DefaultAllowed(gDecimalSeparator)), m_escapeToMain(escapeToMain)
{
    // textEdited fires for the user's edits but not for setText, so SetValue does not mark the
    // field as modified.
    connect(this, &QLineEdit::textEdited, this, [this] { OnEdited(); });
}

void SmartEdit::OnEdited()
{
    if (m_filtering)
        return;
    m_modified = true;
    const std::string typed = CodePageFromQString(text()).substr(0, kTextMax);
    std::string clean;
    for (const char c : typed)
        if (c != '\0' && m_allowed.find(c) != std::string::npos)
            clean += c;
    // With the default set "1a2" becomes "12", with a beep and the cursor moved to the end; text
    // that passes whole is not rewritten, which leaves the cursor in place.
    if (clean.size() != typed.size()) {
        DialogBeep();
        m_filtering = true;
        setText(CodePageToQString(clean));
        setCursorPosition(static_cast<int>(text().size()));
        m_filtering = false;
    }
    // A callback replaces the dialog's notice; the dialog is not told as well.
    if (onNumberChanged)
        onNumberChanged();
    else if (auto* dialog = dynamic_cast<CVRKDialog*>(window()))
        dialog->OnNumberChanged();
}

bool SmartEdit::Parses(double* value) const
{
    const std::string typed = CodePageFromQString(text()).substr(0, kTextMax);
    SketchScope scope(gCurrentSketch ? gCurrentSketch : gFrontSketch);
    return TextParseNumber(typed.c_str(), value);
}

bool SmartEdit::ValidationSuppressed() const
{
    const auto* dialog = dynamic_cast<const CVRKDialog*>(window());
    return dialog && dialog->ValidationSuppressed();
}

// On failure *value is left untouched, unlike GetValue, which then hands back the stored number.
bool SmartEdit::GetValueFloat(float* value, bool exchange)
{
    double v = 0;
    if (!GetValue(&v, exchange))
        return false;
    *value = static_cast<float>(v);
    return true;
}

// Parsing neither stores the result nor clears m_modified; only SetValue does. With exchange false
// a bad entry fails silently.
bool SmartEdit::GetValue(double* value, bool exchange)
{
    *value = m_stored;
    if (!m_modified)
        return true;
    if (Parses(value))
        return true;
    *value = m_stored;
    if (!exchange || m_quiet || ValidationSuppressed())
        return false;
    // Set before the alert opens, because the alert takes the focus and focusOutEvent runs while
    // it is coming up.
    gShowingMessage = this;
    const bool empty = text().trimmed().isEmpty();
    ShowAlert(ResourceString(kStrValueNeeded), ResourceString(kStrValidExpression), kStatusOk, 0, 1, kAlertCaution);
    // An empty field gets its stored value back; other bad text stays for the user to correct.
    if (empty) {
        SetValue(m_stored);
        selectAll();
    }
    setFocus();
    return false;
}

void SmartEdit::SetValue(double value)
{
    m_stored = value;
    m_modified = false;
    char buffer[kTextMax];
    TextFormatRadians(buffer, sizeof buffer, value, true);
    std::string shown = buffer;
    // A set without the separator means whole numbers: "2.75" is shown as "2" and ".5" as "0".
    // m_stored keeps the fraction, and GetValue returns it until the user edits.
    if (m_allowed.find(gDecimalSeparator) == std::string::npos) {
        shown = shown.substr(0, shown.find(gDecimalSeparator));
        if (shown.empty())
            shown = "0";
    }
    setText(CodePageToQString(shown));
}

void SmartEdit::SelectAllLater()
{
    // The zero timer selects after the current event is done, so that event's own handling cannot
    // undo the selection.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void SmartEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape && m_escapeToMain) {
        if (QWidget* main = GetMainWindowHandle()) {
            main->activateWindow();
            main->setFocus();
        }
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        double v = 0;
        const std::string old = CodePageFromQString(text());
        if (GetValue(&v, false)) {
            SetValue(v);
            // Return on "2+3" only puts the result in the field and stops there, so the dialog
            // does not act on it yet. A second Return finds a plain number and goes on to the base
            // class.
            if (CodePageFromQString(text()) != old && HoldsExpression(old))
                return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Arrow keys do not move the cursor in this mode; the whole text is selected again.
    if (m_selectOnClick && IsArrowKey(key)) {
        SelectAllLater();
        return;
    }
    // The point key types the separator in use, for example a comma, by sending a replacement
    // event.
    if (event->text() == "." && gDecimalSeparator != '.') {
        QKeyEvent typed(event->type(), key, event->modifiers(), QString(QChar(gDecimalSeparator)));
        QLineEdit::keyPressEvent(&typed);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SmartEdit::mousePressEvent(QMouseEvent* event)
{
    if (m_selectOnClick && event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        SelectAllLater();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void SmartEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_selectOnClick && event->button() == Qt::LeftButton) {
        SelectAllLater();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void SmartEdit::focusInEvent(QFocusEvent* event)
{
    if (gShowingMessage == this)
        gShowingMessage = nullptr;
    QLineEdit::focusInEvent(event);
}

void SmartEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Whichever field loses the focus while the marker is set skips its check once and clears the
    // marker.
    if (gShowingMessage) {
        gShowingMessage = nullptr;
        return;
    }
    // Leaving the window (another window, a popup) is not leaving the field.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || ValidationSuppressed())
        return;
    // A press on Cancel gives it the focus before the press itself arrives.
    const auto* dialog = dynamic_cast<const CVRKDialog*>(window());
    if (dialog && dialog->SuppressesValidation(QApplication::focusWidget()))
        return;
    // The number is thrown away; the call is made for the message that a bad entry brings up.
    float value = 0;
    GetValueFloat(&value, true);
}
