// The open and save dialogs with the program's file type. The save dialog
// gives a name typed without an extension the document extension before it
// checks the name, so the question about replacing a file sees the real name.
#pragma once

#include <QString>

class QWidget;

namespace CVrkDocManager {

inline constexpr const char* kDocumentFilter = "Planimond Document (*.vrk)";
inline constexpr const char* kDocumentSuffix = "vrk";

// The open prompt (open) or the save prompt; *path holds the suggestion on
// entry and the chosen file on true.
bool DoPromptFileName(QWidget* parent, bool open, QString* path);

}  // namespace CVrkDocManager
