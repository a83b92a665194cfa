#include "shell/doc_manager.h"

#include <QFileDialog>
#include <QFileInfo>

namespace CVrkDocManager {

QString WithDocumentExtension(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + kDocumentExtension : path;
}

bool DoPromptFileName(QWidget* parent, bool open, QString* path)
{
    const QString filter = QString(kDocumentFilter) + ";;All Files (*)";
    const QString chosen = open ? QFileDialog::getOpenFileName(parent, QString(), *path, filter)
                                : QFileDialog::getSaveFileName(parent, QString(), *path, filter);
    if (chosen.isEmpty())
        return false;
    *path = open ? chosen : WithDocumentExtension(chosen);
    return true;
}

}  // namespace CVrkDocManager
