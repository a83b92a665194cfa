/*
 * Asks for file names to open or save, decides the format of a save, and keeps the recent-file
 * list. Both prompts go through one dialog routine, which also helps with names typed without an
 * extension and, after a save prompt, records the format in the active document before the path is
 * returned. The recent list is read from the settings on each call and written back when changed,
 * so no copy is held in memory.
 */
#include "shell/doc_manager.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>

#include "shell/app.h"
#include "shell/document.h"
#include "shell/main_frame.h"

namespace CVrkDocManager {

namespace {

constexpr const char* kRecentKey = "Recent File List";

// The patterns of a filter: "Name (*.vrk *.vk4)" gives *.vrk and *.vk4.
QStringList FilterPatterns(const QString& filter)
{
    // Searching from the end lets the name itself contain parentheses. A missing closing one gives
    // -1, which the check below also catches.
    const qsizetype open = filter.lastIndexOf('(');
    const qsizetype close = filter.lastIndexOf(')');
    if (open < 0 || close < open)
        return {};
    return filter.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts);
}

// A pattern a name without extension can take: "*.vrk", not "*" or "*.*".
QString PatternSuffix(const QString& pattern)
{
    // The search from index 1 skips the leading star and turns away a pattern with a second one,
    // so "*.vrk" gives vrk and "*.*" gives nothing.
    if (!pattern.startsWith("*.") || pattern.indexOf('*', 1) >= 0)
        return {};
    return pattern.mid(2);
}

// In the open dialog, Enter on a single name typed without an extension that
// is missing as typed puts in the first name the chosen type's patterns find,
// so the dialog opens that file; Qt's dialog refuses the name as typed.
class TypedNameFinder : public QObject {
public:
    TypedNameFinder(QFileDialog* dialog, QLineEdit* field) : QObject(dialog), m_dialog(dialog), m_field(field)
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_field || event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QString text = m_field->text();
        // Quotes are how Qt's dialog writes several names in one field, so such text is left as
        // typed.
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || text.isEmpty() || text.contains('"'))
            return false;
        const QString typed = QDir(m_dialog->directory()).absoluteFilePath(text);
        const QString found = FindWithPatterns(typed, FilterPatterns(m_dialog->selectedNameFilter()));
        if (!found.isEmpty())
            m_field->setText(QFileInfo(found).fileName());
        // The key is passed on in every case: the dialog then handles Enter itself, with the name
        // now in the field.
        return false;
    }

private:
    QFileDialog* m_dialog;
    QLineEdit* m_field;
};

CVellumoxDoc* ActiveDocument()
{
    // Null when there is no main window yet or no document is active; a dialog can still run then.
    CMainFrame* frame = TheApp().m_pMainWnd;
    return frame ? frame->ActiveDocument() : nullptr;
}

// Runs the dialog with the program's options; the files chosen, empty when cancelled.
QStringList RunDialog(QWidget* parent, bool open, const QString& suggestion, QFileDialog::FileMode mode)
{
    // Qt's own dialog: a desktop's native one may ask about the name as typed
    // before the suffix is added, and has no name field to help with.
    QFileDialog dialog(parent);
    // Set before the name field is looked up, because that field belongs to Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(open ? OpenFilters() : SaveFilters());
    CVellumoxDoc* front = ActiveDocument();
    if (open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(mode);
        // Found by the object name Qt gives it; if there is no such field the dialog still works,
        // just without the completion. The dialog owns the finder.
        if (auto* field = dialog.findChild<QLineEdit*>("fileNameEdit"))
            new TypedNameFinder(&dialog, field);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(kDocumentSuffix);
        if (front && front->m_bSecondFormat)
            dialog.selectNameFilter(SaveFilters()[1]);
        // The chosen type's extension is the one added to a bare name.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            const QStringList patterns = FilterPatterns(filter);
            dialog.setDefaultSuffix(patterns.isEmpty() ? QString(kDocumentSuffix) : PatternSuffix(patterns.front()));
        });
    }
    if (!suggestion.isEmpty()) {
        const QFileInfo info(suggestion);
        // Only an absolute suggestion moves the dialog to another directory; a bare name is
        // offered in the current one.
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (!open && front && !chosen.isEmpty()) {
        // Counts from 1 to match the format choice; a filter that is not in the list gives 0,
        // which falls to the default format. A cancelled dialog never gets here, so the document's
        // format stays as it was.
        const int index = static_cast<int>(SaveFilters().indexOf(dialog.selectedNameFilter())) + 1;
        front->m_saveFormat = SaveFormatFor(chosen.front(), index);
    }
    return chosen;
}

}  // namespace

