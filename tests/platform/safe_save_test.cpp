// Saving a document as the program does it (DocFileSave): through a symbolic
// link, into a folder that may not be written, over a file that may not be
// written, and with every write failing past a few bytes (as on a full disk).
// A failed save leaves the old file byte for byte and no temporary file; the
// tests run as root, so they drop the right to override file permissions
// while they save.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

int Temporaries(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().rfind("tmp", 0) == 0;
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

}  // namespace
