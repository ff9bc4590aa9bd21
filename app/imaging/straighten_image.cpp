/*
 * Rotates the document image by the small angle that makes a drawn line horizontal or vertical,
 * and carries everything placed on the image along with it. StraightenCorrection picks that angle.
 * StraightenGeometryFor turns it into a rotation about the centre, a shift and a canvas size that
 * hold both the image and the frame corners. StraightenedImage paints the rotated image onto a
 * grey canvas in row bands. StraightenImage then applies the result in a fixed order: undo entry,
 * image and size, frame corners and origin, binary layer, then objects.
 */
#include "imaging/straighten_image.h"

#include "imaging/display_image.h"
#include "imaging/image_commit.h"
#include "imaging/luma_threshold.h"
#include "imaging/neighbourhood_buffers.h"
#include "imaging/pixel_access.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/image_messages.h"
#include "model/undo_stack.h"
#include "utilkit/utilkit.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <optional>
#include <utility>

namespace {

// Puts both coordinates through Int, as the header describes for the three corners that fix the
// drawing mapping.
QPointF Rounded(QPointF p) {
    return QPointF(Int(p.x()), Int(p.y()));
}

// A straightened image beyond these would take more memory than any image
// this program opens; frame corners far outside the image (from a damaged
// file) must not make it allocate gigabytes.
constexpr int MaxStraightenedSide = 65536;
// 2^28 is 268,435,456 pixels. At three bytes each in Format_BGR888 that is about 768 MiB before
// row padding.
constexpr long long MaxStraightenedPixels = 1LL << 28;

// The product is taken in long long. At the largest allowed sides, 65536 x 65536 = 2^32, which
// would overflow int before the comparison.
bool AcceptableSize(const StraightenGeometry& geometry) {
    return geometry.width <= MaxStraightenedSide && geometry.height <= MaxStraightenedSide &&
           static_cast<long long>(geometry.width) * geometry.height <= MaxStraightenedPixels;
}

} // namespace

// For e = 0.1 the result is -0.1; for e = 1.5 it is pi/2 - 1.5, about 0.071; for e = 3.0 it is pi
// - 3.0, about 0.142. The result is exactly zero only for e = 0, pi/2 or pi.
double StraightenCorrection(double e) {
    constexpr double pi = std::numbers::pi;
    if (e < pi / 4)
        return -e;
    if (e < 3 * pi / 4)
        return pi / 2 - e;
    return pi - e;
}

StraightenGeometry StraightenGeometryFor(double correction, int width, int height,
                                         const std::array<QPointF, 4>& frameCorners) {
    StraightenGeometry geometry;
    geometry.transform = RotationAbout(correction, QPointF(width / 2.0, height / 2.0));
    // The frame corners join the four image corners, so the new canvas holds frame corners that
    // lie outside the image.
    const std::array<QPointF, 8> points = {
        QPointF(0, 0),   QPointF(width, 0), QPointF(0, height), QPointF(width, height),
        frameCorners[0], frameCorners[1],   frameCorners[2],    frameCorners[3]};
    // The bounds start at plus and minus infinity, so the first mapped point sets all four.
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const QPointF& point : points) {
        const QPointF p = TransformPoint(point, geometry.transform);
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    // The shift is stored in the transform, so every later TransformPoint with this geometry lands
    // in canvas coordinates. For example, a 100 x 100 image turned by 0.1 rad spans about 100 (cos
    // 0.1 + sin 0.1), roughly 109.5, each way before Int.
    geometry.transform.shift = QPointF(-minX, -minY);
    geometry.width = std::max(Int(maxX - minX), 1);
    geometry.height = std::max(Int(maxY - minY), 1);
    return geometry;
}

