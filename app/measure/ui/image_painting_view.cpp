// The image view's painting: the image (scaled once below 100 %), the grid
// and the objects with their info boxes, skipping what later boxes hide.
#include "measure/ui/image_view.h"

#include "binary/binary_display.h"
#include "measure/object_drawing.h"
#include "measure/ui/info_box_cache.h"
#include "measure/view_geometry.h"
#include "model/document.h"
#include "model/settings.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <cmath>
#include <optional>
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

void ImageView::EnsureComposite() {
    if (TheDocument().compositeImage.isNull())
        BuildComposite();
}

const QImage& ImageView::sourceImage() const {
    const Document& document = TheDocument();
    if (!document.compositeImage.isNull())
        return document.compositeImage;
    if (!document.displayImage.isNull())
        return document.displayImage;
    return document.image;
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

void ImageView::freezeFrame() {
    const qreal ratio = devicePixelRatioF();
    frozenFrame_ = QImage(viewport()->size() * ratio, QImage::Format_RGB32);
    if (frozenFrame_.isNull())
        return;
    frozenFrame_.setDevicePixelRatio(ratio);
    QPainter painter(&frozenFrame_);
    paintView(painter, viewport()->rect());
    paintOverlay(painter);
}

void ImageView::thawFrame() {
    frozenFrame_ = QImage();
    viewport()->update();
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    if (!frozenFrame_.isNull()) {
        painter.fillRect(event->rect(), palette().color(QPalette::Dark));
        painter.drawImage(QPoint(0, 0), frozenFrame_);
        return;
    }
    paintView(painter, event->rect());
    paintOverlay(painter);
}

void ImageView::paintView(QPainter& painter, const QRect& exposed) {
    painter.fillRect(exposed, palette().color(QPalette::Dark)); // the workspace
    if (!TheDocument().hasImage())
        return;
    settleZoom();
    EnsureComposite();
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
