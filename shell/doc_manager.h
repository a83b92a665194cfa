// The open and save dialogs with the program's file types, and the recent
// files. The open dialog takes several files and finds a name typed without
// an extension by the chosen type's patterns; the save dialog gives a name
// typed without an extension the chosen type's extension before it checks
// the name, so the question about replacing a file sees the real name, and
// the type (overruled by the name's extension) sets the document's save format.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;
class CVellumoxDoc;
enum class SaveFormat : int32_t;

namespace CVrkDocManager {

inline constexpr const char* kDocumentSuffix = "vrk";

// The open dialog's types, then the save dialog's, in the dialogs' order.
QStringList OpenFilters();
QStringList SaveFilters();

// The format a save writes: the name's extension decides (".vk4" the second
// format, ".htm" a web page), else the chosen type, counted from 1.
SaveFormat SaveFormatFor(const QString& path, int filterIndex);

// The open prompt (open) or the save prompt; *path holds the suggestion on
// entry and the chosen file on true. A confirmed save prompt sets the save
// format of the active document.
bool DoPromptFileName(QWidget* parent, bool open, QString* path);
// The open prompt for one or more files; each is opened through the
// application. The files chosen, empty when cancelled.
QStringList OnFileOpen(QWidget* parent);

// A name typed without an extension, tried with each of the patterns ("*.vrk"
// gives name.vrk) in order: the first that exists; empty when none does.
QString FindWithPatterns(const QString& path, const QStringList& patterns);

// The four most recent files, newest first, kept in the settings.
inline constexpr int kRecentFileCount = 4;
QStringList RecentFiles();
// Puts a file's absolute path at the front; an empty path adds nothing.
void AddRecentFile(const QString& path);
// Takes a file out of the list (one that could not be opened from it).
void RemoveRecentFile(const QString& path);

}  // namespace CVrkDocManager
