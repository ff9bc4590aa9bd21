#include "document/image_view.h"

#include "document/document.h"
#include "document/document_events.h"
#include "document/view_geometry.h"
#include "measure/object_drawing.h"
#include "shell/settings.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

// The Pan tool of the toolbar: the arrow keys and Home scroll while it is
// current.
constexpr ToolType PanTool = 3206;

// The grid's dashes: 1 pixel drawn, 3 skipped, light and dark dashes
// alternating so the grid shows on any image.
const QColor GridLight(212, 212, 212);
const QColor GridDark(32, 32, 32);

// Objects are culled by their screen box grown by this much: handles, marks
// and circles reach a few pixels beyond an object's points.
constexpr int CullMargin = 8;

std::optional<PanKey> PanKeyOf(int key) {
    switch (key) {
    case Qt::Key_Home:
        return PanKey::Home;
    case Qt::Key_Left:
        return PanKey::Left;
    case Qt::Key_Right:
        return PanKey::Right;
    case Qt::Key_Up:
        return PanKey::Up;
    case Qt::Key_Down:
        return PanKey::Down;
    default:
        return std::nullopt;
    }
}

} // namespace

// The document's notifications, forwarded to the view.
class ImageView::Observer : public DocumentObserver {
public:
    explicit Observer(ImageView& view) : view_(view) { AddDocumentObserver(this); }
    ~Observer() override { RemoveDocumentObserver(this); }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    void viewInvalidated(const QRectF&) override { view_.viewport()->update(); }
    void displayImagesInvalidated() override {
        view_.invalidateImageCache();
        view_.viewport()->update();
    }
    void documentChanged() override { view_.documentChanged(); }
    void documentReset() override {
        view_.wheelRemainder_ = 0;
        view_.documentChanged();
    }

private:
    ImageView& view_;
};

ImageView::ImageView(QWidget* parent)
    : QAbstractScrollArea(parent), observer_(std::make_unique<Observer>(*this)) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Every pixel of the viewport is painted in paintView.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(ScrollLineStep);
    verticalScrollBar()->setSingleStep(ScrollLineStep);
    // A scroll-bar page is 4/5 of the view while the thumb shows the whole
    // view: the page step Qt uses for the thumb is replaced when paging.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
            const int client =
                bar == horizontalScrollBar() ? viewport()->width() : viewport()->height();
            if (action == QAbstractSlider::SliderPageStepAdd)
                bar->setSliderPosition(bar->value() + ScrollPageStep(client));
            else if (action == QAbstractSlider::SliderPageStepSub)
                bar->setSliderPosition(bar->value() - ScrollPageStep(client));
        });
    }
    updateScrollBars();
}

ImageView::~ImageView() = default;

double ImageView::zoom() const {
    return TheDocument().effectiveZoomPercent();
}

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

const QImage& ImageView::sourceImage() const {
    const Document& document = TheDocument();
    if (!document.compositeImage.isNull())
        return document.compositeImage;
    if (!document.displayImage.isNull())
        return document.displayImage;
    return document.image;
}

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
    if (!newZoom || *newZoom == oldZoom)
        return;
    applyZoom(*newZoom,
              ScrollKeepingCentreForStep(scrollPosition(), viewport()->size(), oldZoom, *newZoom));
}

void ImageView::scrollTo(QPoint position) {
    ViewState& view = TheDocument().view;
    const QPoint clamped = ClampScroll(position, contentSize(), viewport()->size());
    const QPoint old(view.scrollX, view.scrollY);
    if (clamped == old)
        return;
    view.scrollX = clamped.x();
    view.scrollY = clamped.y();
    updateScrollBars();
    // Everything drawn moves with the image, so the picture is moved and only
    // the uncovered strips are painted.
    viewport()->scroll(old.x() - clamped.x(), old.y() - clamped.y());
}

void ImageView::toggleGrid() {
    setGridShown(!TheSettings().gridShown);
}

void ImageView::setGridShown(bool shown) {
    TheSettings().gridShown = shown;
    viewport()->update();
}

void ImageView::showAllInfoBoxes(bool on) {
    for (MeasureObject& object : TheDocument().objects)
        object.infoBoxVisible = on;
    viewport()->update();
}

void ImageView::documentChanged() {
    invalidateImageCache();
    updateScrollBars();
    viewport()->update();
}

void ImageView::updateScrollBars() {
    ViewState& view = TheDocument().view;
    const QSize content = contentSize();
    const QSize client = viewport()->size();
    const QPoint clamped = ClampScroll(QPoint(view.scrollX, view.scrollY), content, client);
    view.scrollX = clamped.x();
    view.scrollY = clamped.y();

    updatingScrollBars_ = true;
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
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
    wheelRemainder_ += angle.y() != 0 ? angle.y() : angle.x();
    const int notches = wheelRemainder_ / WheelNotch;
    wheelRemainder_ -= notches * WheelNotch;
    event->accept();
    if (notches == 0)
        return;

    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ControlModifier) {
        for (int i = 0; i < std::abs(notches); ++i)
            zoomStep(notches > 0 ? 1 : -1);
        return;
    }
    settleZoom();
    // Forward (positive) scrolls up, or left with Shift.
    const int step = WheelScrollStep(document.image.height(), viewport()->height(), zoom());
    const int distance = -notches * step;
    const QPoint scroll = scrollPosition();
    if (modifiers & Qt::ShiftModifier)
        scrollTo(scroll + QPoint(distance, 0));
    else
        scrollTo(scroll + QPoint(0, distance));
}

