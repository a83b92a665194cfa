// Copying a selection in one document and pasting the private type into
// another builds the same objects there.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>

#include <vector>

#include "core/interaction/clipboard_commands.h"
#include "core/model/selection.h"
#include "platform/qt/clipboard.h"
#include "shell_fixture.h"

namespace {

std::vector<int32_t> Kinds(CVellumoxDoc* doc)
{
    std::vector<int32_t> kinds;
    for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
        kinds.push_back(o->kind);
    return kinds;
}

TEST_F(ShellTest, ASelectionCopiedInOneDocumentPastesIntoAnother)
{
    CVellumoxDoc* from = Open(path);
    ASSERT_NE(from, nullptr);
    {
        SketchScope scope(from->CurrentPage());
        SelClear();
        for (int i = 0; i < 3; ++i)
            SelAdd(Object(from, i));
        CopyCommand();
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kMimeSketch) || data->hasFormat(kMimeScript)) << data->formats().join(',').toStdString();
    CVellumoxDoc* to = frame->OnFileNew();
    ASSERT_NE(to, nullptr);
    ASSERT_TRUE(Kinds(to).empty());
    {
        SketchScope scope(to->CurrentPage());
        PasteCommand();
    }
    EXPECT_EQ(Kinds(to), Kinds(from));
    ASSERT_EQ(Kinds(to).size(), 3u);
    SketchScope scope(to->CurrentPage());
    SketchObject* segment = Object(to, 2);
    EXPECT_EQ(ObjParent(segment, 0), Object(to, 0));
    EXPECT_EQ(ObjParent(segment, 1), Object(to, 1));
}

}  // namespace
