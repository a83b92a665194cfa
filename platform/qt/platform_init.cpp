// Start-up and shut-down of the platform layer, and the preferences path.
#include "platform/qt/platform_init.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>

#include "core/base/text.h"
#include "core/files/preferences.h"
#include "platform/qt/font_table.h"
#include "platform/qt/menu_lists.h"

namespace {

// Holds the screen resolution and the preferences path for the process, and sets up what depends
// on the user's environment. PlatformInit fills in the decimal separator, the resolution and a
// default path, then creates the menu lists; PlatformTerm frees fonts and lists. A path set before
// PlatformInit is kept.
int32_t gScreenDpi = 96;
std::string gPreferencesPath;

// How the user's locale formats 1.2; the process's own locale is left alone.
std::string FormatInUserLocale()
{
    char text[32] = "1.2";
    locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    // With no usable user locale the preset "1.2" is returned, which makes the separator '.'.
    if (!user)
        return text;
    const locale_t previous = uselocale(user);
    std::snprintf(text, sizeof text, "%f", 1.2);
    // The previous locale must be back in force before the new one is freed, as a locale in use
    // may not be freed.
    uselocale(previous);
    freelocale(user);
    return text;
}

std::string DefaultPreferencesPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Planimond Preferences.dat")).toLocal8Bit().toStdString();
}

}  // namespace

char DecimalSeparatorOf(const char* formatted)
{
    if (formatted[0] != '1' || formatted[1] == '\0')
        return '.';
    // A comma locale formats "1,200000", which gives ','.
    return formatted[1];
}

int32_t PlatformScreenDpi()
{
    return gScreenDpi;
}

void PlatformSetScreenDpi(int32_t dpi)
{
    if (dpi > 0)
        gScreenDpi = dpi;
}

bool PlatformInit()
{
    gDecimalSeparator = DecimalSeparatorOf(FormatInUserLocale().c_str());
    // Without a GUI application or a screen the resolution keeps its current value.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen())
        PlatformSetScreenDpi(static_cast<int32_t>(QGuiApplication::primaryScreen()->logicalDotsPerInchX()));
    if (gPreferencesPath.empty())
        gPreferencesPath = DefaultPreferencesPath();
    return MenuListsInit();
}

void PlatformTerm()
{
    UiFontsFree();
    MenuListsFree();
    FontTableTerm();
}

void StoreScreenResolution(Preferences* prefs)
{
    prefs->screenResolution = PlatformScreenDpi();
}

void PlatformSetPreferencesPath(const char* path)
{
    // Null clears the path, so a later PlatformInit chooses the default again.
    gPreferencesPath = path ? path : "";
}

int32_t PlatformGetPreferencesPath(std::span<char> buffer)
{
    if (buffer.empty())
        return 1;
    // One byte is kept for the terminator: a 10-byte buffer gets at most 9 characters. The empty
    // check above keeps size() - 1 from wrapping.
    const size_t n = std::min({gPreferencesPath.size(), buffer.size() - 1, size_t{260}});
    gPreferencesPath.copy(buffer.data(), n);
    buffer[n] = '\0';
    return 1;
}