QImage StraightenedImage(const QImage& image, const StraightenGeometry& geometry) {
    if (image.isNull())
        return QImage();
    // A canvas that cannot be allocated comes back null, and so does the result.
    QImage canvas(geometry.width, geometry.height, QImage::Format_BGR888);
    if (canvas.isNull())
        return QImage();
    const int grey = StraightenBackgroundGrey;
    canvas.fill(QColor(grey, grey, grey));
    const double w = image.width();
    const double h = image.height();
    const QPointF topLeft = Rounded(TransformPoint(QPointF(0, 0), geometry.transform));
    const QPointF topRight = Rounded(TransformPoint(QPointF(w, 0), geometry.transform));
    const QPointF bottomLeft = Rounded(TransformPoint(QPointF(0, h), geometry.transform));
    // The affine map sends image point (u, v) to topLeft + u (topRight - topLeft) / w + v
    // (bottomLeft - topLeft) / h. The first two arguments are the step per image column, the next
    // two the step per image row.
    const QTransform mapping((topRight.x() - topLeft.x()) / w, (topRight.y() - topLeft.y()) / w,
                             (bottomLeft.x() - topLeft.x()) / h, (bottomLeft.y() - topLeft.y()) / h,
                             topLeft.x(), topLeft.y());
    // Each band of rows is drawn by its own painter on its own view of the
    // whole canvas, clipped to the band: every pixel is computed from the
    // same full-size mapping as by one painter.
    uchar* pixels = canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();
    // Each band's state is its own QImage handle on the source plus a success flag. The returned
    // states are checked below.
    const auto bands = RunInRowBands(
        geometry.height, static_cast<std::size_t>(stride),
        [&] { return std::pair<QImage, bool>(image, true); },
        [&](std::pair<QImage, bool>& band, int y0, int y1) {
            // The view wraps the canvas memory without copying, so each painter writes straight
            // into the canvas.
            QImage view(pixels, geometry.width, geometry.height, stride, QImage::Format_BGR888);
            QPainter painter(&view);
            // A painter that cannot start marks its band failed, and the whole result becomes
            // null.
            if (!painter.isActive()) {
                band.second = false;
                return;
            }
            painter.setClipRect(QRect(0, y0, geometry.width, y1 - y0));
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setTransform(mapping);
            painter.drawImage(QPointF(0, 0), band.first);
        });
    for (const auto& band : bands)
        if (!band.second)
            return QImage();
    return canvas;
}

StraightenResult StraightenImage(double lineAngle) {
    const double correction = StraightenCorrection(lineAngle);
    // Zero comes only from the three exact angles, so a nearly straight line is still rotated by a
    // tiny amount.
    if (correction == 0) {
        ShowImageMessage(QString::fromLatin1(ImageIsStraightText));
        return StraightenResult::AlreadyStraight;
    }
    Document& document = TheDocument();
    if (!document.hasImage())
        return StraightenResult::NoImage;
    WaitCursor wait;

    // The size limit is checked before any allocation, so damaged frame corners fail here instead
    // of in StraightenedImage.
    const StraightenGeometry geometry = StraightenGeometryFor(
        correction, document.image.width(), document.image.height(), document.frameCorners);
    if (!AcceptableSize(geometry))
        return StraightenResult::Failed;
    QImage image;
    // bad_alloc from the canvas or the band copies returns Failed with the document and undo stack
    // untouched.
    try {
        image = StraightenedImage(document.image, geometry);
    } catch (const std::bad_alloc&) {
        return StraightenResult::Failed;
    }
    if (image.isNull())
        return StraightenResult::Failed;

    // The undo entry is recorded only once the new image exists, so no failure path leaves an
    // entry behind.
    RecordUndo(UndoKind::EverythingChange);
    document.image = std::move(image);
    document.width = geometry.width;
    document.height = geometry.height;
    // Frame corners and origin go through the same transform, shift included, so they keep their
    // place on the picture.
    for (QPointF& corner : document.frameCorners)
        corner = TransformPoint(corner, geometry.transform);
    document.origin = TransformPoint(document.origin, geometry.transform);

    // A layer cannot be resampled without blurring its two values; it is made
    // again from the new image with the thresholds that made it.
    RefreshDisplayImage();
    BinaryLayer& layer = document.binaryLayer;
    if (layer.exists()) {
        layer.pixels.clear();
        Binarize(document.displayImage, layer.lowerThreshold, layer.upperThreshold);
        NotifyDocumentObservers(&DocumentObserver::displayImagesInvalidated);
    }
    document.modified = true;
    NotifyDocumentObservers(&DocumentObserver::documentChanged);
    // Objects are transformed last, after documentChanged has been sent.
    TransformObjects(geometry.transform);
    return StraightenResult::Straightened;
}

void InstallStraightenTool() {
    // The result is dropped; the only feedback, the already-straight message, is shown inside
    // StraightenImage.
    TheObjectHooks().straightenImage = [](double angle) { StraightenImage(angle); };
}
