// File services on the C library and POSIX. The temporary file of a save is
// made with mkstemp in the target's folder, hidden and named after the target
// (".Name.vrk.XXXXXX"), and handed on open, so no other process can slip a
// file in under its name; its bytes reach the disk before rename replaces the
// target atomically, and the folder is synced after it, so the old file stays
// whole until the new one is. A save killed part way leaves its temporary
// file; the next save of the same target removes it, but never one that a
// save still holds (each holds a lock on its own while it writes). A target
// that is a symbolic link is saved through: the temporary file goes beside the
// file the link names, which is replaced, and the link stays.
#include "core/base/file_util.h"

#include <bit>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include <climits>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct ErrnoStatus {
    int error;
    StatusCode status;
};

// A read-only file system or a refused permission is a locked file, as EACCES is.
static constexpr ErrnoStatus kErrnoTable[] = {
    {.error = ENOENT, .status = kStatusNotFound},     {.error = EBADF, .status = kStatusBadHandle},
    {.error = EACCES, .status = kStatusLocked},       {.error = EROFS, .status = kStatusLocked},
    {.error = EPERM, .status = kStatusLocked},        {.error = EEXIST, .status = kStatusFileExists},
    {.error = EINVAL, .status = kStatusBadArgument},  {.error = EMFILE, .status = kStatusTooManyFiles},
    {.error = ENOSPC, .status = kStatusDiskFull},
};

StatusCode StreamMapErrno(int error)
{
    for (const ErrnoStatus& row : kErrnoTable) {
        if (row.error == error)
            return row.status;
    }
    return kStatusFileError;
}

// The system's error behind the last failure, for the user's message.
static int gLastError = 0;

int FileLastError()
{
    return gLastError;
}

void FileClearLastError()
{
    gLastError = 0;
}

static StatusCode Failed(int error)
{
    gLastError = error;
    return StreamMapErrno(error);
}

// The temporary file's calls fail as a locked file, whatever the reason.
static StatusCode Locked(int error)
{
    gLastError = error;
    return kStatusLocked;
}

// An invalid argument to an open or a removal means a bad file name.
static StatusCode MapNameErrno(int error)
{
    gLastError = error;
    return error == EINVAL ? kStatusBadFileName : StreamMapErrno(error);
}

static std::FILE* OpenFile(const char* path, const char* mode, StatusCode* status)
{
    errno = 0;
    std::FILE* file = std::fopen(path, mode);
    *status = file ? kStatusOk : MapNameErrno(errno);
    return file;
}

std::FILE* StreamStdioOpenWrite(const char* path, StatusCode* status)
{
    return OpenFile(path, "wb", status);
}

// A folder opens for reading on Linux but has no bytes and a meaningless size.
std::FILE* StreamStdioOpenRead(const char* path, StatusCode* status)
{
    std::FILE* file = OpenFile(path, "rb", status);
    struct stat info {};
    if (!file || fstat(fileno(file), &info) != 0 || !S_ISDIR(info.st_mode))
        return file;
    std::fclose(file);
    *status = Failed(EISDIR);
    return nullptr;
}

StatusCode StreamStdioRemove(const char* path)
{
    errno = 0;
    return std::remove(path) == 0 ? kStatusOk : MapNameErrno(errno);
}

StatusCode StreamStdioClose(std::FILE* file)
{
    errno = 0;
    return std::fclose(file) == 0 ? kStatusOk : Failed(errno);
}

StatusCode StreamStdioWrite(std::FILE* file, const void* data, size_t n)
{
    errno = 0;
    if (n == 0 || std::fwrite(data, 1, n, file) == n)
        return kStatusOk;
    return Failed(errno);
}

StatusCode StreamStdioRead(std::FILE* file, void* buffer, size_t n)
{
    errno = 0;
    if (n == 0 || std::fread(buffer, 1, n, file) == n)
        return kStatusOk;
    return std::feof(file) ? kStatusEndOfData : Failed(errno);
}

StatusCode StreamStdioSeek(std::FILE* file, int64_t offset, int mode)
{
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (mode < 0 || mode > 2)
        return Failed(EINVAL);
    errno = 0;
    return fseeko(file, offset, kWhence[mode]) == 0 ? kStatusOk : Failed(errno);
}

StatusCode StreamStdioTell(std::FILE* file, int64_t* position)
{
    errno = 0;
    *position = ftello(file);
    return *position == -1 && errno ? Failed(errno) : kStatusOk;
}

StatusCode StreamStdioSize(std::FILE* file, int64_t* size)
{
    *size = 0;
    int64_t here = 0;
    StatusCode status = StreamStdioTell(file, &here);
    if (!status)
        status = StreamStdioSeek(file, 0, 2);
    if (!status)
        status = StreamStdioTell(file, size);
    StatusCode back = StreamStdioSeek(file, here, 0);
    return status ? status : back;
}

