/*
 * Builds the icons for buttons and the program. ThemeIcon looks a name up in the desktop theme,
 * then its "-symbolic" variant, and returns a null icon when neither exists. GlyphIcon paints a 64
 * x 64 line drawing for a tool, view-tool or command id in the given ink, and any unlisted id gets
 * a plain square. ProgramIcon paints the program's mark on the same 64-unit grid at seven pixel
 * sizes.
 */
#include "widgets/theme_icons.h"

#include "measure/tool_interaction.h"
#include "model/tool_type.h"
#include "shell/command_table.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

QIcon ThemeIcon(const char* name) {
    // The name is read as Latin-1, so theme names are expected to be plain ASCII.
    const QString themed = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(themed))
        return QIcon::fromTheme(themed);
    const QString symbolic = themed + QStringLiteral("-symbolic");
    if (QIcon::hasThemeIcon(symbolic))
        return QIcon::fromTheme(symbolic);
    return {};
}

// A small drawing of what a tool makes, in the text colour, for tools the
// icon theme has no picture for.
QIcon GlyphIcon(int id, const QColor& ink) {
    // Every glyph uses a 64-unit grid. box is the centred 40-unit square from 12 to 52, with its
    // side points at (12, 32) and (52, 32).
    const int size = 64;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is kept as a local so that a case can change its style and set it again.
    QPen pen(ink, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const QRectF box(12, 12, 40, 40);
    // Ids from tool, view_tool and command share this one switch, so their values must all differ,
    // or the cases would not compile.
    switch (id) {
    case tool::Unit: // unit line with end ticks
        painter.drawLine(QPointF(10, 44), QPointF(54, 20));
        painter.drawLine(QPointF(6, 36), QPointF(14, 52));
        painter.drawLine(QPointF(50, 12), QPointF(58, 28));
        break;
    case tool::Length:
        painter.drawLine(QPointF(10, 50), QPointF(54, 14));
        break;
    case tool::Middle:
        painter.drawLine(QPointF(10, 50), QPointF(54, 14));
        painter.drawEllipse(QPointF(32, 32), 5, 5);
        break;
    case tool::Angle:
        painter.drawPolyline(QPolygonF({{54, 14}, {12, 50}, {56, 50}}));
        break;
    case tool::Perpendicular:
        painter.drawLine(QPointF(8, 50), QPointF(56, 50));
        painter.drawLine(QPointF(32, 50), QPointF(32, 10));
        break;
    case tool::Path:
        painter.drawPolyline(QPolygonF({{8, 50}, {22, 18}, {40, 40}, {56, 12}}));
        break;
    case tool::Area:
        painter.drawPolygon(QPolygonF({{10, 48}, {18, 12}, {52, 18}, {46, 54}}));
        break;
    case tool::Center:
        // Qt arc angles are in sixteenths of a degree. This arc starts at 30° and sweeps 240°
        // anticlockwise, leaving a 120° gap at the lower right, with a dot at the centre.
        painter.drawArc(box, 30 * 16, 240 * 16);
        painter.drawPoint(QPointF(32, 32));
        break;
    case tool::Circle:
        painter.drawEllipse(box);
        break;
    case tool::Rectangle:
        painter.drawRect(QRectF(10, 16, 44, 32));
        break;
    case tool::Marker1:
        painter.drawLine(QPointF(20, 20), QPointF(44, 44));
        painter.drawLine(QPointF(44, 20), QPointF(20, 44));
        break;
    case tool::Marker2:
        painter.drawLine(QPointF(32, 14), QPointF(32, 50));
        painter.drawLine(QPointF(14, 32), QPointF(50, 32));
        break;
    case tool::Barcode:
        // Draws six bars, at x = 12, 20, 28, 36, 44 and 52.
        for (int x = 12; x <= 52; x += 8)
            painter.drawLine(QPointF(x, 14), QPointF(x, 50));
        break;
    case tool::Ellipse:
        painter.drawEllipse(QRectF(6, 18, 52, 28));
        break;
    case tool::Arc:
        // A sweep from 0° to 180° anticlockwise draws the upper half of the circle.
        painter.drawArc(box, 0, 180 * 16);
        break;
    case tool::StraightenLine: // straighten: a tilted line over a level one
        painter.drawLine(QPointF(8, 40), QPointF(56, 24));
        // Only the level line is dotted. The switch ends right after it, so the changed pen draws
        // nothing else.
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawLine(QPointF(8, 50), QPointF(56, 50));
        break;
    // The braces scope the QPainterPath, since a case label may not jump past its initialisation.
    case view_tool::MagicContour: {
        QPainterPath path;
        path.moveTo(12, 52);
        path.lineTo(40, 24);
        painter.drawPath(path);
        painter.drawLine(QPointF(44, 8), QPointF(44, 16));
        painter.drawLine(QPointF(52, 20), QPointF(60, 20));
        painter.drawLine(QPointF(50, 12), QPointF(56, 6));
        break;
    }
    case tool::CropRectangle:
        // Two L shapes overlap like the corners of a crop frame.
        painter.drawPolyline(QPolygonF({{18, 6}, {18, 46}, {58, 46}}));
        painter.drawPolyline(QPolygonF({{6, 18}, {46, 18}, {46, 58}}));
        break;
    case command::LockModeButton:
        painter.drawRoundedRect(QRectF(14, 30, 36, 26), 4, 4);
        // The body is a rounded rectangle, and the upper half of this arc forms the shackle.
        painter.drawArc(QRectF(20, 10, 24, 32), 0, 180 * 16);
        break;
    case command::RotateLeftButton: // rotate left and right: a turning arrow
    case command::RotateRightButton: {
        // For RotateRightButton, left is true: the 270° arc starts at the right point, and the
        // head there points down, so the arrow turns clockwise. RotateLeftButton mirrors this from
        // the left point, giving an anticlockwise turn.
        const bool left =
            id == command::RotateRightButton; // the arc runs anticlockwise from its tip
        painter.drawArc(box, left ? 0 : 180 * 16, left ? 270 * 16 : -270 * 16);
        const QPointF tip = left ? QPointF(52, 32) : QPointF(12, 32);
        painter.drawLine(tip, tip + QPointF(-7, -9));
        painter.drawLine(tip, tip + QPointF(7, -9));
        break;
    }
    case command::FlipHorizontalButton: // flip horizontal: two triangles facing a vertical axis
        // The two triangles mirror each other about x = 32.
        painter.drawPolygon(QPolygonF({{8, 48}, {28, 48}, {28, 16}}));
        painter.drawPolygon(QPolygonF({{56, 48}, {36, 48}, {36, 16}}));
        break;
    case command::FlipVerticalButton:
        // The two triangles mirror each other about y = 32.
        painter.drawPolygon(QPolygonF({{16, 8}, {16, 28}, {48, 28}}));
        painter.drawPolygon(QPolygonF({{16, 56}, {16, 36}, {48, 36}}));
        break;
    case view_tool::ZoomIn: // zoom in and out: a lens with + or -
    case view_tool::ZoomOut:
        painter.drawEllipse(QRectF(8, 8, 34, 34));
        painter.drawLine(QPointF(38, 38), QPointF(56, 56));
        // The minus bar crosses the lens centre at (25, 25); ZoomIn adds the vertical bar to make
        // a plus.
        painter.drawLine(QPointF(17, 25), QPointF(33, 25));
        if (id == view_tool::ZoomIn)
            painter.drawLine(QPointF(25, 17), QPointF(25, 33));
        break;
    case view_tool::Pan: // pan: four arrows
        painter.drawLine(QPointF(32, 8), QPointF(32, 56));
        painter.drawLine(QPointF(8, 32), QPointF(56, 32));
        painter.drawPolyline(QPolygonF({{24, 16}, {32, 8}, {40, 16}}));
        painter.drawPolyline(QPolygonF({{24, 48}, {32, 56}, {40, 48}}));
        painter.drawPolyline(QPolygonF({{16, 24}, {8, 32}, {16, 40}}));
        painter.drawPolyline(QPolygonF({{48, 24}, {56, 32}, {48, 40}}));
        break;
    case command::ZoomToFitButton: // zoom to fit: corners pointing outwards
        painter.drawPolyline(QPolygonF({{8, 22}, {8, 8}, {22, 8}}));
        painter.drawPolyline(QPolygonF({{42, 8}, {56, 8}, {56, 22}}));
        painter.drawPolyline(QPolygonF({{8, 42}, {8, 56}, {22, 56}}));
        painter.drawPolyline(QPolygonF({{42, 56}, {56, 56}, {56, 42}}));
        break;
    case tool::Selection: // select: an arrow pointer
        // Only this glyph sets a brush. The other shapes keep the painter's default empty brush
        // and stay outlines.
        painter.setBrush(ink);
        painter.drawPolygon(
            QPolygonF({{16, 6}, {16, 50}, {27, 39}, {35, 56}, {42, 53}, {34, 36}, {48, 36}}));
        break;
    default:
        // Any other id gets the outline of box.
        painter.drawRect(box);
        break;
    }
    // The icon holds a single 64-pixel pixmap, which Qt scales for smaller sizes.
    return QIcon(pixmap);
}

QIcon ProgramIcon() {
    QIcon icon;
    // Each size is drawn separately rather than scaled from one picture. This keeps the small
    // sizes sharp.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling maps the 64-unit drawing onto each size, including pen widths. At 16 pixels the
        // factor is 0.25, the rounded square runs from 0.5 to 15.5, and the 3-unit pen becomes
        // 0.75.
        painter.scale(size / 64.0, size / 64.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(24, 48, 92));
        painter.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
        painter.setBrush(QColor(190, 120, 150, 190));
        painter.drawEllipse(QPointF(36, 34), 18, 15);
        painter.setPen(QPen(QColor(255, 255, 0), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(14, 34), QPointF(58, 34));
        painter.drawLine(QPointF(14, 28), QPointF(14, 40));
        painter.drawLine(QPointF(58, 28), QPointF(58, 40));
        // The painter is ended before the pixmap goes to the icon; otherwise it would stay open on
        // the pixmap until the end of the iteration.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
