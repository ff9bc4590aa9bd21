// Text records drawn on the canvas: the font made from the selected
// logical font, placed by the text alignment and escapement.
#include "formats/metafile_state.h"

#include "formats/metafile_player.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace metafile {

namespace {

// Text in fonts above this many pixels is filled as outlines rather than
// drawn: the paint engine keeps every colour glyph (an emoji, say) it draws
// as an image, whatever its size, and one such character in a font as tall
// as the picture would take a gigabyte.
constexpr int LargestDrawnGlyphPixels = 256;

} // namespace

void Canvas::TextOut(QPointF reference, const QString& text, std::span<const double> dx,
                     uint32_t options, std::optional<QRectF> rect) {
    const QTransform t = LogicalToOutput();
    if (!SaneTransform(t))
        return;
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (rect && (options & ETO_OPAQUE) && SaneRect(t.mapRect(*rect))) {
        painter_.setTransform(t);
        painter_.fillPath(RectPath(*rect), dc.backgroundColor);
    }
    if (text.isEmpty() || (options & ETO_GLYPH_INDEX))
        return;
    const bool updatePosition = dc.textAlign & TA_UPDATECP;
    const QPointF origin = updatePosition ? dc.position : reference;

    // The baseline's direction in logical units: escapement counts
    // counterclockwise as seen on the page, whichever way the y axis runs.
    const bool flipped = t.determinant() < 0;
    const double angle = dc.font.escapement / 10.0 * std::numbers::pi / 180;
    const QPointF direction(std::cos(angle), flipped ? std::sin(angle) : -std::sin(angle));
    const QPointF outputDirection = t.map(direction) - t.map(QPointF(0, 0));
    const double alongScale = std::hypot(outputDirection.x(), outputDirection.y());
    if (!(alongScale > 0))
        return;
    const double acrossScale = std::abs(t.determinant()) / alongScale;

    QFont font(dc.font.face.isEmpty() ? QStringLiteral("Sans Serif") : dc.font.face);
    double pixelHeight = dc.font.height == 0 ? 12 : std::abs(dc.font.height) * acrossScale;
    if (!(pixelHeight >= 1) || pixelHeight > 4.0 * MetafileMaxSide)
        return;
    font.setPixelSize(static_cast<int>(std::lround(pixelHeight)));
    if (dc.font.height > 0) {
        // A positive height is the cell (ascent and descent), not the em.
        const double cell = QFontMetricsF(font).height();
        if (cell > 0) {
            pixelHeight = pixelHeight * pixelHeight / cell;
            if (!(pixelHeight >= 1))
                return;
            font.setPixelSize(static_cast<int>(std::lround(pixelHeight)));
        }
    }
    font.setWeight(static_cast<QFont::Weight>(
        std::clamp(dc.font.weight == 0 ? 400 : dc.font.weight, 1, 1000)));
    font.setItalic(dc.font.italic);
    font.setUnderline(dc.font.underline);
    font.setStrikeOut(dc.font.strikeOut);
    const QFontMetricsF metrics(font);

    double width = 0;
    const bool spaced = !dx.empty();
    if (spaced) {
        for (double advance : dx)
            width += advance * alongScale;
    } else {
        width = metrics.horizontalAdvance(text);
    }
    double x = 0;
    switch (dc.textAlign & TA_CENTER) {
    case TA_RIGHT:
        x = -width;
        break;
    case TA_CENTER:
        x = -width / 2;
        break;
    default:
        break;
    }
    double y = metrics.ascent(); // TA_TOP
    if ((dc.textAlign & TA_BASELINE) == TA_BASELINE)
        y = 0;
    else if (dc.textAlign & TA_BOTTOM)
        y = -metrics.descent();

    const QPointF at = t.map(origin);
    QTransform placement;
    placement.translate(at.x(), at.y());
    placement.rotateRadians(std::atan2(outputDirection.y(), outputDirection.x()));
    if (!SaneRect(placement.mapRect(QRectF(x, y - metrics.ascent(), width, metrics.height()))))
        return;

    painter_.save();
    if (rect && (options & ETO_CLIPPED)) {
        painter_.setTransform(QTransform());
        painter_.setClipPath(t.map(RectPath(*rect)), Qt::IntersectClip);
    }
    painter_.setTransform(placement);
    if (dc.opaqueBackground)
        painter_.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()),
                          dc.backgroundColor);
    painter_.setFont(font);
    painter_.setPen(dc.textColor);
    const bool outlined = font.pixelSize() > LargestDrawnGlyphPixels;
    const auto draw = [&](QPointF baseline, const QString& part) {
        if (!outlined) {
            painter_.drawText(baseline, part);
            return;
        }
        QPainterPath outline;
        outline.addText(baseline, font, part);
        painter_.fillPath(outline, dc.textColor);
    };
    if (spaced) {
        double pen = x;
        for (qsizetype i = 0; i < text.size(); ++i) {
            draw(QPointF(pen, y), QString(text[i]));
            if (static_cast<size_t>(i) < dx.size())
                pen += dx[static_cast<size_t>(i)] * alongScale;
        }
    } else {
        draw(QPointF(x, y), text);
    }
    painter_.restore();

    if (updatePosition) {
        const double logicalWidth = width / alongScale;
        if ((dc.textAlign & TA_CENTER) == TA_RIGHT)
            dc.position = origin - direction * logicalWidth;
        else if ((dc.textAlign & TA_CENTER) == 0)
            dc.position = origin + direction * logicalWidth;
    }
}

} // namespace metafile
