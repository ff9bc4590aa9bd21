#include "document/image_view.h"

#include "binary/binary_display.h"
#include "document/document.h"
#include "document/document_events.h"
#include "document/view_geometry.h"
#include "measure/object_drawing.h"
#include "measure/tool_interaction.h"
#include "shell/settings.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

// The grid's dashes: 1 pixel drawn, 3 skipped, light and dark dashes
// alternating so the grid shows on any image.
const QColor GridLight(212, 212, 212);
const QColor GridDark(32, 32, 32);

// Objects are culled by their screen box grown by this much: handles, marks
// and circles reach a few pixels beyond an object's points.
constexpr int CullMargin = 8;
// The largest scaled-down copy of the image kept for painting (32 MB).
constexpr qint64 MaxScaledPixels = qint64{8} << 20;
// Cells of the coverage grid that finds objects hidden under info boxes.
constexpr int CoverageCell = 4;

} // namespace

// Info boxes as pictures. Laying out a box's text costs far more than
// copying its pixels, and at a small zoom thousands of boxes are on screen, so
// each box is drawn once into a picture and copied from then on. A box's
// look depends only on its text, colour and size (and the screen font), which
// make the key; the pictures of boxes not seen lately are dropped when the
// cache grows past its budget.
class ImageView::InfoBoxCache {
public:
    struct Entry {
        QImage picture;        // null until the box is first drawn
        bool textFits = false; // the text stays inside the box: the box hides what is under it
        quint64 lastUse = 0;
    };

    // Starts a frame drawn with these resources on a surface with this many
    // device pixels per screen pixel.
    void beginFrame(const DrawResources& resources, qreal devicePixelRatio) {
        ++frame_;
        const QString fontKey = resources.infoFont.key();
        if (fontKey != fontKey_ || resources.closeBoxSize != closeBoxSize_ ||
            devicePixelRatio != devicePixelRatio_) {
            entries_.clear();
            bytes_ = 0;
            fontKey_ = fontKey;
            closeBoxSize_ = resources.closeBoxSize;
            devicePixelRatio_ = devicePixelRatio;
        }
    }

    // The entry of an object's box (its size from its client rectangle),
    // measuring whether its text fits on first use. Null for a box too large
    // to keep as a picture.
    Entry* entry(const MeasureObject& object, const QRect& box, const QFont& font) {
        const QSize size(box.right() - box.left(), box.bottom() - box.top());
        if (size.isEmpty() || size.width() > MaxSide || size.height() > MaxSide)
            return nullptr;
        const Key key{object.infoBoxText, object.color, size.width(), size.height()};
        auto [found, inserted] = entries_.try_emplace(key);
        Entry& entry = found->second;
        if (inserted) {
            QString text = object.infoBoxText;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            const QRect extent = QFontMetrics(font).boundingRect(
                QRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
            entry.textFits = TextLeft + extent.right() < size.width() &&
                             TextTop + extent.bottom() < size.height() &&
                             TextLeft + extent.left() >= 0 && TextTop + extent.top() >= 0;
        }
        entry.lastUse = frame_;
        return &entry;
    }

    // Draws the box from its picture, drawing the picture first when needed.
    // Only the part `shown` of the box (client pixels) is copied.
    void draw(QPainter& painter, Entry& entry, const MeasureObject& object, const QRect& box,
              const QRect& shown, const ViewMapping& mapping, const DrawResources& resources) {
        if (entry.picture.isNull()) {
            const QSize size(box.right() - box.left(), box.bottom() - box.top());
            QImage picture((QSizeF(size) * devicePixelRatio_).toSize(), QImage::Format_RGB32);
            picture.setDevicePixelRatio(devicePixelRatio_);
            {
                QPainter boxPainter(&picture);
                DrawInfoBox(boxPainter, object, DrawMode::Screen, QPointF(-box.topLeft()), mapping,
                            resources);
            }
            bytes_ += picture.sizeInBytes();
            entry.picture = std::move(picture);
        }
        const QRectF source(QPointF(shown.topLeft() - box.topLeft()) * devicePixelRatio_,
                            QSizeF(shown.size()) * devicePixelRatio_);
        painter.drawImage(QRectF(shown), entry.picture, source);
    }

    // Drops the pictures not used in this frame, oldest first, while the
    // cache is over its budget.
    void endFrame() {
        if (bytes_ <= BudgetBytes)
            return;
        std::vector<std::pair<quint64, Entry*>> old;
        for (auto& [key, entry] : entries_)
            if (!entry.picture.isNull() && entry.lastUse != frame_)
                old.emplace_back(entry.lastUse, &entry);
        std::sort(old.begin(), old.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [lastUse, entry] : old) {
            if (bytes_ <= BudgetBytes * 3 / 4)
                break;
            bytes_ -= entry->picture.sizeInBytes();
            entry->picture = QImage();
        }
    }

    void clear() {
        entries_.clear();
        bytes_ = 0;
    }

private:
    // Where DrawInfoBox puts the text inside the box.
    static constexpr int TextLeft = 7;
    static constexpr int TextTop = 3;
    static constexpr int MaxSide = 4096;
    static constexpr qsizetype BudgetBytes = qsizetype{64} << 20;

    struct Key {
        QString text;
        ColorRef color;
        int width;
        int height;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return qHashMulti(0, key.text, key.color, key.width, key.height);
        }
    };

