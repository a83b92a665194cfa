// The scan keeps its open directory between idle passes. A symbolic link is
// resolved once, with realpath, so a chain or a loop of links ends in a path
// or in a failure that skips the entry.
#include "platform/qt/tool_folder.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "core/base/idle.h"
#include "core/data/startup.h"
#include "core/interaction/tool_menu.h"

std::string gToolFolderPath = "Tool Folder";

namespace {

constexpr int32_t kScanPriority = 2;

struct ScanTask {
    IdleTask task;
    DIR* search;
    std::string folder;  // with its closing slash
    size_t nextRoot;
};

ScanTask gScan{};
ToolFolderConsumer gConsumer = ToolFolderHandToToolMenu;
std::array<std::string, 2> gRoots;
bool gRootsSet = false;

bool EndsWithDocumentSuffix(std::string_view name)
{
    constexpr std::string_view kSuffix = ".vrk";
    if (name.size() < kSuffix.size())
        return false;
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    for (size_t i = 0; i < kSuffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kSuffix[i])
            return false;
    return true;
}

void DefaultRoots()
{
    if (gRootsSet)
        return;
    gRootsSet = true;
    if (QCoreApplication::instance())
        gRoots[0] = QCoreApplication::applicationDirPath().toStdString();
    gRoots[1] = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
}

// Opens the next candidate folder; false when none is left.
bool OpenNextFolder(ScanTask* scan)
{
    const bool absolute = !gToolFolderPath.empty() && gToolFolderPath[0] == '/';
    while (scan->nextRoot < gRoots.size()) {
        const std::string& root = gRoots[scan->nextRoot++];
        if (!absolute && root.empty())
            continue;
        std::string folder = absolute ? gToolFolderPath : root + "/" + gToolFolderPath;
        if (folder.back() != '/')
            folder += '/';
        scan->search = opendir(folder.c_str());
        if (scan->search) {
            scan->folder = std::move(folder);
            return true;
        }
        if (absolute)
            break;
    }
    return false;
}

// A document is a regular file reached by the name (through links); a link
// is handed over as its target with the link's own name.
void HandleEntry(const ScanTask& scan, const char* name)
{
    if (!EndsWithDocumentSuffix(name))
        return;
    const std::string path = scan.folder + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return;
    std::string target = path;
    if (S_ISLNK(info.st_mode)) {
        std::array<char, PATH_MAX> resolved{};
        if (!realpath(path.c_str(), resolved.data()))
            return;
        target = resolved.data();
    }
    if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    if (gConsumer)
        gConsumer(target.c_str(), name);
}

void CloseSearch(ScanTask* scan)
{
    if (scan->search)
        closedir(scan->search);
    scan->search = nullptr;
}

// One directory entry per step; with mode kIdleToCompletion the core steps it
// until it reports the end.
int32_t ScanStep(IdleTask*, int32_t)
{
    ScanTask* scan = &gScan;
    if (!scan->search && !OpenNextFolder(scan))
        return 0;
    const dirent* entry = readdir(scan->search);
    if (!entry) {
        CloseSearch(scan);
        return 0;
    }
    HandleEntry(*scan, entry->d_name);
    return 1;
}

}  // namespace

// A document that cannot be read is skipped: the menu offers what the others hold.
void ToolFolderHandToToolMenu(const char* path, const char* displayName)
{
    ToolMenuLoadFolderDoc(path, displayName);
}

void ToolFolderSetConsumer(ToolFolderConsumer consumer)
{
    gConsumer = consumer;
}

void ToolFolderSetSearchRoots(std::string programFolder, std::string dataFolder)
{
    gRoots = {std::move(programFolder), std::move(dataFolder)};
    gRootsSet = true;
}

bool ToolFolderScanPending()
{
    return gScan.task.active;
}

void ScheduleToolFolderScan()
{
    if (gScan.task.active)
        return;
    DefaultRoots();
    CloseSearch(&gScan);
    gScan.nextRoot = 0;
    gScan.folder.clear();
    IdleAdd(&gScan.task, ScanStep, kScanPriority);
}
