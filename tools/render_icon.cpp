// Renders an SVG icon into PNGs of the icon theme's sizes:
//   render_icon ICON.svg THEME_FOLDER CONTEXT NAME SIZE...
// writes THEME_FOLDER/SIZExSIZE/CONTEXT/NAME.png for each size.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

// Loads the SVG once and draws it anew at each requested size, in command line order. The first
// bad size or failed save ends the run, and PNGs written before it stay.
int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: render_icon ICON.svg THEME_FOLDER CONTEXT NAME SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: %s is no SVG picture\n", argv[1]);
        return 1;
    }
    const QString theme = QString::fromLocal8Bit(argv[2]);
    const QString context = QString::fromLocal8Bit(argv[3]);
    const QString name = QString::fromLocal8Bit(argv[4]);
    for (int i = 5; i < argc; ++i) {
        // toInt gives 0 for text that is no number, so the range test rejects "abc" as well as 0
        // or 2000.
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "render_icon: %s is no icon size\n", argv[i]);
            return 2;
        }
        const QString folder = QString("%1/%2x%2/%3").arg(theme).arg(size).arg(context);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the icon draws
        // nothing.
        image.fill(Qt::transparent);
        {
            // The inner block destroys the painter, which ends painting before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        const QString file = folder + "/" + name + ".png";
        if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "render_icon: %s not written\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
