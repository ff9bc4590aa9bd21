// The image view's zoom and scrolling: the zoom commands, the scroll bars
// and the wheel.
#include "measure/ui/image_view.h"

#include "measure/view_geometry.h"
#include "model/document.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

double ImageView::zoom() const {
    return TheDocument().effectiveZoomPercent();
}

// Without an image the content is 0 × 0, so the scroll ranges collapse to 0 and every scroll is
// clamped to the origin.
QSize ImageView::contentSize() const {
    const Document& document = TheDocument();
    if (!document.hasImage())
        return QSize(0, 0);
    return QSize(ZoomedSize(document.image.width(), zoom()),
                 ZoomedSize(document.image.height(), zoom()));
}

QPoint ImageView::scrollPosition() const {
    const ViewState& view = TheDocument().view;
    return QPoint(view.scrollX, view.scrollY);
}

// Acts only while the zoom is still pending (zero or negative). When FitZoomPercent gives no
// value, the zoom stays pending, and the scroll bars are still brought up to date.
void ImageView::settleZoom() {
    Document& document = TheDocument();
    if (document.zoomPercent > 0 || !document.hasImage())
        return;
    const QSize client = maximumViewportSize();
    if (const auto fit = FitZoomPercent(document.image.size(), client)) {
        document.view.fitZoomPercent = *fit;
        document.zoomPercent = *fit;
        emit zoomChanged(*fit);
    }
    updateScrollBars();
}

// The scroll is stored as given; updateScrollBars then clamps it to the new content size, so
// callers may pass positions outside the range.
void ImageView::applyZoom(double newZoom, QPoint newScroll) {
    Document& document = TheDocument();
    document.zoomPercent = newZoom;
    document.view.scrollX = newScroll.x();
    document.view.scrollY = newScroll.y();
    emit zoomChanged(newZoom);
    updateScrollBars();
    viewport()->update();
}

void ImageView::zoomIn() {
    settleZoom();
    setZoomPercent(zoom() + ZoomStepPercent);
}

void ImageView::zoomOut() {
    settleZoom();
    setZoomPercent(zoom() - ZoomStepPercent);
}

// The old scroll position is kept and clamped by applyZoom to the range at the fitted zoom.
void ImageView::zoomToFit() {
    Document& document = TheDocument();
    if (!document.hasImage())
        return;
    // The fit is measured without scroll bars: once the image fits they go.
    const auto fit = FitZoomPercent(document.image.size(), maximumViewportSize());
    if (!fit)
        return;
    document.view.fitZoomPercent = *fit;
    applyZoom(*fit, scrollPosition());
}

void ImageView::setZoomPercent(double percent) {
    if (!TheDocument().hasImage())
        return;
    settleZoom();
    // Read after settleZoom, so a pending fit counts as the zoom the change starts from.
    const double oldZoom = zoom();
    const double newZoom = ClampZoom(percent);
    applyZoom(newZoom, ScrollKeepingCentre(scrollPosition(), viewport()->size(), oldZoom, newZoom));
}

void ImageView::zoomStep(int direction) {
    if (!TheDocument().hasImage())
        return;
    settleZoom();
    const double oldZoom = zoom();
    const double newZoom = SteppedZoom(oldZoom, direction);
    // At a zoom limit the step changes nothing, and no zoomChanged signal or repaint follows.
    if (newZoom == oldZoom)
        return;
    applyZoom(newZoom,
              ScrollKeepingCentreForStep(scrollPosition(), viewport()->size(), oldZoom, newZoom));
}

void ImageView::zoomAt(QPoint at, double delta) {
    if (!TheDocument().hasImage())
        return;
    settleZoom();
    const double oldZoom = zoom();
    const double newZoom = ClampZoom(oldZoom + delta);
    applyZoom(newZoom, ScrollKeepingPoint(scrollPosition(), at, oldZoom, newZoom));
}

void ImageView::zoomToRectangle(const QRect& rectangle) {
    if (!TheDocument().hasImage())
        return;
    settleZoom();
    const double oldZoom = zoom();
    const auto newZoom =
        RectangleZoom(oldZoom, viewport()->width(), rectangle.left(), rectangle.right());
    // Nothing happens when RectangleZoom yields no zoom or the same zoom as now.
    if (!newZoom || *newZoom == oldZoom)
        return;
    // The view's centre is kept, as for a wheel step, not the rectangle's position.
    applyZoom(*newZoom,
              ScrollKeepingCentreForStep(scrollPosition(), viewport()->size(), oldZoom, *newZoom));
}

