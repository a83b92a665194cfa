// Opening an address or a path with the desktop's handler. Web and mail
// addresses and the program's own files (documents, help pages, folders)
// open at once; any other address or local file is opened only after the
// user agreed, and a local program or launcher is never opened at all. The
// program's documents open in this program, in a window of their own. The
// help folder is looked for beside the program, in the data folder an install
// puts beside the program's folder, then in the user's data folder, and the
// user is asked for it when it is in none of them.
#include "platform/qt/host_open.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <array>
#include <cstring>
#include <string>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/files/links.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_registry.h"

namespace {

constexpr std::array<const char*, 3> kOpenSchemes = {"http", "https", "mailto"};
constexpr std::array<const char*, 2> kDocumentSuffixes = {"vrk", "vk4"};
// The prompt for the help folder and its name, with its separator.
constexpr uint32_t kListInterfaceHelp = 23;
constexpr uint16_t kEntryLocateHelp = 2;
constexpr uint16_t kEntryHelpFolder = 3;
constexpr size_t kFolderPathMax = 4096;

QStringList gHelpRoots;
bool gHelpRootsSet = false;
// The help folder the user showed or the search found, with its separator.
std::string gHelpFound;

// The install's data folder, relative to the program's folder (set by the build).
constexpr const char* kDataFromProgram = PLANIMOND_DATA_FROM_PROGRAM;

QStringList DefaultHelpRoots()
{
    QStringList roots;
    if (QCoreApplication::instance()) {
        const QString program = QCoreApplication::applicationDirPath();
        roots << program << QDir::cleanPath(program + '/' + QLatin1String(kDataFromProgram));
    }
    roots << QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return roots;
}

// A path or a file: address as Qt's URL.
QUrl UrlOf(const QString& text)
{
    const QUrl url(text);
    if (url.scheme().isEmpty() || text.startsWith('/'))
        return QUrl::fromLocalFile(text);
    return url;
}

// Something the handler would start rather than show.
bool IsProgram(const QUrl& url)
{
    const QFileInfo info(url.toLocalFile());
    return info.exists() && !info.isDir() && (info.isExecutable() || info.suffix().compare("desktop", Qt::CaseInsensitive) == 0);
}

// The local file as written: the link resolver joins folders and names
// without escaping them, so a name with "#" or "%" is taken as it stands
// when such a file exists, and as the address decodes it otherwise.
QString LocalPathOf(const QString& text, const QUrl& url)
{
    QString literal = text;
    if (literal.startsWith("file:", Qt::CaseInsensitive))
        literal = literal.mid(literal.mid(5, 2) == "//" ? 7 : 5);
    return QFileInfo::exists(literal) ? literal : url.toLocalFile();
}

bool IsProgramDocument(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const char* known : kDocumentSuffixes)
        if (suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A file: address is the link resolver's (UrlOpen), which has asked about it
// already: the user is asked once. A plain path is asked about here.
bool OpensWithoutAsking(const QUrl& url, bool resolved)
{
    if (url.isLocalFile() && resolved)
        return true;
    if (url.isLocalFile()) {
        const std::string address = "file://" + CodePageFromQString(url.toLocalFile());
        return UrlIsSafeLocalFile(address.c_str());
    }
    for (const char* scheme : kOpenSchemes)
        if (url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

bool OpenWithShell(const char* pathOrAddress)
{
    if (!pathOrAddress || !*pathOrAddress)
        return false;
    const QString text = CodePageToQString(pathOrAddress);
    const QUrl url = UrlOf(text);
    if (!url.isValid() || (url.isLocalFile() && IsProgram(url)))
        return false;
    // A missing document cannot be opened; one that fails to read has had its alert.
    if (const QString local = url.isLocalFile() ? LocalPathOf(text, url) : QString();
        IsProgramDocument(local) && gHostShell.openDocument) {
        if (!QFileInfo(local).isFile())
            return false;
        gHostShell.openDocument(local);
        return true;
    }
    const bool resolved = UrlIsLocalFile(pathOrAddress);
    if (!OpensWithoutAsking(url, resolved) && !AskAlert(kStatusUrlLocalFile, false, 1))
        return false;
    return QDesktopServices::openUrl(url);
}

void HelpFolderSetSearchRoots(const QStringList& roots)
{
    gHelpRoots = roots;
    gHelpRootsSet = !roots.isEmpty();
    gHelpFound.clear();
}

namespace {

// The help folder in one of the search roots, with its separator; else the
// one the user shows; empty when there is none.
std::string FindHelpFolder()
{
    const QStringList roots = gHelpRootsSet ? gHelpRoots : DefaultHelpRoots();
    const QString name = CodePageToQString(ListString(kListInterfaceHelp, kEntryHelpFolder));
    for (const QString& root : roots) {
        const QDir folder(root + '/' + name);
        if (!root.isEmpty() && folder.exists())
            return CodePageFromQString(folder.absolutePath()) + '/';
    }
    std::array<char, kFolderPathMax> chosen{};
    const std::string prompt(ListString(kListInterfaceHelp, kEntryLocateHelp));
    return BrowseForFolder(prompt.c_str(), chosen.data(), chosen.size()) ? std::string(chosen.data()) : std::string();
}

}  // namespace

char* GetHelpFolder()
{
    if (gHelpFound.empty() || !QFileInfo(CodePageToQString(gHelpFound)).isDir())
        gHelpFound = FindHelpFolder();
    if (gHelpFound.empty())
        return nullptr;
    char* copy = static_cast<char*>(MemAlloc(gHelpFound.size() + 1, 0));
    if (copy)
        std::memcpy(copy, gHelpFound.c_str(), gHelpFound.size() + 1);
    return copy;
}

bool BrowseForFolder(const char* prompt, char* path, size_t capacity)
{
    const QString folder = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), CodePageToQString(prompt ? prompt : ""), QCoreApplication::applicationDirPath(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty() || capacity == 0)
        return false;
    std::string text = CodePageFromQString(QDir(folder).absolutePath());
    if (text.back() != '/' && text.size() + 2 <= capacity)
        text += '/';
    if (text.size() + 1 > capacity)
        return false;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return true;
}
