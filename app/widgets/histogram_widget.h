// The histogram drawing of the Histogram dialogs (Stretch Histogram and
// Binarization): 256 bars on white, their heights the square root of each
// count above the smallest, and the lower and upper levels as red lines the
// mouse drags (histogram_lines.h).
#pragma once

#include "imaging/histogram_lines.h"

#include <QWidget>

#include <array>

class HistogramWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistogramWidget(QWidget* parent = nullptr);

    void setHistogram(const Histogram& histogram);
    void setLevels(Levels levels);
    Levels levels() const { return levels_; }

    // The drawing inside the frame: the base line runs along its bottom and
    // level L starts at x = left + L x width / 256.
    QRect innerRect() const;
    // The widget x at which level L starts. A press one pixel to its right
    // points at L only when the inner width is a multiple of 256; otherwise
    // it may point at L - 1, since the pointed level rounds down
    // (PointedHistogramLevel).
    int levelX(int level) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A line moved under the mouse.
    void levelsDragged(Levels levels);
    // The mouse let go of a line it had dragged or grabbed.
    void dragFinished(Levels levels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dragTo(int x);

    // Bar heights as fractions of the inner height.
    std::array<double, 256> bars_{};
    Levels levels_;
    HistogramLine dragging_ = HistogramLine::None;
};
