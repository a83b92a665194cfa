/*
 * Draws a formatted text node over an ordinary push button. SetValue swaps the owned node and
 * requests a repaint; paintEvent then lets QPushButton draw itself, lays the node out in an
 * off-screen Dc at rising levels, and copies the image inside the button's edge. The button owns
 * its node until SetValue replaces it or the destructor runs.
 */
#include "shell/value_button.h"

#include <QPainter>

#include <string>

#include "core/text/font_lookup.h"
#include "core/text/layout.h"
#include "core/text/text_platform.h"
#include "platform/dc.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"

namespace {

constexpr int kInset = 2;
constexpr int kMaxLayouts = 5;

ColorRef ToColorRef(QColor c)
{
    // Red goes in the low byte: red 0x12, green 0x34, blue 0x56 give 0x563412.
    return static_cast<ColorRef>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

}  // namespace

CValueButton::CValueButton(QWidget* parent) : QPushButton(parent) {}

CValueButton::~CValueButton()
{
    LayNodeFree(m_node);
}

bool CValueButton::SetValue(LayoutNode* node)
{
    // Setting the node already held must not free it, since it stays in use.
    if (m_node != node)
        LayNodeFree(m_node);
    m_node = node;
    update();
    return m_node != nullptr;
}

void CValueButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    const QRect face = rect().adjusted(kInset, kInset, -kInset, -kInset);
    if (!m_node || face.isEmpty())
        return;
    Dc* dc = QtDcCreate(face.width(), face.height());
    if (!dc)
        return;
    const ColorRef background = ToColorRef(palette().color(QPalette::Button));
    DcFillRect(dc, {0, 0, face.width(), face.height()}, DcSolidBrush(background));
    DcSetBkMode(dc, kBkTransparent);
    DcSetTextColor(dc, ToColorRef(palette().color(isEnabled() ? QPalette::ButtonText : QPalette::PlaceholderText)));
    GraphicsPort port{};
    port.dc = dc;
    LayDrawContext ctx{.port = &port, .style = {}, .x = 0, .y = 0};
    const std::string family = font().family().toStdString();
    const int32_t number = FindFontByName(family.c_str());
    ctx.style.font = static_cast<int16_t>(number > 0 ? number : 1);
    ctx.style.size = static_cast<int16_t>(fontMetrics().height());
    ctx.style.level = 0;
    for (int layouts = 1;; ++layouts) {
        LayMarkSubtreeDirty(m_node);
        LayNodeLayout(m_node, &ctx);
        const bool fits = m_node->width < face.width() && m_node->ascent + m_node->descent < face.height();
        // Leaving before the increment keeps the level at 4 or below.
        if (fits || layouts == kMaxLayouts)
            break;
        ++ctx.style.level;
    }
    m_lastLevel = ctx.style.level;
    // Centred, overflowing evenly when it still does not fit.
    ctx.x = static_cast<int16_t>((face.width() - m_node->width) / 2);
    // y is the baseline: in a face 22 high, ascent 10 and descent 4 give (22 - 14) / 2 + 10 = 14.
    ctx.y = static_cast<int16_t>((face.height() - (m_node->ascent + m_node->descent)) / 2 + m_node->ascent);
    LayNodeDraw(m_node, &ctx);
    QPainter painter(this);
    painter.drawImage(face.topLeft(), *QtDcImage(dc));
    QtDcFree(dc);
}
