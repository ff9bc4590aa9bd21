/*
 * Draws 256 bars scaled by square root and two red level lines, and turns left-button drags into
 * new levels. setHistogram normalises the counts into bars_, and paintEvent maps each level to its
 * column through levelX. The mouse handlers share dragging_: a press picks a line through
 * GrabHistogramLine, each move and the release pass the pointed level to DragHistogramLine, and
 * the release clears dragging_ and emits dragFinished.
 */
#include "widgets/histogram_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// The base line and the bars keep this far inside the frame.
constexpr int Inset = 5;
} // namespace

HistogramWidget::HistogramWidget(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole rectangle white first, so Qt need not clear the background before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::SizeHorCursor);
}

void HistogramWidget::setHistogram(const Histogram& histogram) {
    const HistogramRange range = RangeOf(histogram);
    // Example: smallest 10, largest 410 gives top 20, and a count of 110 gives sqrt(100) / 20 =
    // 0.5. When every count is equal, top is 0 and all bars are 0, which avoids dividing by zero.
    const double top = std::sqrt(double(range.largest - range.smallest));
    for (int level = 0; level < 256; ++level) {
        bars_[level] = top > 0 ? std::sqrt(double(histogram[level] - range.smallest)) / top : 0.0;
    }
    update();
}

void HistogramWidget::setLevels(Levels levels) {
    levels_ = levels;
    update();
}

QRect HistogramWidget::innerRect() const {
    return rect().adjusted(Inset, Inset, -Inset, -Inset);
}

int HistogramWidget::levelX(int level) const {
    const QRect inner = innerRect();
    // Level 256 gives left + width, the end of the last column. With width 512, level 3 starts at
    // left + 6.
    return inner.left() + level * inner.width() / 256;
}

QSize HistogramWidget::sizeHint() const {
    return {256 * 2 + 2 * Inset, 160};
}

QSize HistogramWidget::minimumSizeHint() const {
    return {256 + 2 * Inset, 80};
}

void HistogramWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect inner = innerRect();
    const int base = inner.bottom();
    painter.setPen(Qt::black);
    painter.drawLine(inner.left(), base, inner.right(), base);
    // Each level fills its share of the width, so the bars touch at any size.
    for (int level = 0; level < 256; ++level) {
        // A full bar of 1.0 is inner.height() - 1 high, which reaches exactly inner.top() from the
        // base at inner.bottom().
        const int height = static_cast<int>(std::lround(bars_[level] * (inner.height() - 1)));
        if (height <= 0)
            continue;
        const int x0 = levelX(level);
        // When the inner width is below 512, neighbouring levels can share an x. The max keeps
        // each drawn bar at least one pixel wide.
        const int x1 = std::max(x0 + 1, levelX(level + 1));
        painter.fillRect(QRect(x0, base - height, x1 - x0, height), Qt::black);
    }
    painter.setPen(QPen(Qt::red, 1));
    // With lower equal to upper, the lines still stand two pixels apart, at x - 1 and x + 1.
    const int lowerX = levelX(levels_.lower) - 1;
    const int upperX = levelX(levels_.upper) + 1;
    painter.drawLine(lowerX, inner.top(), lowerX, base);
    painter.drawLine(upperX, inner.top(), upperX, base);
}

void HistogramWidget::mousePressEvent(QMouseEvent* event) {
    // The lines are drawn a pixel outside their levels' columns (the lower
    // one at level 0 left of the inner area): a press on either counts.
    const QRect inner = innerRect();
    if (event->button() != Qt::LeftButton ||
        !inner.adjusted(-1, 0, 1, 0).contains(event->position().toPoint()))
        return;
    const int level =
        PointedHistogramLevel(event->position().toPoint().x(), inner.left(), inner.width());
    // When GrabHistogramLine picks no line, dragging_ stays None, and the later moves and the
    // release do nothing.
    dragging_ = GrabHistogramLine(levels_, level);
}

void HistogramWidget::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ != HistogramLine::None)
        dragTo(event->position().toPoint().x());
}

void HistogramWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || dragging_ == HistogramLine::None)
        return;
    dragTo(event->position().toPoint().x());
    dragging_ = HistogramLine::None;
    emit dragFinished(levels_);
}

void HistogramWidget::dragTo(int x) {
    const QRect inner = innerRect();
    // Redraws and emits only when DragHistogramLine reports that a level changed.
    if (DragHistogramLine(levels_, dragging_,
                          PointedHistogramLevel(x, inner.left(), inner.width()))) {
        update();
        emit levelsDragged(levels_);
    }
}
