/*
 * Shows the progress of a long operation in an application-modal window that the operation itself
 * drives. ShellInstallProgressWindow puts three functions into gHostShell; the one that opens
 * returns the dialog as an untyped pointer, which the caller passes back for each step and finally
 * to the one that closes, where it is deleted. Cancelling goes the other way, through
 * LongOpCancel.
 */
#include "shell/progress_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/qt/code_page.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/long_operation.h"
#include "shell/app.h"
#include "shell/main_frame.h"

namespace {

constexpr int kWidth = 300;

}  // namespace

CProgressDlg::CProgressDlg(const QString& title, int32_t range, bool mayCancel, QWidget* parent)
    : QDialog(parent), m_bar(new QProgressBar), m_cancel(new QPushButton("Cancel")), m_mayCancel(mayCancel)
{
    setWindowTitle(title);
    m_bar->setObjectName(QString::number(kProgressBarId));
    m_bar->setTextVisible(false);
    m_cancel->setObjectName(QString::number(kProgressCancelId));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &CProgressDlg::reject);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    layout->addWidget(m_bar);
    layout->addStretch();
    layout->addLayout(row);
    row->addStretch();
    row->addWidget(m_cancel);
    setFixedWidth(kWidth);
    // Measured while bar and button are both still shown, since hidden widgets drop out of the
    // size hint; every variant thus starts from the same height.
    const int fullHeight = sizeHint().height();

    if (range > 0) {
        m_bar->setRange(0, range);
        m_bar->setValue(0);
    } else {
        m_bar->hide();
    }
    if (range <= 0 && mayCancel) {
        // Cancel alone sits in the middle of the window.
        layout->insertStretch(0);
        row->addStretch();
    }
    if (!mayCancel) {
        m_cancel->hide();
        setWindowFlag(Qt::WindowSystemMenuHint, false);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    const bool titleOnly = range <= 0 && !mayCancel;
    setFixedHeight(titleOnly ? fullHeight - kProgressShorter : fullHeight);
}

void CProgressDlg::SetPosition(int32_t position)
{
    // The bar is hidden for good when there is no range. QProgressBar ignores a value outside its
    // range, so an overshooting position is clamped to show a full bar instead.
    if (!m_bar->isHidden())
        m_bar->setValue(std::clamp(position, m_bar->minimum(), m_bar->maximum()));
}

// The operation stops at its next poll.
void CProgressDlg::reject()
{
    if (!m_mayCancel)
        return;
    LongOpCancel();
    // This hides the window but does not delete it; the pointer held by the operation stays valid
    // until CloseProgressWindow.
    QDialog::reject();
}

// The window blocks input to every other window while it is up, as the main
// window is disabled for an operation's time.
static void* OpenProgressWindow(const char* caption, int32_t range, bool cancellable)
{
    auto* dialog = new CProgressDlg(CodePageToQString(caption), range, cancellable, TheApp().m_pMainWnd);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    // Paints at once, as no event loop of the dialog's own would deliver the first paint.
    dialog->repaint();
    return dialog;
}

static void StepProgressWindow(void* window, int32_t position)
{
    static_cast<CProgressDlg*>(window)->SetPosition(position);
}

static void CloseProgressWindow(void* window)
{
    delete static_cast<CProgressDlg*>(window);
}

void ShellInstallProgressWindow()
{
    gHostShell.progressOpen = OpenProgressWindow;
    gHostShell.progressSetPosition = StepProgressWindow;
    gHostShell.progressClose = CloseProgressWindow;
}
