// A sketch view on a screen of pixel ratio 2: its buffers have twice the
// pixels and what it paints shows the segment on twice its pixels. The
// screen's ratio is fixed when the application starts, so the test runs itself
// again in a program started with QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "platform/qt/qt_dc.h"
#include "shell_fixture.h"

namespace {

constexpr const char* kTestName = "ViewRatio.OnARatioTwoScreenTheViewPaintsTwiceThePixels";

// The segment's colour within 12 image pixels of x on row y (its dashes
// leave gaps).
bool SegmentNear(const QImage& image, int x, int y)
{
    for (int dx = -12; dx <= 12; ++dx)
        if ((image.pixel(x + dx, y) & 0xFFFFFFu) == kSegment)
            return true;
    return false;
}

using ViewRatio = ShellTest;

TEST_F(ViewRatio, OnARatioTwoScreenTheViewPaintsTwiceThePixels)
{
    if (qApp->devicePixelRatio() != 2) {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_SCALE_FACTOR", "2");
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + kTestName});
        ASSERT_TRUE(run.waitForFinished(120000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << "the test at ratio 2 failed";
        return;
    }
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CVRKView* view = View(doc);
    view->window()->show();
    const QImage painted = view->grab().toImage();
    ASSERT_EQ(painted.devicePixelRatio(), 2.0);
    ASSERT_EQ(painted.size(), view->size() * 2);
    ASSERT_NE(view->m_port.backDc, nullptr);
    EXPECT_EQ(QtDcRatio(view->m_port.backDc), 2.0);
    EXPECT_EQ(QtDcImage(view->m_port.backDc)->size(), view->size() * 2);
    // The segment of the document runs from (40, 50) to (160, 50).
    for (const int x : {60, 100, 140})
    {
        EXPECT_TRUE(SegmentNear(painted, 2 * x, 100)) << x;
        // A thin line is one view pixel, two image pixels, wide.
        EXPECT_TRUE(SegmentNear(painted, 2 * x, 99) || SegmentNear(painted, 2 * x, 101)) << x;
    }
    EXPECT_FALSE(SegmentNear(painted, 200, 90));
    EXPECT_FALSE(SegmentNear(painted, 100, 50)) << "where the plain view would have it";
    QDir().mkpath("screens");
    painted.save("screens/view_ratio_two.png");
}

}  // namespace