// The order of the patterns matters for a typed bare name: vrk is tried before vk4. The second
// filter's lone star yields no extension, so nothing is added under it.
QStringList OpenFilters()
{
    return {"Planimond Files (*.vrk *.vk4)", "All Files (*)"};
}

// The order is relied on elsewhere: entry 1 is preselected for documents in the second format, and
// the places counted from 1 choose the format of a save.
QStringList SaveFilters()
{
    return {"Planimond Document (*.vrk)", "Tavenor Planimond Document (*.vk4)", "HTML/Corvanet Document (*.htm)"};
}

// A known extension, in any case, wins over the chosen filter: "a.VK4" under filter 1 is the
// second format. Without one the filter decides, so "a.txt" under filter 3 is a web page.
SaveFormat SaveFormatFor(const QString& path, int filterIndex)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare("vk4", Qt::CaseInsensitive) == 0)
        return SaveFormat::kSecondFormat;
    if (suffix.compare("htm", Qt::CaseInsensitive) == 0)
        return SaveFormat::kWebPage;
    if (!suffix.isEmpty() && suffix.compare("vrk", Qt::CaseInsensitive) == 0)
        return SaveFormat::kDocument;
    switch (filterIndex) {
    case 2:
        return SaveFormat::kSecondFormat;
    case 3:
        return SaveFormat::kWebPage;
    default:
        return SaveFormat::kDocument;
    }
}

// The path is both the suggestion going in and the answer coming out; on cancel it is left
// untouched.
bool DoPromptFileName(QWidget* parent, bool open, QString* path)
{
    const QStringList chosen = RunDialog(parent, open, *path, QFileDialog::ExistingFile);
    if (chosen.isEmpty())
        return false;
    *path = chosen.front();
    return true;
}

// Opens the files in the order the dialog gives them, and returns all the chosen names whatever
// came of opening each.
QStringList OnFileOpen(QWidget* parent)
{
    const QStringList chosen = RunDialog(parent, true, QString(), QFileDialog::ExistingFiles);
    for (const QString& file : chosen)
        TheApp().OpenDocumentFile(file);
    return chosen;
}

QString FindWithPatterns(const QString& path, const QStringList& patterns)
{
    const QFileInfo info(path);
    // A name that exists, or already has an extension, is left alone. Only "plan" is tried as
    // plan.vrk and then plan.vk4, and the first one present wins.
    if (info.exists() || !info.suffix().isEmpty())
        return {};
    for (const QString& pattern : patterns) {
        const QString suffix = PatternSuffix(pattern);
        if (!suffix.isEmpty() && QFileInfo::exists(path + '.' + suffix))
            return path + '.' + suffix;
    }
    return {};
}

QStringList RecentFiles()
{
    QStringList files = QSettings().value(kRecentKey).toStringList();
    // A longer stored list is cut for the caller only; the settings are not rewritten here.
    if (files.size() > kRecentFileCount)
        files.resize(kRecentFileCount);
    return files;
}

void AddRecentFile(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = RecentFiles();
    // Removing before prepending moves a file already listed to the front and keeps it from
    // appearing twice. When the list is full, the oldest entry then drops off the end.
    files.removeAll(absolute);
    files.prepend(absolute);
    if (files.size() > kRecentFileCount)
        files.resize(kRecentFileCount);
    QSettings().setValue(kRecentKey, files);
}

void RemoveRecentFile(const QString& path)
{
    QStringList files = RecentFiles();
    // Compared in the absolute form in which entries are added, and the settings are written only
    // if something was removed.
    if (files.removeAll(QFileInfo(path).absoluteFilePath()) > 0)
        QSettings().setValue(kRecentKey, files);
}

}  // namespace CVrkDocManager
