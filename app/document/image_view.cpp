#include "document/image_view.h"

#include "document/document.h"

#include <QPainter>
#include <QScrollBar>

ImageView::ImageView(QWidget* parent) : QAbstractScrollArea(parent) {}

ImageView::~ImageView() = default;

void ImageView::zoomIn() {}
void ImageView::zoomOut() {}
void ImageView::zoomToFit() {}
void ImageView::setZoomPercent(double percent) {
    emit zoomChanged(percent);
}
void ImageView::documentChanged() {
    viewport()->update();
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().window());
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
}

void ImageView::scrollContentsBy(int, int) {
    viewport()->update();
}