    std::unordered_map<Key, Entry, KeyHash> entries_;
    qsizetype bytes_ = 0;
    quint64 frame_ = 0;
    QString fontKey_;
    int closeBoxSize_ = 0;
    qreal devicePixelRatio_ = 1;
};

// The document's notifications, forwarded to the view.
class ImageView::Observer : public DocumentObserver {
public:
    explicit Observer(ImageView& view) : view_(view) { AddDocumentObserver(this); }
    ~Observer() override { RemoveDocumentObserver(this); }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    void viewInvalidated(const QRectF&) override { view_.viewport()->update(); }
    void displayImagesInvalidated() override { view_.viewport()->update(); }
    void documentChanged() override { view_.documentChanged(); }
    void currentToolChanged(ToolType) override { view_.updateToolCursor(); }
    void documentReset() override {
        view_.interaction_->reset();
        view_.flashesLeft_ = 0;
        view_.wheelRemainder_ = 0;
        view_.infoBoxes_->clear();
        view_.scaledImage_ = QImage();
        view_.documentChanged();
    }

private:
    ImageView& view_;
};

ImageView::~ImageView() = default;

ImageView::ImageView(QWidget* parent)
    : QAbstractScrollArea(parent), observer_(std::make_unique<Observer>(*this)),
      infoBoxes_(std::make_unique<InfoBoxCache>()) {
    createInteraction();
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

void ImageView::invalidateObject(const MeasureObject& object) {
    const ViewState& view = TheDocument().view;
    const ViewMapping mapping{zoom(), view.scrollX, view.scrollY};
    QRect area =
        ObjectScreenBox(object, mapping).adjusted(-CullMargin, -CullMargin, CullMargin, CullMargin);
    if (object.infoBoxVisible)
        if (const auto box = InfoBoxClientRect(object, mapping))
            area |= *box;
    viewport()->update(area);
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
    updateScrollBars();
    viewport()->update();
}

void ImageView::updateScrollBars() {
    ViewState& view = TheDocument().view;
    const QSize content = contentSize();
    // An image that fits once the scroll bars are gone needs none: measured
    // against the view with its bars, it would keep them for good.
    const QSize whole = maximumViewportSize();
    const bool fitsWhole = content.width() <= whole.width() && content.height() <= whole.height();
    const QSize client = fitsWhole ? whole : viewport()->size();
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

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    paintView(painter, event->rect());
    paintOverlay(painter);
}

void ImageView::paintView(QPainter& painter, const QRect& exposed) {
    painter.fillRect(exposed, palette().color(QPalette::Dark)); // the workspace
    if (!TheDocument().hasImage())
        return;
    settleZoom();
    // Commands that change the image, its display or its layer drop the
    // composite; it is built again when it is next shown.
    if (TheDocument().compositeImage.isNull())
        BuildComposite();
    drawImage(painter, exposed);
    if (TheSettings().gridShown)
        drawGrid(painter, exposed);
    drawObjects(painter, exposed);
}

void ImageView::drawImage(QPainter& painter, const QRect& exposed) {
    const QImage& source = sourceImage();
    if (source.isNull())
        return;
    const double z = zoom();
    const QPoint scroll = scrollPosition();
    const QSizeF zoomed(source.width() * z / 100, source.height() * z / 100);
    painter.save();
    painter.setClipRect(exposed);
    // Shrunk on the surface (below 100 % on a plain screen) the image is
    // scaled once into a copy of its size on the surface, with the same
    // nearest-pixel sampling, and every frame copies pixels from it; enlarged,
    // the visible part of the source is small and scaled directly.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QSize scaledSize(static_cast<int>(std::ceil(zoomed.width() * ratio)),
                           static_cast<int>(std::ceil(zoomed.height() * ratio)));
    if (z * ratio < 100 && qint64{scaledSize.width()} * scaledSize.height() <= MaxScaledPixels) {
        // Pixels the image only partly covers stay the workspace's, as
        // they do when the image is drawn directly.
        const QColor workspace = palette().color(QPalette::Dark);
        if (scaledImage_.size() != scaledSize || scaledImageKey_ != source.cacheKey() ||
            scaledImageZoom_ != z || scaledImage_.devicePixelRatio() != ratio ||
            scaledImageBackground_ != workspace) {
            scaledImage_ = QImage(scaledSize, QImage::Format_RGB32);
            scaledImage_.setDevicePixelRatio(ratio);
            scaledImage_.fill(workspace);
            scaledImageBackground_ = workspace;
            QPainter scaler(&scaledImage_);
            scaler.drawImage(QRectF(QPointF(0, 0), zoomed), source, QRectF(source.rect()));
            scaledImageKey_ = source.cacheKey();
            scaledImageZoom_ = z;
        }
        painter.drawImage(QPoint(-scroll.x(), -scroll.y()), scaledImage_);
    } else {
        scaledImage_ = QImage();
        // One mapping for the whole image, clipped to the exposed part:
        // partial repaints then sample exactly the pixels a full one would.
        painter.drawImage(QRectF(QPointF(-scroll.x(), -scroll.y()), zoomed), source,
                          QRectF(source.rect()));
    }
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

    // What each object shows of itself on screen. Objects are painted in list
    // order, each shape followed by its info box; older objects end up on top.
    struct Plan {
        MeasureObject* object;
        QRect shape; // grown by the cull margin
        std::optional<QRect> box;
        InfoBoxCache::Entry* picture = nullptr;
        QRect shownPart{}; // of a box from a picture: where it is not hidden
        bool drawShape = false;
        bool drawBox = false;
    };
    infoBoxes_->beginFrame(resources, painter.device()->devicePixelRatioF());
    std::vector<Plan> plans;
    plans.reserve(document.objects.size());
    for (MeasureObject& object : document.objects) {
        if (object.points.empty() || object.deleted)
            continue;
        Plan plan{&object,
                  ObjectScreenBox(object, mapping)
                      .adjusted(-CullMargin, -CullMargin, CullMargin, CullMargin),
                  object.infoBoxVisible ? InfoBoxClientRect(object, mapping) : std::nullopt};
        if (plan.box)
            object.infoBoxRect = *plan.box; // where the close box is found now
        plans.push_back(plan);
    }

    // From the top of the stack down: an info box is opaque, so whatever lies
    // wholly under boxes painted later is never seen and is skipped. With
    // thousands of boxes at a small zoom most of them are.
    CoverageGrid coverage(exposed, CoverageCell);
    const QRect surface = viewport()->rect();
    for (auto plan = plans.rbegin(); plan != plans.rend(); ++plan) {
        if (plan->box) {
            // Painted pixels: right and bottom are the box's exclusive edges.
            const QRect painted(plan->box->topLeft(),
                                QSize(plan->box->right() - plan->box->left(),
                                      plan->box->bottom() - plan->box->top()));
            if (painted.isEmpty() || !painted.intersects(exposed)) {
                plan->drawBox = plan->box->intersects(exposed);
            } else if (!surface.contains(painted)) {
                // Cut by the surface's edge, a box is drawn as it is (Qt then
                // leaves out the last corner of its outline, so it hides
                // nothing for sure).
                plan->drawBox = true;
            } else {
                plan->picture = infoBoxes_->entry(*plan->object, *plan->box, resources.infoFont);
                // A text reaching out of its box shows even when the box is hidden.
                const bool hideable = plan->picture && plan->picture->textFits;
                // Only the part not hidden under later boxes is copied.
                plan->shownPart = coverage.uncoveredBounds(painted);
                plan->drawBox = !hideable || !plan->shownPart.isEmpty();
                coverage.cover(painted);
            }
        }
        plan->drawShape = !coverage.covered(plan->shape);
    }

    for (const Plan& plan : plans) {
        MeasureObject& object = *plan.object;
        if (plan.drawShape) {
            // The shape alone: its box, if shown, follows below.
            const bool boxVisible = object.infoBoxVisible;
            object.infoBoxVisible = false;
            DrawObject(painter, object, DrawMode::Screen, QPointF(), mapping, resources);
            object.infoBoxVisible = boxVisible;
        }
        if (!plan.drawBox)
            continue;
        if (plan.picture && plan.picture->textFits)
            infoBoxes_->draw(painter, *plan.picture, object, *plan.box, plan.shownPart, mapping,
                             resources);
        else
            DrawInfoBox(painter, object, DrawMode::Screen, QPointF(), mapping, resources);
    }
    infoBoxes_->endFrame();
    if (document.objectUnderConstruction)
        DrawObject(painter, *document.objectUnderConstruction, DrawMode::Screen, QPointF(), mapping,
                   resources, ObjectRole::UnderConstruction);
}
