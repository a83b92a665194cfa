// The drawing metrics and the interface fonts. The sample tick number is
// measured once, in the first interface font on the screen; every
// SetupUIMetrics copies its extents into the table.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <cmath>
#include <cstring>

#include "core/files/preferences.h"
#include "core/model/draw.h"
#include "core/model/print_layout.h"
#include "core/model/ui_metrics.h"
#include "platform/qt/platform_init.h"

namespace {

constexpr const char* kSampleText = "-0.123456";

// Zeroed state means nothing is made or measured yet. The flags are independent: saved holds the
// screen fonts only while temporary is set, and the sample extents count only once measured is
// set.
struct FontState {
    DcFont fonts[2];
    DcFont saved[2];
    bool made;
    bool temporary;
    bool measured;
    int32_t sampleWidth;
    int32_t sampleHeight;
};

FontState gFonts = {};

// How each integer entry follows a print: by the scale, by the resolution ratio,
// or (entries 8 and 22) by their own rules; doubles are handled apart.
enum RescaleKind : uint8_t { kByScale, kByResolution, kResolutionAtLeast1, kThickLine, kDouble };

// The order must follow the int32_t layout of UIMetrics. Entries 14 to 21 are the two halves of
// each of four doubles.
constexpr RescaleKind kRescaleKinds[43] = {
    kByScale,      kByScale,      kByScale,      kByScale,      kByResolution, kByResolution, kByResolution,
    kByResolution, kThickLine,    kByResolution, kByScale,      kByScale,      kByResolution, kByResolution,
    kDouble,       kDouble,       kDouble,       kDouble,       kDouble,       kDouble,       kDouble,
    kDouble,       kResolutionAtLeast1, kByResolution, kByResolution, kByResolution, kByScale, kByScale,
    kByScale,      kByScale,      kByScale,      kByScale,      kByScale,      kByScale,      kByScale,
    kByScale,      kByScale,      kByScale,      kByScale,      kByScale,      kByScale,      kByScale,
    kByScale,
};
// Keeps the 43-word copies in MetricsRescale inside the table; it does not check the order of the
// fields.
static_assert(sizeof(UIMetrics) >= sizeof(int32_t) * 43);

// Rounds halves upward (2.5 gives 3, -2.5 gives -2), then keeps the low 16 bits as a signed value,
// so 40000 comes back as -25536.
int32_t Scaled16(double v)
{
    return static_cast<int16_t>(static_cast<int32_t>(std::floor(v + 0.5)));
}

int32_t RescaleEntry(int32_t v, RescaleKind kind, double scale, double ratio)
{
    switch (kind) {
    case kByScale:
        return Scaled16(v * scale);
    case kByResolution:
        return Scaled16(v * ratio);
    case kResolutionAtLeast1:
        return std::max(1, Scaled16(v * ratio));
    case kThickLine:
        // Half the scaled width plus one: an entry of 2 at ratio 6.25 gives 7.25, hence 7.
        return std::max(2, Scaled16(v * ratio * 0.5 + 1.0));
    case kDouble:
        break;
    }
    return v;
}

void MakeFonts(int32_t dpi, DcFont* fonts)
{
    fonts[0] = UiFontFor(0, dpi);
    fonts[1] = UiFontFor(1, dpi);
}

QFont ToQFont(const DcFont& font)
{
    QFont q(font.faceName[0] ? QString::fromLatin1(font.faceName.data()) : QString());
    q.setStyleHint((font.pitchAndFamily & 0xF0) == 0x30 ? QFont::TypeWriter : QFont::SansSerif);
    if (!font.faceName[0])
        q.setFamily(QStringLiteral("DejaVu Sans"));
    // Heights are negative here, so the sign is dropped; Qt needs a pixel size above zero.
    q.setPixelSize(std::max(1, std::abs(font.height)));
    q.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    q.setItalic(font.italic != 0);
    q.setUnderline(font.underline != 0);
    return q;
}

}  // namespace

DcFont UiFontFor(int32_t which, int32_t dpi)
{
    DcFont font = DcDefaultState().font;
    // Integer division truncates toward zero: 96 dpi gives -10 and -8, 600 dpi gives -62 and -50.
    font.height = which == 0 ? (10 * dpi) / -96 : dpi / -12;
    font.weight = 400;
    font.charSet = 0;
    font.pitchAndFamily = 34;
    return font;
}

// The reference points into the shared state, so its contents change when temporary fonts are set,
// restored or freed.
const DcFont& UiFont(int32_t which)
{
    if (!gFonts.made) {
        MakeFonts(PlatformScreenDpi(), gFonts.fonts);
        gFonts.made = true;
    }
    return gFonts.fonts[which == 0 ? 0 : 1];
}

bool UseTemporaryFonts(int32_t dpi)
{
    if (gFonts.temporary)
        return false;
    // Makes the screen fonts first. Otherwise empty fonts would be saved, and the next UiFont
    // would overwrite the temporary ones.
    UiFont(0);
    gFonts.saved[0] = gFonts.fonts[0];
    gFonts.saved[1] = gFonts.fonts[1];
    MakeFonts(dpi, gFonts.fonts);
    gFonts.temporary = true;
    return true;
}

void RestoreFonts()
{
    if (!gFonts.temporary)
        return;
    gFonts.fonts[0] = gFonts.saved[0];
    gFonts.fonts[1] = gFonts.saved[1];
    gFonts.temporary = false;
}

// Without a GUI application there are no font metrics; the outputs are then left untouched.
bool PlatformMeasureText(const DcFont& font, const char* text, int32_t* width, int32_t* height)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QFontMetrics metrics(ToQFont(font));
    *width = metrics.horizontalAdvance(QString::fromLatin1(text));
    *height = metrics.height();
    return true;
}

void UiFontsFree()
{
    // Also forgets the measurement and any temporary fonts, so a later RestoreFonts does nothing.
    gFonts = {};
}

bool SetupUIMetrics()
{
    if (!gFonts.measured) {
        // A failed measurement leaves the table as it was and is tried again on the next call.
        gFonts.measured = PlatformMeasureText(UiFont(0), kSampleText, &gFonts.sampleWidth, &gFonts.sampleHeight);
        if (!gFonts.measured)
            return false;
    }
    // Starting from the screen values keeps successive rescales from compounding.
    gUIMetrics = kScreenUIMetrics;
    gUIMetrics.tickNumberHeight = gFonts.sampleHeight;
    gUIMetrics.tickNumberWidth = gFonts.sampleWidth;
    // A resolution of 600 gives 18.75, hence 19.
    if (gPrintMode)
        gUIMetrics.pointHalfSize = std::max(1, static_cast<int32_t>(std::floor(gPreferences.screenResolution / 32.0 + 0.5)));
    return true;
}

void MetricsRescale(int32_t resolution, double scale)
{
    SetupUIMetrics();
    const double ratio = static_cast<double>(resolution) / PlatformScreenDpi();
    int32_t words[43];
    // The doubles travel through the words unchanged and are scaled afterwards as doubles.
    std::memcpy(words, &gUIMetrics, sizeof words);
    for (size_t i = 0; i < 43; ++i)
        words[i] = RescaleEntry(words[i], kRescaleKinds[i], scale, ratio);
    std::memcpy(&gUIMetrics, words, sizeof words);
    gUIMetrics.minTickSpacing *= scale;
    gUIMetrics.minGridStep *= scale;
    // An area takes the scale twice: at 0.5 it falls to a quarter.
    gUIMetrics.polarCellArea *= scale * scale;
    gUIMetrics.minPolarStep *= scale;
}
