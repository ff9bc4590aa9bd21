// Info boxes: their font, their size and their drawing.
#include "measure/object_drawing.h"

#include "measure/object_painter.h"
#include "model/settings.h"
#include "utilkit/utilkit.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int MaxFontPixels = 2000;
// Room a text box leaves around its text on screen: 7 left of it, 3 above,
// the close box and 7 more right of it, 3 below.
constexpr int ScreenWidthMargin = 14;
constexpr int ScreenHeightMargin = 6;
// Printed boxes have no close box: 7 left, 2 right, 3 above, 2 below.
constexpr int PrintWidthMargin = 9;
constexpr int PrintHeightMargin = 5;
constexpr int TextLeft = 7;
constexpr int TextTop = 3;

bool FontsAvailable() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Line breaks as the texts carry them ("\r\n" or "\n") become the "\n" Qt's
// text layout breaks lines at.
QString DisplayedText(const QString& text) {
    QString displayed = text;
    displayed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    displayed.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return displayed;
}

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;

QSize TextExtent(const QString& text, const QFont& font) {
    const QRect bounds = QFontMetrics(font).boundingRect(QRect(), TextFlags, DisplayedText(text));
    return bounds.size();
}

// Info boxes sit right of (and for the angle-like types above) the anchor so
// they do not cover the point they describe.
QPoint AnchorShift(ToolType type) {
    switch (type) {
    case tool::Angle:
    case tool::Perpendicular:
    case tool::Ellipse:
        return QPoint(2, -2);
    case tool::Unit:
    case tool::Length:
    case tool::Middle:
    case tool::Area:
        return QPoint(2, 0);
    default:
        return QPoint(0, 0);
    }
}

} // namespace

QFont InfoFont() {
    return InfoFontForHeight(-11);
}

QFont InfoFontForHeight(int logicalHeight) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    const int64_t height = logicalHeight;
    if (height == 0)
        return InfoFont();
    if (height < 0) {
        font.setPixelSize(static_cast<int>(std::min<int64_t>(-height, MaxFontPixels)));
        return font;
    }
    // A cell height: scale a reference size by the cell height it gives.
    int pixels = static_cast<int>(std::min<int64_t>(height, MaxFontPixels));
    if (FontsAvailable()) {
        constexpr int reference = 100;
        font.setPixelSize(reference);
        const int referenceCell = std::max(1, QFontMetrics(font).height());
        pixels =
            static_cast<int>(std::min<int64_t>(height * reference / referenceCell, MaxFontPixels));
    }
    font.setPixelSize(std::max(1, pixels));
    return font;
}

QColor InfoBoxBackground() {
    return QColor(255, 255, 225);
}

DrawResources ScreenDrawResources() {
    DrawResources resources;
    resources.infoFont = InfoFont();
    resources.closeBoxSize = 8;
    resources.showCircleQuadrants = TheSettings().showCircleQuadrants;
    resources.showAreaCentroid = TheSettings().showAreaCentroid;
    return resources;
}

DrawResources ExportDrawResources(int enlargeTextPercent) {
    const int64_t percent = enlargeTextPercent < 1 ? 100 : enlargeTextPercent;
    DrawResources resources = ScreenDrawResources();
    resources.infoFont =
        InfoFontForHeight(static_cast<int>(std::min<int64_t>(percent * 12 / 100, MaxFontPixels)));
    resources.lineWidthFactor = static_cast<int>((percent - 100) / 200 + 1);
    return resources;
}

QRect InfoBoxSize(const QString& text, const QFont& font, int closeBoxSize) {
    const QSize extent = TextExtent(text, font);
    return QRect(QPoint(0, 0), QPoint(extent.width() + closeBoxSize + ScreenWidthMargin,
                                      extent.height() + ScreenHeightMargin));
}

void InfoBoxSize(MeasureObject& object) {
    if (!FontsAvailable())
        return;
    const DrawResources resources = ScreenDrawResources();
    object.infoTextSize =
        InfoBoxSize(object.infoBoxText, resources.infoFont, resources.closeBoxSize);
}

QRect DrawInfoBox(QPainter& painter, const MeasureObject& object, DrawMode mode, QPointF offset,
                  const ViewMapping& mapping, const DrawResources& resources) {
    if (object.infoBoxText.isEmpty())
        return QRect();
    ObjectPainter p(painter, mode, offset, mapping, resources, object.color);
    const QPoint shift = AnchorShift(object.toolType);
    const QPoint anchor = p.client(QPointF(object.infoAnchorX, object.infoAnchorY)) +
                          QPoint(p.size(shift.x()), p.size(shift.y()));

    // A stored size may come from a damaged file: it is clamped like a
    // client coordinate.
    int64_t width = object.infoTextSize.right(), height = object.infoTextSize.bottom();
    if (p.printing()) {
        const QSize extent = TextExtent(object.infoBoxText, resources.infoFont);
        width = extent.width() + p.size(PrintWidthMargin);
        height = extent.height() + p.size(PrintHeightMargin);
    }
    const QRect box(anchor, QPoint(ClampClient(anchor.x() + std::max<int64_t>(width, 0)),
                                   ClampClient(anchor.y() + std::max<int64_t>(height, 0))));
    const QColor background = InfoBoxBackground();
    p.box(box, &background);

    if (mode == DrawMode::Screen) {
        const int s = resources.closeBoxSize;
        const QPoint topLeft(box.right() - s, box.top());
        const QPoint bottomRight(box.right() - 1, box.top() + s - 1);
        p.box(QRect(topLeft, QPoint(box.right(), box.top() + s)));
        p.line(topLeft, bottomRight);
        p.line(QPoint(bottomRight.x(), topLeft.y()), QPoint(topLeft.x(), bottomRight.y()));
    }
    if (mode != DrawMode::Erase) {
        painter.setPen(Qt::black);
        painter.setFont(resources.infoFont);
        const QPoint textAt(box.left() + p.size(TextLeft), box.top() + p.size(TextTop));
        painter.drawText(QRect(textAt, QSize(0, 0)), TextFlags, DisplayedText(object.infoBoxText));
    }
    return mode == DrawMode::Screen ? box : QRect();
}
