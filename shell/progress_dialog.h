// The progress window of long operations: modeless, with a bar (when there is
// a range) and Cancel (when the operation may be stopped). It has no loop of its
// own; each step of the operation moves the bar and lets pending events run.
// Without range and Cancel it shows its title alone and is kProgressShorter
// pixels shorter than the full window.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QProgressBar;
class QPushButton;

enum : int32_t {
    kProgressBarId = 1205,
    kProgressCancelId = 2,
    kProgressShorter = 36,
};

class CProgressDlg : public QDialog {
public:
    CProgressDlg(const QString& title, int32_t range, bool mayCancel, QWidget* parent);
    void SetPosition(int32_t position);

    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }
    // Cancel, Escape and the close box; nothing when the operation may not stop.
    void reject() override;

private:

    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_mayCancel;
};

// Registers the progress window with the long operations; once at start-up.
void ShellInstallProgressWindow();
