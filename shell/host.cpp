// The beep the core asks for. Message boxes are in message_dialog.cpp; the
// window and view services go through the registry that shell_host.cpp fills.
#include <QApplication>

#include "core/base/host.h"

void HostBeep()
{
    QApplication::beep();
}