void ImageView::keyPressEvent(QKeyEvent* event) {
    const Document& document = TheDocument();
    const auto key = PanKeyOf(event->key());
    if (!document.hasImage() || document.currentTool != PanTool || !key) {
        // The arrow keys belong to the tools (moving the selection), not to
        // the scroll area's own scrolling.
        event->ignore();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    scrollTo(PanKeyScroll(scrollPosition(), *key, ctrl));
    event->accept();
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Document& document = TheDocument();
        const ViewMapping mapping{zoom(), document.view.scrollX, document.view.scrollY};
        const int closeBoxSize = ScreenDrawResources().closeBoxSize;
        const QPoint at = event->position().toPoint();
        // Older objects are drawn over newer ones: the oldest box on top wins.
        for (auto object = document.objects.rbegin(); object != document.objects.rend(); ++object) {
            if (!object->infoBoxVisible || object->deleted || object->points.empty())
                continue;
            const auto box = InfoBoxClientRect(*object, mapping);
            if (box && InsideCloseBox(*box, at, closeBoxSize)) {
                object->infoBoxVisible = false;
                viewport()->update();
                emit infoBoxClosed();
                event->accept();
                return;
            }
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const Document& document = TheDocument();
    if (document.hasImage()) {
        const QPointF at = event->position();
        const QSize content = contentSize();
        const QPoint scroll = scrollPosition();
        const bool inside = viewport()->rect().contains(at.toPoint()) && at.x() + scroll.x() >= 0 &&
                            at.y() + scroll.y() >= 0 && at.x() + scroll.x() < content.width() &&
                            at.y() + scroll.y() < content.height();
        emit cursorMoved(ClientToImage(at, zoom(), scroll), inside);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

bool ImageView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave)
        emit cursorMoved(QPointF(), false);
    return QAbstractScrollArea::viewportEvent(event);
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    paintView(painter, event->rect());
}

void ImageView::paintView(QPainter& painter, const QRect& exposed) {
    painter.fillRect(exposed, palette().color(QPalette::Dark));
    if (!TheDocument().hasImage())
        return;
    settleZoom();
    drawImage(painter, exposed);
    if (TheSettings().gridShown)
        drawGrid(painter, exposed);
    drawObjects(painter, exposed);
}

void ImageView::invalidateImageCache() {
    scaledImage_ = QImage();
    scaledImageKey_ = 0;
    scaledImageZoom_ = 0;
}

void ImageView::drawImage(QPainter& painter, const QRect& exposed) {
    const QImage& source = sourceImage();
    if (source.isNull())
        return;
    const double z = zoom();
    const QPoint scroll = scrollPosition();
    // One mapping for the whole image, clipped to the exposed part: partial
    // repaints then sample exactly the pixels a full one would.
    const QRectF target(-scroll.x(), -scroll.y(), source.width() * z / 100,
                        source.height() * z / 100);
    painter.save();
    painter.setClipRect(exposed);
    painter.drawImage(target, source, QRectF(source.rect()));
    painter.restore();
}

void ImageView::drawGrid(QPainter& painter, const QRect& exposed) {
    const Document& document = TheDocument();
    const double z = zoom();
    const QPoint scroll = scrollPosition();
    const QSize content = contentSize();
    const std::vector<int> columns =
        GridLinePositions(document.origin.x(), document.image.width(), z, scroll.x(),
                          exposed.left(), exposed.right());
    const std::vector<int> rows = GridLinePositions(document.origin.y(), document.image.height(), z,
                                                    scroll.y(), exposed.top(), exposed.bottom());
    // Lines run over the whole zoomed image; the dashes start at its edge,
    // not at the exposed part's, so a partial repaint continues the pattern.
    const double top = -scroll.y(), bottom = content.height() - scroll.y();
    const double left = -scroll.x(), right = content.width() - scroll.x();
    painter.save();
    painter.setClipRect(exposed);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int pass = 0; pass < 2; ++pass) {
        QPen pen(pass == 0 ? GridLight : GridDark, 1);
        pen.setDashPattern({1, 3});
        pen.setDashOffset(pass == 0 ? 0 : 2);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        for (int x : columns)
            painter.drawLine(QPointF(x + 0.5, top), QPointF(x + 0.5, bottom));
        for (int y : rows)
            painter.drawLine(QPointF(left, y + 0.5), QPointF(right, y + 0.5));
    }
    painter.restore();
}

void ImageView::drawObjects(QPainter& painter, const QRect& exposed) {
    Document& document = TheDocument();
    const ViewMapping mapping{zoom(), document.view.scrollX, document.view.scrollY};
    const DrawResources resources = ScreenDrawResources();
    const QRect area = exposed.adjusted(-CullMargin, -CullMargin, CullMargin, CullMargin);
    for (MeasureObject& object : document.objects) {
        if (object.points.empty() || object.deleted)
            continue;
        const std::optional<QRect> box =
            object.infoBoxVisible ? InfoBoxClientRect(object, mapping) : std::nullopt;
        // Both rectangles include their right and bottom edges, as QRect does.
        const bool shapeShows = ObjectScreenBox(object, mapping).intersects(area);
        const bool boxShows = box && box->intersects(exposed);
        if (shapeShows || boxShows) {
            const QRect drawn =
                DrawObject(painter, object, DrawMode::Screen, QPointF(), mapping, resources);
            if (object.infoBoxVisible && !drawn.isNull())
                object.infoBoxRect = drawn;
        } else if (box) {
            // Not drawn, but the close box must be found where it is now.
            object.infoBoxRect = *box;
        }
    }
    if (document.objectUnderConstruction)
        DrawObject(painter, *document.objectUnderConstruction, DrawMode::Screen, QPointF(), mapping,
                   resources, ObjectRole::UnderConstruction);
}
