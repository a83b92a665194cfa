// Saving a document as the program does it (DocFileSave): through a symbolic
// link, into a folder that may not be written, over a file that may not be
// written, with every write failing past a few bytes (as on a full disk), and
// killed at random moments. A failed save leaves the old file byte for byte
// and no temporary file, a killed one the old file or the new one whole; the
// tests run as root, so they drop the right to override file permissions
// while they save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/base/status.h"
#include "core/files/document_file.h"
#include "core/model/document.h"
#include "core_fixture.h"
#include "doc_builder.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files in the folder besides the documents (temporary files are hidden).
int Temporaries(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.is_regular_file() &&
                 (entry.path().filename().string().rfind('.', 0) == 0 || entry.path().extension() != ".vrk");
    return count;
}

// Drops the capabilities that let root write whatever it likes, for the life
// of the scope.
class WithoutOverrides {
public:
    WithoutOverrides()
    {
        syscall(SYS_capget, &header, saved);
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &header, reduced);
    }
    ~WithoutOverrides() { syscall(SYS_capset, &header, saved); }
    WithoutOverrides(const WithoutOverrides&) = delete;
    WithoutOverrides& operator=(const WithoutOverrides&) = delete;

private:
    __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
    __user_cap_data_struct saved[2]{};
};

// Every write past limit bytes of a file fails, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit reduced{.rlim_cur = limit, .rlim_max = saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &reduced);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

class SafeSaveTest : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        folder = fs::temp_directory_path() / ("safe_save_test_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "docs");
        ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
        BuilderPage(document, [](Sketch*) { BuilderPoints(40); });
        target = folder / "docs" / "saved.vrk";
        std::ofstream(target) << "the old document";
        old = Contents(target);
    }
    void TearDown() override
    {
        FreeDocument(document);
        fs::permissions(folder / "docs", fs::perms::owner_all);
        fs::remove_all(folder);
    }

    StatusCode Save(const fs::path& path) { return DocFileSave(path.c_str(), document, false); }

    fs::path folder;
    fs::path target;
    std::string old;
    Document* document = nullptr;
};

TEST_F(SafeSaveTest, ALinkKeepsPointingAtTheReplacedFile)
{
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const fs::path link = folder / "alias.vrk";
    fs::create_symlink("docs/saved.vrk", link);
    ASSERT_EQ(Save(link), kStatusOk);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "docs/saved.vrk");
    EXPECT_NE(Contents(target), old);
    EXPECT_EQ(Contents(target).rfind("VRK4", 0), 0u);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Temporaries(folder), 0);
    EXPECT_EQ(Temporaries(folder / "docs"), 0);
}

TEST_F(SafeSaveTest, ALinkToAFileNotYetThereMakesIt)
{
    const fs::path link = folder / "ahead.vrk";
    fs::create_symlink("docs/new.vrk", link);
    ASSERT_EQ(Save(link), kStatusOk);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_regular_file(folder / "docs" / "new.vrk"));
}

TEST_F(SafeSaveTest, AFolderThatMayNotBeWrittenKeepsTheOldFile)
{
    fs::permissions(folder / "docs", fs::perms::owner_read | fs::perms::owner_exec);
    {
        WithoutOverrides unprivileged;
        EXPECT_EQ(Save(target), kStatusLocked);
    }
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(Temporaries(folder / "docs"), 0);
}

TEST_F(SafeSaveTest, AFileThatMayNotBeWrittenIsRefusedFirst)
{
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    {
        WithoutOverrides unprivileged;
        EXPECT_EQ(Save(target), kStatusLocked);
    }
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(Temporaries(folder / "docs"), 0);
}

TEST_F(SafeSaveTest, AFailingWriteKeepsTheOldFileAndRemovesTheTemporary)
{
    StatusCode status = kStatusOk;
    {
        FileSizeLimit full(64);
        status = Save(target);
    }
    EXPECT_TRUE(StatusIsFailure(status)) << status;
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(Temporaries(folder / "docs"), 0);
    // And with room again the same save goes through.
    EXPECT_EQ(Save(target), kStatusOk);
    EXPECT_NE(Contents(target), old);
}

// A temporary file that a save still holds (a second copy saving the same
// document at the same time) is not taken for a leftover.
TEST_F(SafeSaveTest, ATemporaryFileInUseIsNotRemoved)
{
    const fs::path busy = folder / "docs" / ".saved.vrk.Xy12Ab";
    std::ofstream(busy) << "being written";
    const int held = open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(Save(target), kStatusOk);
    EXPECT_TRUE(fs::exists(busy));
    close(held);
    EXPECT_EQ(Save(target), kStatusOk);
    EXPECT_FALSE(fs::exists(busy)) << "once no save holds it";
}

// A child process saves a large document over the old one and is killed after
// a random delay, from before its first byte to after its rename: the target
// is always the old file or the new one, whole, and the next save leaves the
// document alone in its folder, however many temporaries the killed ones left.
TEST_F(SafeSaveTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewDocumentWhole)
{
    for (int i = 0; i < 2; ++i)
        BuilderPage(document, [](Sketch*) { BuilderPoints(5000); });
    // How long a child takes from its start to the end of its save.
    const fs::path reference = folder / "reference.vrk";
    const auto start = std::chrono::steady_clock::now();
    const pid_t timed = fork();
    ASSERT_GE(timed, 0);
    if (timed == 0)
        _exit(Save(reference) == kStatusOk ? 0 : 1);
    int timedStatus = 0;
    ASSERT_EQ(waitpid(timed, &timedStatus, 0), timed);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(timedStatus) && WEXITSTATUS(timedStatus) == 0);
    const std::string fresh = Contents(reference);
    ASSERT_GT(fresh.size(), 100000u);
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(took * 3 / 2).count();

    std::mt19937 random(86);
    std::uniform_int_distribution<long> delay(0, longest);
    int leftBehind = 0;
    for (int round = 0; round < 30; ++round) {
        std::ofstream(target, std::ios::trunc) << "the old document";
        const long wait = delay(random);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(Save(target) == kStatusOk ? 0 : 1);
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string now = Contents(target);
        EXPECT_TRUE(now == old || now == fresh) << "killed after " << wait << " us: " << now.size() << " bytes";
        leftBehind += Temporaries(folder / "docs");

        ASSERT_EQ(Save(target), kStatusOk);
        EXPECT_EQ(Contents(target), fresh);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / "docs"))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"saved.vrk"}) << "after the save that followed a kill after " << wait << " us";
    }
    // Most kills fall inside a save, so the next saves had leftovers to remove.
    EXPECT_GT(leftBehind, 0) << "a save takes " << std::chrono::duration_cast<std::chrono::microseconds>(took).count()
                             << " us";
}

}  // namespace
