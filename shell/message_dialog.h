// The program's message dialog: an alert's text under its caption with a
// chosen set of buttons and, for a help topic, Help; details (the file that
// failed and the system's reason) show under the text. It grows downwards with
// a long message. Also the host's message entries, which use it once the
// application has started (a plain message box before).
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

#include "core/base/status.h"

class QLabel;
class QPushButton;

// Button bits of the set and of the answer.
enum : int32_t {
    kMessageOk = 1,
    kMessageCancel = 2,
    kMessageYes = 4,
    kMessageNo = 8,
};

// Control ids the buttons and the text carry (as their object names).
enum : int32_t {
    kMessageTextId = 1077,
    kMessageOkId = 1,
    kMessageCancelId = 2,
    kMessageYesId = 6,
    kMessageNoId = 7,
    kMessageHelpId = 57670,
};

class CMessageDlg : public QDialog {
public:
    CMessageDlg(QWidget* owner, const QString& caption, const QString& message, int32_t buttons,
                int32_t helpTopic, const QString& details = {});
    // Runs the dialog; the bit of the button that closed it (Escape: Cancel).
    int32_t DoModal();

    QPushButton* Button(int32_t id) const;
    QLabel* Text() const { return m_text; }
    // Null without details.
    QLabel* Details() const { return m_details; }
    // Escape and the close box answer Cancel.
    void reject() override;

private:
    QPushButton* AddButton(int32_t id, const char* text, int32_t answer);

    QLabel* m_text;
    QLabel* m_details = nullptr;
    int32_t m_helpTopic;
};

// Reports the status of opening or saving the file as ReportAlert does; the
// alert of a failure names the file in its details and, when the file system
// refused, the system's reason (the error the file layer met last, so the
// caller clears it before the operation with FileClearLastError).
void ReportFileAlert(StatusCode status, const QString& path);
