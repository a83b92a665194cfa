/*
 * Puts the core's alerts and yes/no questions on screen as modal dialogs. Texts arrive in the
 * program's code page and are converted before use. ShowAlert takes the application's message box
 * until the application has started or while a hook is installed, and CMessageDlg otherwise;
 * AskYesNo goes through the application's message box in both cases. The details of a failed file
 * reach the alert through gAlertDetails, which ReportFileAlert fills before ReportAlert and puts
 * back after it. Questions and CMessageDlg can raise gModalAlert while they run, and the previous
 * value returns when they end.
 */
#include "shell/message_dialog.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/base/alert.h"
#include "core/base/file_util.h"
#include "core/base/host.h"
#include "core/base/strings.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_services.h"
#include "shell/app.h"
#include "shell/main_frame.h"

namespace {

constexpr int kTextWidth = 320;

// The details of the alert being shown, set around ReportAlert.
QString gAlertDetails;

QLabel* MessageLabel(const QString& text)
{
    auto* label = new QLabel(text);
    // Plain text keeps a path or message holding "<" or "&" from being read as markup, which
    // QLabel's default detection could do.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // With the width fixed and word wrap on, a long text can only add lines, so the dialog grows
    // in height.
    label->setFixedWidth(kTextWidth);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

// Every button is created whatever the set, then shown or hidden by its bit, so Button() finds
// each of them by id. The labels start without a parent and get the dialog as theirs through the
// layout.
CMessageDlg::CMessageDlg(QWidget* owner, const QString& caption, const QString& message, int32_t buttons,
                         int32_t helpTopic, const QString& details)
    : QDialog(owner), m_text(MessageLabel(message)), m_helpTopic(helpTopic)
{
    setWindowTitle(caption);
    m_text->setObjectName(QString::number(kMessageTextId));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    if (!details.isEmpty()) {
        // A path can be long and is worth copying.
        m_details = MessageLabel(details);
        m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont small = m_details->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        m_details->setFont(small);
        layout->addWidget(m_details);
    }
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    // Help at the left, Cancel or No in the middle, OK or Yes at the right; a
    // hidden button leaves no gap, so Cancel alone stands where OK would.
    QPushButton* help = AddButton(kMessageHelpId, "&Help", 0);
    row->addWidget(help);
    row->addStretch();
    row->addWidget(AddButton(kMessageCancelId, "&Cancel", kMessageCancel));
    row->addWidget(AddButton(kMessageNoId, "&No", kMessageNo));
    row->addWidget(AddButton(kMessageOkId, "&OK", kMessageOk));
    row->addWidget(AddButton(kMessageYesId, "Ye&s", kMessageYes));
    // The dialog keeps to the layout's size hint, so it fits the wrapped text and cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Button(kMessageOkId)->setVisible(buttons & kMessageOk);
    Button(kMessageCancelId)->setVisible(buttons & kMessageCancel);
    Button(kMessageYesId)->setVisible(buttons & kMessageYes);
    Button(kMessageNoId)->setVisible(buttons & kMessageNo);
    help->setVisible(helpTopic != 0);
    // Enter goes to Yes if the set has it, else to OK, else to Cancel. For a set of 2 (Cancel
    // alone) OK is picked first, found hidden, and replaced by Cancel.
    QPushButton* chosen = Button(buttons & kMessageYes ? kMessageYesId : kMessageOkId);
    // isVisibleTo, not isVisible: the dialog is not on screen yet, so isVisible would be false for
    // every button.
    if (!chosen->isVisibleTo(this))
        chosen = Button(kMessageCancelId);
    chosen->setDefault(true);
}

// answer 0: the button leaves the dialog open.
QPushButton* CMessageDlg::AddButton(int32_t id, const char* text, int32_t answer)
{
    auto* button = new QPushButton(QString::fromLatin1(text));
    button->setObjectName(QString::number(id));
    // Push buttons in a dialog are auto-default unless told otherwise, and would take over the
    // default role when focused.
    button->setAutoDefault(false);
    // The bit passed to done() becomes the result of exec(), which DoModal returns.
    if (answer)
        connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
    return button;
}

QPushButton* CMessageDlg::Button(int32_t id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

// QDialog's own reject would end with 0, which is no button's bit.
void CMessageDlg::reject()
{
    done(kMessageCancel);
}

namespace {

// While an alert is up the idle step flushes drawing but runs no task.
struct ModalAlertUp {
    // With up false the flag keeps its value, so a question that lets tasks run does not clear the
    // flag of an alert already open around it.
    explicit ModalAlertUp(bool up) : saved(gModalAlert) { gModalAlert = up ? 1 : saved; }
    ~ModalAlertUp() { gModalAlert = saved; }
    ModalAlertUp(const ModalAlertUp&) = delete;
    ModalAlertUp& operator=(const ModalAlertUp&) = delete;
    int32_t saved;
};

}  // namespace

int32_t CMessageDlg::DoModal()
{
    ModalAlertUp up(true);
    return exec();
}

// ---- The host's message entries ----

void ShowAlert(const char* caption, const char* text, StatusCode, int32_t helpTopic, int32_t,
               int32_t iconKind)
{
    CVellumoxApp& app = TheApp();
    const QString title = CodePageToQString(caption);
    const QString message = CodePageToQString(text);
    if (!app.m_bStarted || app.HasMessageBoxHook()) {
        app.DoMessageBox({.caption = title,
                          .text = message,
                          .icon = iconKind == kAlertNote ? QMessageBox::Information : QMessageBox::Warning,
                          .buttons = QMessageBox::Ok,
                          .details = gAlertDetails});
        return;
    }
    // An open modal dialog becomes the owner, so the alert stacks above it and not behind it;
    // otherwise the main window owns it.
    QWidget* owner = QApplication::activeModalWidget();
    // An icon kind of 0 gives a lone Cancel button; the others give OK.
    CMessageDlg dialog(owner ? owner : app.m_pMainWnd, title, message, iconKind ? kMessageOk : kMessageCancel,
                       helpTopic, gAlertDetails);
    dialog.DoModal();
}

// The system's reason when the file system refused: the error the file layer
// met, else the one the status stands for. Problems of the document's content
// have none.
static QString FileFailureReason(StatusCode status)
{
    static constexpr struct {
        StatusCode status;
        int error;
    } kStatusErrors[] = {
        {kStatusLocked, EACCES},      {kStatusNotFound, ENOENT},    {kStatusDiskFull, ENOSPC},
        {kStatusTooManyFiles, EMFILE}, {kStatusFileExists, EEXIST}, {kStatusBadFileName, EINVAL},
    };
    // This relies on the file system statuses lying together in StatusCode, from kStatusLocked to
    // kStatusBadFileName. A status added there needs a row in the table, or it has no reason
    // unless the file layer recorded an error.
    if (status < kStatusLocked || status > kStatusBadFileName)
        return {};
    // A recorded error wins; the table only fills in for 0. For example, kStatusDiskFull with
    // nothing recorded gives the system's text for ENOSPC.
    int error = FileLastError();
    for (const auto& row : kStatusErrors)
        if (!error && row.status == status)
            error = row.error;
    return error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}

void ReportFileAlert(StatusCode status, const QString& path)
{
    // Success and cancelling name no file: they go to ReportAlert without details.
    if (!StatusIsFailure(status) || status == kStatusCancelled) {
        ReportAlert(status, 1);
        return;
    }
    QString details = QCoreApplication::translate("CMessageDlg", "File: %1").arg(QDir::toNativeSeparators(path));
    const QString reason = FileFailureReason(status);
    if (!reason.isEmpty())
        details += '\n' + QCoreApplication::translate("CMessageDlg", "Reason: %1").arg(reason);
    // The old details are kept and restored, so a report made inside another one does not wipe the
    // outer one's text.
    const QString saved = std::exchange(gAlertDetails, details);
    ReportAlert(status, 1);
    gAlertDetails = saved;
}

// kAskOk is tested first, then the full kAskYesNo pattern; bit 2 adds Cancel to either. A set
// matching neither gets OK alone.
static QMessageBox::StandardButtons ButtonsFor(int32_t buttons)
{
    if (buttons & kAskOk)
        return buttons & 2 ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
    if ((buttons & kAskYesNo) == kAskYesNo)
        return buttons & 2 ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                           : QMessageBox::Yes | QMessageBox::No;
    return QMessageBox::Ok;
}

// Only OK and Yes give true; No, Cancel and closing the box all count as a refusal. With
// keepRunning 0 the idle step's tasks wait until the answer.
bool AskYesNo(const char* caption, const char* text, int32_t buttons, StatusCode, int32_t keepRunning)
{
    ModalAlertUp up(keepRunning == 0);
    const QMessageBox::StandardButton answer = TheApp().DoMessageBox(
        {.caption = CodePageToQString(caption),
         .text = CodePageToQString(text),
         .icon = QMessageBox::Question,
         .buttons = ButtonsFor(buttons)});
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

// As AskYesNo, with the caption read from a string list; ownerFlag is handed on as keepRunning.
bool AskYesNoFromStringList(uint32_t list, uint16_t index, const char* text, int32_t buttons, int32_t ownerFlag)
{
    char caption[256];
    GetListString256(list, index, caption);
    return AskYesNo(caption, text, buttons, kStatusOk, ownerFlag);
}
