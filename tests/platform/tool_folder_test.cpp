// The tool-folder scan as the idle loop runs it: one entry per pass, every
// document of the folder handed over with its display name (upper-case
// endings and links to documents included), links as their targets, and
// nothing else: folders, other files, dangling links. The folder is looked for
// beside the program first, then in the user's data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/base/idle.h"
#include "core/data/startup.h"
#include "core/interaction/tool_menu.h"
#include "core_fixture.h"
#include "doc_builder.h"
#include "platform/qt/tool_folder.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> gFound;  // display name -> path

void Record(const char* path, const char* displayName)
{
    gFound[displayName] = path;
}

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "doc";
}

class ToolFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("tool_folder_test_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "program");
        fs::create_directories(root / "data");
        fs::create_directories(root / "elsewhere");
        gFound.clear();
        savedName = gToolFolderPath;
        gToolFolderPath = "Tool Folder";
        ToolFolderSetConsumer(Record);
        ToolFolderSetSearchRoots((root / "program").string(), (root / "data").string());
    }
    void TearDown() override
    {
        ToolFolderSetConsumer(nullptr);
        gToolFolderPath = savedName;
        fs::remove_all(root);
    }

    // Runs idle passes until the scan is done; the number of passes.
    static int RunScan()
    {
        ScheduleToolFolderScan();
        int passes = 0;
        while (ToolFolderScanPending() && passes < 1000) {
            IdleRunPass();
            ++passes;
        }
        return passes;
    }

    fs::path root;
    std::string savedName;
};

TEST_F(ToolFolderTest, TheDocumentsFoundGiveTheCustomToolMenuTheirTools)
{
    CoreScope core;
    Document* document = nullptr;
    ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
    ASSERT_TRUE(BuilderPage(document, [](Sketch*) { BuilderPoints(1); }));
    ASSERT_TRUE(BuilderAddTool(document, BuilderTool(2, "Folder Tool")));
    StatusCode status = kStatusOk;
    const std::vector<uint8_t> bytes = BuilderWrite(document, false, &status);
    FreeDocument(document);
    ASSERT_EQ(status, kStatusOk);
    const fs::path folder = root / "program" / "Tool Folder";
    fs::create_directories(folder);
    std::ofstream(folder / "Geometry.VRK", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Touch(folder / "Broken.vrk");  // skipped: it cannot be read
    ToolFolderSetConsumer(ToolFolderHandToToolMenu);
    RunScan();
    ASSERT_EQ(ToolMenuFolderCount(), 1);
    const char* name = nullptr;
    const ToolList* list = ToolMenuFolderList(0, &name);
    EXPECT_STREQ(name, "Geometry");
    ASSERT_EQ(ToolListCount(list), 1);
    char toolName[64] = {};
    ASSERT_TRUE(ToolListGetName(list, 0, toolName, sizeof toolName));
    EXPECT_STREQ(toolName, "Folder Tool");
    EXPECT_TRUE(ToolMenuHasTools(true));
    ToolMenuFreeFolderDocs();
}

TEST_F(ToolFolderTest, FindsDocumentsOfAnyCaseAndLinksToDocuments)
{
    const fs::path folder = root / "program" / "Tool Folder";
    fs::create_directories(folder / "Sub.vrk");  // a folder is not a document
    Touch(folder / "Squares.vrk");
    Touch(folder / "TRIANGLES.VRK");
    Touch(folder / "Mixed.Vrk");
    Touch(folder / ".vrk");  // the name is the ending alone
    Touch(folder / "notes.txt");
    Touch(folder / "old.vrk.lnk");  // a Windows shortcut's name means nothing here
    Touch(root / "elsewhere" / "Circles.vrk");
    fs::create_symlink(root / "elsewhere" / "Circles.vrk", folder / "Round.vrk");
    fs::create_symlink(root / "elsewhere" / "gone.vrk", folder / "Dangling.vrk");

    const int passes = RunScan();
    EXPECT_GE(passes, 11) << "one directory entry per pass";
    const std::map<std::string, std::string> expected = {
        {"Squares.vrk", (folder / "Squares.vrk").string()},
        {"TRIANGLES.VRK", (folder / "TRIANGLES.VRK").string()},
        {"Mixed.Vrk", (folder / "Mixed.Vrk").string()},
        {".vrk", (folder / ".vrk").string()},
        {"Round.vrk", fs::canonical(root / "elsewhere" / "Circles.vrk").string()},
    };
    EXPECT_EQ(gFound, expected);
}

TEST_F(ToolFolderTest, TheDataFolderServesWhenNoneIsBesideTheProgram)
{
    Touch(root / "data" / "Tool Folder" / "Kept.vrk");
    RunScan();
    ASSERT_EQ(gFound.size(), 1u);
    EXPECT_EQ(gFound["Kept.vrk"], (root / "data" / "Tool Folder" / "Kept.vrk").string());

    // Beside the program comes first; the data folder is then not scanned.
    Touch(root / "program" / "Tool Folder" / "Near.vrk");
    gFound.clear();
    RunScan();
    EXPECT_EQ(gFound.size(), 1u);
    EXPECT_TRUE(gFound.contains("Near.vrk"));
}

TEST_F(ToolFolderTest, AFolderThatIsALinkIsFollowed)
{
    Touch(root / "elsewhere" / "Linked.vrk");
    fs::create_symlink(root / "elsewhere", root / "program" / "Tool Folder");
    RunScan();
    EXPECT_EQ(gFound.size(), 1u);
    EXPECT_TRUE(gFound.contains("Linked.vrk"));
}

TEST_F(ToolFolderTest, ANamedFolderAndAMissingOne)
{
    Touch(root / "elsewhere" / "Named.vrk");
    gToolFolderPath = (root / "elsewhere").string();  // from the command line
    RunScan();
    EXPECT_TRUE(gFound.contains("Named.vrk"));

    gFound.clear();
    gToolFolderPath = "No Such Folder";
    EXPECT_LE(RunScan(), 1) << "a missing folder ends the scan at its first step";
    EXPECT_TRUE(gFound.empty());
}

TEST_F(ToolFolderTest, RunToTheEndTheScanHandlesEveryEntryAtOnce)
{
    Touch(root / "program" / "Tool Folder" / "A.vrk");
    Touch(root / "program" / "Tool Folder" / "B.vrk");
    ScheduleToolFolderScan();
    ASSERT_TRUE(ToolFolderScanPending());
    IdleTask* task = gIdleTasks;
    while (task && task->priority != 2)
        task = task->next;
    ASSERT_NE(task, nullptr);
    IdleRunUntilDone(task);
    EXPECT_FALSE(ToolFolderScanPending());
    EXPECT_EQ(gFound.size(), 2u);
}

}  // namespace
