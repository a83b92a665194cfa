// What cmake --install put under a prefix, as the desktop finds it: the
// document types by name and by content through the MIME database built
// there, the icons the types and the desktop entry name in every size of the
// theme, and one version in the program and its entry. The install script
// runs it with the prefix's data folder as the only MIME source.
//   installed_files_test PREFIX SCREENS_FOLDER VERSION
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <map>
#include <numeric>

namespace {

QString gPrefix;
QString gScreens;
QString gVersion;

constexpr std::array kSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// The keys of the desktop entry's main group.
std::map<QString, QString> DesktopEntry()
{
    std::map<QString, QString> keys;
    QFile file(gPrefix + "/share/applications/planimond.desktop");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && !line.startsWith('#'))
            keys.emplace(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString InstalledExample()
{
    return gPrefix + "/share/planimond/examples/triangle-medians.vrk";
}

// The example's bytes with the header's format level set to 1: the
// container as the handheld form writes it.
QByteArray HandheldForm()
{
    QByteArray bytes = ReadAll(InstalledExample());
    if (bytes.size() > 13) {
        bytes[12] = 1;
        bytes[13] = 0;
    }
    return bytes;
}

TEST(InstalledFiles, TheDocumentTypesAreKnownByNameAndByContent)
{
    const QByteArray document = ReadAll(InstalledExample());
    ASSERT_TRUE(document.startsWith("VRK4")) << InstalledExample().toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QMimeDatabase mime;
    const struct {
        const char* name;
        QByteArray content;
        QMimeDatabase::MatchMode mode;
        const char* type;
    } cases[] = {
        {"drawing.vrk", {}, QMimeDatabase::MatchExtension, "application/x-planimond"},
        {"DRAWING.VRK", {}, QMimeDatabase::MatchExtension, "application/x-planimond"},
        {"older.vk4", {}, QMimeDatabase::MatchExtension, "application/x-planimond-vk4"},
        {"drawing", document, QMimeDatabase::MatchContent, "application/x-planimond"},
        {"older", HandheldForm(), QMimeDatabase::MatchContent, "application/x-planimond-vk4"},
        {"earlier", QByteArray("VRKk") + QByteArray(322, '\0'), QMimeDatabase::MatchContent,
         "application/x-planimond"},
        {"drawing.vrk", document, QMimeDatabase::MatchDefault, "application/x-planimond"},
    };
    for (const auto& c : cases) {
        const QString path = folder.filePath(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        EXPECT_EQ(mime.mimeTypeForFile(path, c.mode).name().toStdString(), c.type) << c.name;
        QFile::remove(path);
    }
    const QMimeType older = mime.mimeTypeForName("application/x-planimond-vk4");
    ASSERT_TRUE(older.isValid());
    EXPECT_TRUE(older.inherits("application/x-planimond"));
    EXPECT_EQ(older.comment().toStdString(), "Tavenor Planimond Document");
    EXPECT_EQ(mime.mimeTypeForName("application/x-planimond").comment().toStdString(), "Planimond Document");
    // Every type the desktop entry opens is one the package defines.
    for (const QString& type : DesktopEntry()["MimeType"].split(';', Qt::SkipEmptyParts))
        EXPECT_TRUE(mime.mimeTypeForName(type).isValid()) << type.toStdString();
}

// Each named icon in every size, square, not blank; a sheet of them all for a
// person to look at.
TEST(InstalledFiles, TheIconsComeInEveryThemeSize)
{
    const QMimeDatabase mime;
    const QString appIcon = DesktopEntry()["Icon"];
    ASSERT_FALSE(appIcon.isEmpty());
    const struct {
        QString context;
        QString name;
    } icons[] = {
        {"apps", appIcon},
        {"mimetypes", mime.mimeTypeForName("application/x-planimond").iconName()},
        {"mimetypes", mime.mimeTypeForName("application/x-planimond-vk4").iconName()},
    };
    const QString theme = gPrefix + "/share/icons/hicolor";
    const int height = std::accumulate(kSizes.begin(), kSizes.end(), 8 * static_cast<int>(kSizes.size() + 1));
    QImage sheet(16 + 272 * static_cast<int>(std::size(icons)), height, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = 16;
    for (const auto& icon : icons) {
        EXPECT_TRUE(QFile::exists(QString("%1/scalable/%2/%3.svg").arg(theme, icon.context, icon.name)))
            << icon.name.toStdString();
        int y = 8;
        for (const int size : kSizes) {
            const QString path = QString("%1/%2x%2/%3/%4.png").arg(theme).arg(size).arg(icon.context, icon.name);
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << path.toStdString();
            EXPECT_EQ(image.size(), QSize(size, size)) << path.toStdString();
            int opaque = 0;
            for (int row = 0; row < image.height(); ++row)
                for (int column = 0; column < image.width(); ++column)
                    opaque += qAlpha(image.pixel(column, row)) > 200;
            EXPECT_GT(opaque, size * size / 3) << path.toStdString();
            painter.drawImage(x, y, image);
            y += size + 8;
        }
        x += 272;
    }
    painter.end();
    QDir().mkpath(gScreens);
    sheet.save(gScreens + "/installed_icons.png");
}

TEST(InstalledFiles, TheProgramAndItsEntryGiveOneVersion)
{
    EXPECT_EQ(DesktopEntry()["X-Planimond-Version"].toStdString(), gVersion.toStdString());
    EXPECT_EQ(DesktopEntry()["Exec"].section(' ', 0, 0).toStdString(), "planimond");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(gPrefix + "/bin/planimond", {"--version"});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput().trimmed().toStdString(), "Planimond " + gVersion.toStdString());
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: installed_files_test PREFIX SCREENS_FOLDER VERSION\n");
        return 2;
    }
    gPrefix = QString::fromLocal8Bit(argv[1]);
    gScreens = QString::fromLocal8Bit(argv[2]);
    gVersion = QString::fromLocal8Bit(argv[3]);
    return RUN_ALL_TESTS();
}
