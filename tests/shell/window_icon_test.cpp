// The main window and the document windows show the program's icon, not
// the style's stand-in.
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>

#include "shell_fixture.h"

namespace {

// The icon the windows show, at 32 pixels.
QImage Shown(const QIcon& icon)
{
    // QImage's comparison also looks at the format, so both sides are brought to ARGB32 first.
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(ShellTest, TheWindowsShowTheProgramsIcon)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    QSvgRenderer picture(QString(PLANIMOND_SOURCE "/data/planimond.svg"));
    ASSERT_TRUE(picture.isValid());
    QImage rendered(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without the fill, the parts the picture leaves clear
    // would hold garbage.
    rendered.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read.
        QPainter painter(&rendered);
        picture.render(&painter);
    }
    const QImage expected = rendered.convertToFormat(QImage::Format_ARGB32);
    // The icon belongs to the subwindow around the view, hence the step to the parent.
    auto* window = qobject_cast<QMdiSubWindow*>(frame->ActiveChild()->parentWidget());
    ASSERT_NE(window, nullptr);
    // Comparing against the style's own icon makes a fallback fail explicitly.
    const QImage qtLogo = Shown(window->style()->standardIcon(QStyle::SP_TitleBarMenuButton));
    for (const QWidget* shown : {static_cast<const QWidget*>(frame), static_cast<const QWidget*>(window)}) {
        const QImage icon = Shown(shown->windowIcon());
        EXPECT_EQ(icon, expected) << shown->metaObject()->className();
        EXPECT_NE(icon, qtLogo) << shown->metaObject()->className();
    }
    window->grab(QRect(0, 0, window->width(), 40)).save("screens/shell_document_window_icon.png");
}

}  // namespace
