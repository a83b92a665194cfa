// The host entries the core calls that the shell answers itself: message
// boxes and the beep. The window and view services go through the registry
// that shell_host.cpp fills.
#include <QApplication>
#include <QMessageBox>

#include "core/base/host.h"
#include "platform/qt/code_page.h"
#include "shell/app.h"

void ShowAlert(const char* caption, const char* text, StatusCode, int32_t, int32_t, int32_t iconKind)
{
    TheApp().DoMessageBox({.caption = CodePageToQString(caption),
                           .text = CodePageToQString(text),
                           .icon = iconKind == kAlertNote ? QMessageBox::Information : QMessageBox::Warning,
                           .buttons = QMessageBox::Ok});
}

static QMessageBox::StandardButtons ButtonsFor(int32_t buttons)
{
    switch (buttons) {
    case kAskOkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case kAskYesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case kAskYesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

bool AskYesNo(const char* caption, const char* text, int32_t buttons, StatusCode, int32_t)
{
    const QMessageBox::StandardButton answer = TheApp().DoMessageBox(
        {.caption = CodePageToQString(caption),
         .text = CodePageToQString(text),
         .icon = QMessageBox::Question,
         .buttons = ButtonsFor(buttons)});
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

void HostBeep()
{
    QApplication::beep();
}
