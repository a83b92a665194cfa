#include "platform/qt/small_services.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/base/string_lists.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/base/alert.h"
#include "core/interaction/command_host.h"
#include "core/interaction/tool_create.h"
#include "core/interaction/tool_menu.h"
#include "core/geometry/curves.h"
#include "core/model/draw.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/values/calculator.h"
#include "platform/qt/code_page.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/host_services.h"
#include "platform/qt/menus.h"

Dc* gPageDC = nullptr;

namespace {

constexpr uint16_t kRangeSeparator = 29;  // string list 3: "..."

// Decimals of a value as the speed texts show it: fewer for larger values.
int32_t FixedDecimals(double v)
{
    if (v == 0 || v >= 1)
        return 1;
    if (v >= 0.1)
        return 2;
    if (v >= 0.01)
        return 3;
    return 4;
}

// Writes v with its decimals and the user's decimal separator; the end.
char* PutFixed(char* at, char* end, double v)
{
    const auto [last, ec] = std::to_chars(at, end, v, std::chars_format::fixed, FixedDecimals(v));
    if (ec != std::errc())
        return at;
    for (char* p = at; p < last; ++p)
        if (*p == '.')
            *p = gDecimalSeparator;
    return last;
}

// A device coordinate of the page: rounded and kept to +-30000.
int32_t PageCoordinate(double v)
{
    return static_cast<int32_t>(std::clamp(std::floor(v + 0.5), -30000.0, 30000.0));
}

}  // namespace

const char* FormatFixed(const double range[2])
{
    // Room for two of the widest fixed texts of a double and the separator.
    static char text[2 * 330 + 16];
    char* const end = text + sizeof text - 1;
    char* at = text;
    const double low = range[0], high = range[1];
    if (high - low >= 0.0001) {
        at = PutFixed(at, end, low);
        const std::string_view separator = ListString(kListInterfaceWords, kRangeSeparator);
        const size_t n = std::min<size_t>(separator.size(), static_cast<size_t>(end - at));
        at = std::copy_n(separator.data(), n, at);
        at = PutFixed(at, end, high);
    } else if (low != 0) {
        at = PutFixed(at, end, low);
    }
    *at = 0;
    return text;
}

size_t CopyText255(std::span<char> dst, const char* src)
{
    if (dst.empty())
        return 0;
    const size_t n = std::min({std::strlen(src), size_t{255}, dst.size() - 1});
    std::memcpy(dst.data(), src, n);
    dst[n] = 0;
    return n;
}

bool IsShiftDown()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

void UpdateMotionControllerItem(int32_t index)
{
    if (gHostShell.refreshMotionItem)
        gHostShell.refreshMotionItem(index);
}

// The calculator's popups: an item that carries its id (the dialog draws its
// layout), or a separator.
void AppendMenuItem(void* menu, int32_t id, int32_t flags)
{
    auto* popup = static_cast<QMenu*>(menu);
    if (flags == kMenuItemSeparator) {
        popup->addSeparator();
        return;
    }
    QAction* action = popup->addAction(QString());
    action->setData(id);
    action->setCheckable(flags == kMenuItemChecked);
    action->setChecked(flags == kMenuItemChecked);
}

void* CreatePopup(void* parent, const char* title)
{
    auto* menu = static_cast<QMenu*>(parent);
    return menu ? menu->addMenu(CodePageToQString(title ? title : "").replace('&', "&&")) : nullptr;
}

bool NameNewTool(const ToolList* list, char* name, int32_t capacity)
{
    if (!name || capacity <= 0)
        return false;
    char proposal[256];
    ToolDefaultName(list, proposal, sizeof proposal);
    for (;;) {
        CopyText255({name, static_cast<size_t>(capacity)}, proposal);
        if (!HostPromptText("New Tool", "Tool Name:", name, capacity))
            return false;
        if (ToolNameIsUnused(list, name))
            return true;
        ReportAlert(kStatusToolNameInUse, 1);
    }
}

// The items carry their ids only: their texts and states come from the record.
void LabelToolMenu(QMenu* menu, const ToolMenu& record)
{
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            LabelToolMenu(action->menu(), record);
            continue;
        }
        const ToolMenuEntry* entry = action->isSeparator() || !action->data().isValid()
                                         ? nullptr
                                         : ToolMenuFind(&record, action->data().toInt());
        char text[kToolMenuNameMax + 1] = {};
        if (!entry || !ToolMenuItemText(&record, entry->id, text, sizeof text))
            continue;
        action->setText(CodePageToQString(text).replace('&', "&&"));
        action->setEnabled(entry->enabled);
    }
}

int32_t TrackCustomToolMenu(int32_t x, int32_t y, QWidget* window)
{
    QMenu popup(window);
    ToolMenu record{.mode = kToolMenuToolbox, .entries = nullptr, .count = 0, .capacity = 0};
    if (!ToolMenuBuild(&popup, &record, gFrontDocument))
        return 0;
    LabelToolMenu(&popup, record);
    const bool shiftBefore = IsShiftDown();
    const QAction* chosen = popup.exec(QPoint(x, y));
    const int32_t id = chosen ? chosen->data().toInt() : 0;
    // Create New Tool works on the front sketch's selection, in its document.
    SketchScope front(gFrontSketch);
    const bool picked = id && ToolMenuPick(id, &record, shiftBefore || IsShiftDown());
    ToolMenuFree(&record);
    return picked ? id : 0;
}

StatusCode HostForwardFrameCommand(int32_t command)
{
    MenuRunId(static_cast<uint32_t>(command));
    return kStatusOk;
}

void BeginPageDrawing(GraphicsPort* port, const PrintSettings& settings)
{
    gPageDC = port->dc;
    const DcRect page = {0, 0, PageCoordinate(settings.pageWidth * gPrintScale),
                         PageCoordinate(settings.pageHeight * gPrintScale)};
    port->drawBounds = page;
    port->pageRect = page;
    DcRect clip = page;
    if (port->dc->state.clipped) {
        const DcRect old = DcDPtoLPRect(port->dc, port->dc->state.clip);
        clip = {std::max(clip.left, old.left), std::max(clip.top, old.top), std::min(clip.right, old.right),
                std::min(clip.bottom, old.bottom)};
    }
    DcSetClipRect(port->dc, &clip);
    if (gCurrentSketch)
        PortPaintExportBackground(port, gCurrentSketch, false);
}

void EndPageDrawing(int32_t)
{
    gPageDC = nullptr;
}

// Pictures are PNG and SVG here, which have no comment records: the groups
// around each object that a metafile carries have nowhere to go.
void BeginMetafileGroup(GraphicsPort*, SketchObject*, const IntRect&) {}

void EndMetafileGroup(GraphicsPort*, SketchObject*) {}

// A traced point's locus goes to layer 6 and a traced straight's to layer 3,
// below the objects that trace them; other categories stay.
int32_t PlatLocusLayerCategory(int32_t* category, int32_t)
{
    const int32_t old = *category;
    if (old == 10)
        *category = 6;
    else if (old == 6)
        *category = 3;
    return old;
}
