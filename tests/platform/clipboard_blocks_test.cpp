// The text editor's clipboard blocks on QClipboard and the colour chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QMimeData>
#include <QTimer>

#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/model/clipboard_platform.h"
#include "core_fixture.h"
#include "platform/qt/clipboard.h"

namespace {

// Copies the text with its terminator into a MemAlloc block, the form ClipPutSketchBlock is given;
// the tests do not free it after handing it over.
char* Block(const std::string& text)
{
    auto* block = static_cast<char*>(MemAlloc(text.size() + 1, 0));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

std::string Read(int32_t kind, StatusCode* status)
{
    char* block = nullptr;
    int32_t bytes = -1;
    *status = ClipGetBlock(kind, &block, &bytes);
    if (!block)
        return "<none>";
    EXPECT_EQ(block[bytes], 0);
    std::string text(block, static_cast<size_t>(bytes));
    MemFree(block);
    return text;
}

TEST(ClipboardBlocks, TheEditorsBlocksGoOutAndComeBack)
{
    CoreScope core;
    // The byte 0xE9 must reach other programs as the character U+00E9 and come back as the same
    // single byte.
    ASSERT_TRUE(ClipPutSketchBlock(Block("<b>caf\xe9</b>"), 11, Block("caf\xe9"), 5));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), QString::fromUtf8("caf\u00e9"));
    const struct {
        int32_t kind;
        StatusCode status;
        std::string text;
    } cases[] = {
        {kClipBlockSketch, kStatusOk, "<b>caf\xe9</b>"},
        {kClipBlockText, kStatusOk, "caf\xe9"},
        {kClipBlockScript, kStatusInternal, "<none>"},
        {kClipBlockPicture, kStatusInternal, "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        StatusCode status = kStatusOk;
        EXPECT_EQ(Read(c.kind, &status), c.text);
        EXPECT_EQ(status, c.status);
    }
    // The text alone replaces both.
    ASSERT_TRUE(ClipPutSketchBlock(nullptr, 0, Block("plain"), 5));
    StatusCode status = kStatusOk;
    EXPECT_EQ(Read(kClipBlockSketch, &status), "<none>");
    EXPECT_EQ(Read(kClipBlockText, &status), "plain");
    EXPECT_FALSE(ClipPutSketchBlock(nullptr, 0, nullptr, 0));
}

TEST(ClipboardBlocks, TheColourChooserAnswersInTheCoresByteOrder)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        // RunColorPicker does not return until the dialog closes, so the answer is queued first
        // and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->currentColor(), QColor(0x11, 0x22, 0x33));
            dialog->setCurrentColor(QColor(0x80, 0x40, 0x20));
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        // Red is the lowest byte: 0x332211 opens the dialog at red 0x11, green 0x22, blue 0x33,
        // and the accepted 0x80, 0x40, 0x20 comes back as 0x204080. Rejecting leaves the value as
        // it was.
        int32_t color = 0x332211;
        EXPECT_EQ(RunColorPicker(&color), accept);
        EXPECT_EQ(color, accept ? 0x204080 : 0x332211);
    }
}

}  // namespace
