// Saves a picture of the whole X screen and prints how many of its pixels
// are of a warm colour (red well above blue), for the smoke test: the window
// and the desktop are drawn in greys and blues, the test document's objects
// in brown.
//   smoke_screen_grab OUT.png
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 3;
    const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[1])))
        return 4;
    long long warm = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            warm += qRed(line[x]) > qBlue(line[x]) + 30;
    }
    std::printf("%lld\n", warm);
    return 0;
}
