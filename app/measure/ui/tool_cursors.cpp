#include "measure/ui/tool_cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <vector>

namespace {

constexpr int Size = 32;

// Every stroke is drawn white and wide first, then all of them black and
// thin over that, so the pointer shows on dark and on light images and
// crossing strokes stay whole.
class CursorPicture {
public:
    void stroke(const QPainterPath& path, int width = 1) { strokes_.push_back({path, width}); }
    void dot(QPoint centre, int radius, const QColor& fill) {
        dots_.push_back({centre, radius, fill});
    }
    QCursor cursor(QPoint hotSpot) const {
        QPixmap pixmap(Size, Size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        for (const bool halo : {true, false}) {
            for (const Stroke& stroke : strokes_) {
                painter.setPen(QPen(halo ? Qt::white : Qt::black,
                                    halo ? stroke.width + 2 : stroke.width, Qt::SolidLine,
                                    Qt::SquareCap));
                painter.drawPath(stroke.path);
            }
        }
        for (const Dot& dot : dots_) {
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(dot.fill);
            painter.drawEllipse(dot.centre, dot.radius, dot.radius);
        }
        painter.end();
        return QCursor(pixmap, hotSpot.x(), hotSpot.y());
    }

private:
    struct Stroke {
        QPainterPath path;
        int width;
    };
    struct Dot {
        QPoint centre;
        int radius;
        QColor fill;
    };
    std::vector<Stroke> strokes_;
    std::vector<Dot> dots_;
};

QPainterPath Line(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

// A magnifier whose lens centre is the hot spot, with a plus or a minus.
QCursor Magnifier(bool plus) {
    CursorPicture picture;
    QPainterPath lens;
    lens.addEllipse(QPointF(12, 12), 8, 8);
    picture.stroke(lens);
    picture.stroke(Line({18, 18}, {27, 27}), 3);
    picture.stroke(Line({8, 12}, {16, 12}));
    if (plus)
        picture.stroke(Line({12, 8}, {12, 16}));
    return picture.cursor({12, 12});
}

// A cross-hair with the marker beside it: an X for style 1, a red dot for
// style 2.
QCursor MarkerCrossHair(bool redDot) {
    CursorPicture picture;
    picture.stroke(Line({15, 3}, {15, 12}));
    picture.stroke(Line({15, 18}, {15, 27}));
    picture.stroke(Line({3, 15}, {12, 15}));
    picture.stroke(Line({18, 15}, {27, 15}));
    if (redDot) {
        picture.dot({24, 24}, 3, Qt::red);
    } else {
        picture.stroke(Line({21, 21}, {27, 27}));
        picture.stroke(Line({27, 21}, {21, 27}));
    }
    return picture.cursor({15, 15});
}

// A wand whose tip is the hot spot, with a spark at the tip.
QCursor Wand() {
    CursorPicture picture;
    picture.stroke(Line({8, 8}, {26, 26}), 3);
    picture.stroke(Line({2, 5}, {8, 5}));
    picture.stroke(Line({5, 2}, {5, 8}));
    return picture.cursor({5, 5});
}

} // namespace

QCursor ToolCursorOf(ToolCursor cursor) {
    switch (cursor) {
    case ToolCursor::Arrow:
        return QCursor(Qt::ArrowCursor);
    case ToolCursor::Cross:
        return QCursor(Qt::CrossCursor);
    case ToolCursor::OpenHand:
        return QCursor(Qt::OpenHandCursor);
    case ToolCursor::ClosedHand:
        return QCursor(Qt::ClosedHandCursor);
    case ToolCursor::ZoomIn:
        return Magnifier(true);
    case ToolCursor::ZoomOut:
        return Magnifier(false);
    case ToolCursor::Marker1:
        return MarkerCrossHair(false);
    case ToolCursor::Marker2:
        return MarkerCrossHair(true);
    case ToolCursor::Wand:
        return Wand();
    }
    return QCursor(Qt::ArrowCursor);
}
