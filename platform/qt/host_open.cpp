// Opening an address or a path with the desktop's handler. Web and mail
// addresses and the program's own files (documents, help pages, folders)
// open at once; any other address or local file is opened only after the
// user agreed, and a local program or launcher is never opened at all. The
// help folder is looked for beside the program, in the data folder an install
// puts beside the program's folder, then in the user's data folder.
#include "platform/qt/host_open.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <array>
#include <cstring>
#include <string>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/files/links.h"
#include "platform/qt/code_page.h"

namespace {

constexpr std::array<const char*, 3> kOpenSchemes = {"http", "https", "mailto"};
constexpr const char* kHelpFolderName = "Planimond Help";

QStringList gHelpRoots;
bool gHelpRootsSet = false;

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
    const QUrl url = UrlOf(CodePageToQString(pathOrAddress));
    if (!url.isValid() || (url.isLocalFile() && IsProgram(url)))
        return false;
    const bool resolved = UrlIsLocalFile(pathOrAddress);
    if (!OpensWithoutAsking(url, resolved) && !AskAlert(kStatusUrlLocalFile, false, 1))
        return false;
    return QDesktopServices::openUrl(url);
}

void HelpFolderSetSearchRoots(const QStringList& roots)
{
    gHelpRoots = roots;
    gHelpRootsSet = !roots.isEmpty();
}

char* GetHelpFolder()
{
    const QStringList roots = gHelpRootsSet ? gHelpRoots : DefaultHelpRoots();
    for (const QString& root : roots) {
        const QDir folder(root + '/' + QLatin1String(kHelpFolderName));
        if (root.isEmpty() || !folder.exists())
            continue;
        const std::string path = CodePageFromQString(folder.absolutePath()) + '/';
        char* copy = static_cast<char*>(MemAlloc(path.size() + 1, 0));
        if (copy)
            std::memcpy(copy, path.c_str(), path.size() + 1);
        return copy;
    }
    return nullptr;
}