// The folder part of a path with its closing slash, or "" for a bare name.
static std::string_view FolderOf(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The file a save replaces: the file a symbolic link names (also one that does
// not exist yet), else the path itself.
static std::string SaveTarget(const char* path)
{
    struct stat info {};
    if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (realpath(path, resolved))
        return resolved;
    char link[PATH_MAX];
    const ssize_t n = readlink(path, link, sizeof link - 1);
    if (n <= 0)
        return path;
    link[n] = '\0';
    return link[0] == '/' ? std::string(link) : std::string(FolderOf(path)) + link;
}

// The start of the names of the target's temporary files: its folder, a dot,
// its file name (cut so that the whole name fits a folder entry) and a dot;
// mkstemp's six characters follow.
static std::string TempPrefix(std::string_view target)
{
    static constexpr size_t kRandomPart = 6;
    const std::string_view folder = FolderOf(target);
    std::string_view name = target.substr(folder.size());
    name = name.substr(0, std::min<size_t>(name.size(), NAME_MAX - kRandomPart - 2));
    std::string prefix(folder);
    prefix += '.';
    prefix += name;
    prefix += '.';
    return prefix;
}

StatusCode MakeTempFileName(const char* targetPath, std::span<char> outPath, std::FILE** outFile)
{
    static constexpr std::string_view kRandom = "XXXXXX";
    *outFile = nullptr;
    const std::string target = SaveTarget(targetPath);
    // An existing file that may not be written is refused before anything is made.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return Locked(errno);
    const std::string prefix = TempPrefix(target);
    if (prefix.size() + kRandom.size() + 1 > outPath.size())
        return Locked(ENAMETOOLONG);
    char* end = std::copy(prefix.begin(), prefix.end(), outPath.data());
    end = std::copy(kRandom.begin(), kRandom.end(), end);
    *end = '\0';
    const int descriptor = mkostemp(outPath.data(), O_CLOEXEC);
    if (descriptor < 0)
        return Locked(errno);
    // Held until the file is closed, so that no other save takes it for a
    // crashed one's leftover while it is written.
    flock(descriptor, LOCK_EX | LOCK_NB);
    *outFile = fdopen(descriptor, "wb");
    if (*outFile)
        return kStatusOk;
    const int error = errno;
    close(descriptor);
    unlink(outPath.data());
    return Locked(error);
}

// The mode a new file gets from the process's umask.
static mode_t DefaultFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Flushes the closed file's bytes to the disk.
static bool SyncFile(const char* path)
{
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = fsync(descriptor) == 0;
    return close(descriptor) == 0 && synced;
}

// A name mkstemp made from the prefix: six letters or digits after it.
static bool IsTempName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
        return false;
    return std::ranges::all_of(name.substr(prefix.size()), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// Removes the temporary files that saves of the target which never finished
// left in the folder: plain files of its temporary name that no save holds.
static void RemoveLeftovers(int folder, std::string_view prefix)
{
    const int listing = dup(folder);
    DIR* entries = listing < 0 ? nullptr : fdopendir(listing);
    if (!entries) {
        if (listing >= 0)
            close(listing);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        if (!IsTempName(entry->d_name, prefix))
            continue;
        const int file = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (file < 0)
            continue;
        if (fstat(file, &info) == 0 && S_ISREG(info.st_mode) && flock(file, LOCK_EX | LOCK_NB) == 0)
            unlinkat(folder, entry->d_name, 0);
        close(file);
    }
    closedir(entries);
}

// After the rename: leftovers of earlier saves go, and the folder's entries
// reach the disk, so that a power loss keeps the old file or the new one.
static void SettleFolder(const std::string& target)
{
    const std::string prefix = TempPrefix(target);
    const std::string_view folder = FolderOf(target);
    const std::string folderPath = folder.empty() ? std::string(".") : std::string(folder);
    const int descriptor = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    RemoveLeftovers(descriptor, std::string_view(prefix).substr(folder.size()));
    fsync(descriptor);
    close(descriptor);
}

StatusCode ReplaceFileKeepingAttributes(const char* targetPath, const char* tempPath)
{
    const std::string target = SaveTarget(targetPath);
    struct stat info {};
    mode_t mode = 0;
    if (stat(target.c_str(), &info) == 0)
        mode = info.st_mode & 07777;
    else if (errno == ENOENT)
        mode = DefaultFileMode();
    else
        return Locked(errno);
    if (!SyncFile(tempPath) || chmod(tempPath, mode) != 0 || std::rename(tempPath, target.c_str()) != 0)
        return Locked(errno);
    SettleFolder(target);
    return kStatusOk;
}

static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

size_t PutReals(void* destination, const void* source, size_t n)
{
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < 8 * n; i += 8) {
        double value;
        std::memcpy(&value, in + i, 8);
        uint64_t bits = std::bit_cast<uint64_t>(value);
        for (int b = 0; b < 8; ++b)
            out[i + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
    return 8 * n;
}

size_t GetReals(void* destination, const void* source, size_t n)
{
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < 8 * n; i += 8) {
        uint64_t bits = 0;
        for (int b = 0; b < 8; ++b)
            bits |= uint64_t{in[i + b]} << (8 * b);
        double value = std::bit_cast<double>(bits);
        std::memcpy(out + i, &value, 8);
    }
    return 8 * n;
}

size_t PutPString(uint8_t* destination, const char* text, uint16_t length)
{
    size_t count = length ? length : std::min<size_t>(std::strlen(text), 0xFFFF);
    if (destination) {
        destination[0] = static_cast<uint8_t>(count);
        destination[1] = static_cast<uint8_t>(count >> 8);
        // As strncpy of count + 1: the text up to its NUL, then zeros.
        const size_t n = strnlen(text, count);
        std::memcpy(destination + 2, text, n);
        std::memset(destination + 2 + n, 0, count + 1 - n);
    }
    return (count + 4) & ~size_t{1};
}

size_t GetPString(std::span<char> destination, std::span<const uint8_t> source)
{
    if (!destination.empty())
        destination[0] = '\0';
    if (source.size() < 2)
        return 0;
    const size_t length = source[0] | (source[1] << 8);
    if (source.size() < 2 + length + 1)
        return 0;
    if (destination.empty())
        return length + 1;
    const char* text = reinterpret_cast<const char*>(source.data() + 2);
    const size_t n = std::min(strnlen(text, length + 1), destination.size() - 1);
    std::memcpy(destination.data(), text, n);
    destination[n] = '\0';
    return length + 1;
}

bool PlatIsNaN(const double* value)
{
    return std::isnan(*value);
}
