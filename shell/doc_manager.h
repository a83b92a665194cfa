// The open and save dialogs with the program's file type. A name typed
// without an extension gets the document extension when saved.
#pragma once

#include <QString>

class QWidget;

namespace CVrkDocManager {

inline constexpr const char* kDocumentFilter = "Planimond Document (*.vrk)";
inline constexpr const char* kDocumentExtension = ".vrk";

// The open prompt (open) or the save prompt; *path holds the suggestion on
// entry and the chosen file on true.
bool DoPromptFileName(QWidget* parent, bool open, QString* path);
// The name with the document extension added when it has none.
QString WithDocumentExtension(const QString& path);

}  // namespace CVrkDocManager
