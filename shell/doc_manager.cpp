#include "shell/doc_manager.h"

#include <QFileDialog>

namespace CVrkDocManager {

bool DoPromptFileName(QWidget* parent, bool open, QString* path)
{
    QFileDialog dialog(parent, QString(), *path, QString(kDocumentFilter) + ";;All Files (*)");
    // Qt's own dialog adds the default suffix before it asks about replacing
    // a file; a desktop's native one may ask about the name as typed.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(kDocumentSuffix);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *path = dialog.selectedFiles().front();
    return true;
}

}  // namespace CVrkDocManager
