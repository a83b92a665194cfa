// Each document of examples/ opens in the program and its view draws objects;
// a picture of each view is written for a person to look at.
#include <QDir>
#include <QImage>

#include "shell_fixture.h"

namespace {

// The colour new function plots take.
constexpr QRgb kPlotColor = 0x800080;

class ExamplesViewTest : public ShellTest {};

TEST_F(ExamplesViewTest, EachExampleOpensAndDraws)
{
    const QDir examples(QStringLiteral(PLANIMOND_EXAMPLES_SOURCE));
    const QStringList names = examples.entryList({QStringLiteral("*.vrk")}, QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 5);
    QDir().mkpath("screens");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        CVellumoxDoc* doc = TheApp().OpenDocumentFile(examples.filePath(name));
        ASSERT_NE(doc, nullptr);
        CVRKView* view = View(doc);
        view->resize(640, 480);
        const QImage image = view->grab().toImage();
        image.save("screens/example_" + QFileInfo(name).baseName() + ".png");
        int inked = 0;
        int plotted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                inked += Pixel(image, x, y) != 0xFFFFFF;
                plotted += Pixel(image, x, y) == kPlotColor;
            }
        EXPECT_GT(inked, 500);
        // Both curves of the function document are drawn.
        if (name == QStringLiteral("function-derivative.vrk")) {
            EXPECT_GT(plotted, 600);
        }
        for (CChildFrame* child : frame->Children())
            delete child->parentWidget();
    }
}

}  // namespace