// A position equal to the current one after clamping does nothing, so repeated wheel turns at an
// edge cause no repaint.
void ImageView::scrollTo(QPoint position) {
    ViewState& view = TheDocument().view;
    const QPoint clamped = ClampScroll(position, contentSize(), viewport()->size());
    const QPoint old(view.scrollX, view.scrollY);
    if (clamped == old)
        return;
    view.scrollX = clamped.x();
    view.scrollY = clamped.y();
    // Sets the bars' values under updatingScrollBars_, so scrollContentsBy does not move the
    // picture a second time.
    updateScrollBars();
    // Everything drawn moves with the image, so the picture is moved and only
    // the uncovered strips are painted.
    viewport()->scroll(old.x() - clamped.x(), old.y() - clamped.y());
}

void ImageView::updateScrollBars() {
    ViewState& view = TheDocument().view;
    const QSize content = contentSize();
    // An image that fits once the scroll bars are gone needs none: measured
    // against the view with its bars, it would keep them for good.
    const QSize whole = maximumViewportSize();
    // Without this, an 800 × 600 image in an 800 × 600 area would be compared with the smaller
    // viewport left by the bars, would need them and would keep them.
    const bool fitsWhole = content.width() <= whole.width() && content.height() <= whole.height();
    const QSize client = fitsWhole ? whole : viewport()->size();
    const QPoint clamped = ClampScroll(QPoint(view.scrollX, view.scrollY), content, client);
    view.scrollX = clamped.x();
    view.scrollY = clamped.y();

    updatingScrollBars_ = true;
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    // Range is content minus client: content 2000 wide in a 500-wide client gives 0 to 1500 with a
    // page step of 500.
    horizontal->setRange(0, std::max(0, content.width() - client.width()));
    horizontal->setPageStep(std::max(1, client.width()));
    horizontal->setValue(view.scrollX);
    vertical->setRange(0, std::max(0, content.height() - client.height()));
    vertical->setPageStep(std::max(1, client.height()));
    vertical->setValue(view.scrollY);
    updatingScrollBars_ = false;
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ImageView::scrollContentsBy(int dx, int dy) {
    // Values set by updateScrollBars are already in the view state, and the picture is repainted
    // by whoever changed them.
    if (updatingScrollBars_)
        return;
    // The user moved a scroll bar.
    ViewState& view = TheDocument().view;
    view.scrollX = horizontalScrollBar()->value();
    view.scrollY = verticalScrollBar()->value();
    viewport()->scroll(dx, dy);
}

void ImageView::wheelEvent(QWheelEvent* event) {
    const Document& document = TheDocument();
    // A drag in progress keeps its picture where it is.
    if (!document.hasImage() || event->buttons() != Qt::NoButton) {
        event->ignore();
        return;
    }
    const QPoint angle = event->angleDelta();
    // The vertical turn is used, and the horizontal one only when there is none. Partial turns add
    // up until a whole notch is reached. The remainder keeps its sign, so turning back first
    // undoes the part already collected.
    wheelRemainder_ += angle.y() != 0 ? angle.y() : angle.x();
    const int notches = wheelRemainder_ / WheelNotch;
    wheelRemainder_ -= notches * WheelNotch;
    // Accepted even without a whole notch, so partial turns are not passed on to the parent.
    event->accept();
    if (notches == 0)
        return;

    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ControlModifier) {
        // One step per notch, each keeping the centre and each stopping at a zoom limit on its
        // own.
        for (int i = 0; i < std::abs(notches); ++i)
            zoomStep(notches > 0 ? 1 : -1);
        return;
    }
    // The scroll step depends on the zoom, so a pending fit is settled first.
    settleZoom();
    // Forward (positive) scrolls up, or left with Shift.
    const int step = WheelScrollStep(document.image.height(), viewport()->height(), zoom());
    // Forward notches are positive, so two of them give -2 × step, which moves up, or left with
    // Shift.
    const int distance = -notches * step;
    const QPoint scroll = scrollPosition();
    if (modifiers & Qt::ShiftModifier)
        scrollTo(scroll + QPoint(distance, 0));
    else
        scrollTo(scroll + QPoint(0, distance));
}
