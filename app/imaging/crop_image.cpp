/*
 * Cuts the document to a rectangle and keeps the Crop dialog's rectangle object in step. CropImage
 * checks the size and then passes CommitGeometryChange three steps: CroppedImage for the image,
 * CroppedLayer for the one-byte-per-pixel layer, and a callback that shifts frame corners, origin
 * and objects. ResizeCropRectangle reshapes the crop rectangle object about its centre.
 * AcceptCropRectangle and DiscardCropRectangle take it out through RemoveCropRectangle and restore
 * the selection tool. Accepting then crops at CropRectangleTopLeft.
 */
#include "imaging/crop_image.h"

#include "imaging/display_image.h"
#include "imaging/image_commit.h"
#include "imaging/pixel_access.h"
#include "measure/object_operations.h"
#include "measure/object_transforms.h"
#include "model/document.h"
#include "model/document_events.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool SideInRange(int side) {
    return side >= 1 && side <= MaxCropSide;
}

// Takes the crop rectangle out of the document.
std::optional<MeasureObject> RemoveCropRectangle() {
    Document& document = TheDocument();
    std::optional<MeasureObject> rectangle;
    // Only the first listed crop rectangle is taken. The loop breaks right after erase, so the
    // invalidated iterator is never used.
    for (auto object = document.objects.begin(); object != document.objects.end(); ++object)
        if (object->toolType == tool::CropRectangle) {
            rectangle = std::move(*object);
            document.objects.erase(object);
            break;
        }
    // The rectangle still being drawn is used only when none is listed. The reset leaves it empty
    // whatever the move left behind.
    if (!rectangle && document.objectUnderConstruction &&
        document.objectUnderConstruction->toolType == tool::CropRectangle) {
        rectangle = std::move(document.objectUnderConstruction);
        document.objectUnderConstruction.reset();
    }
    // Observers are told to redraw only when something was removed.
    if (rectangle)
        NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    return rectangle;
}

void SelectionToolAgain() {
    TheDocument().currentTool = tool::Selection;
    NotifyDocumentObservers(&DocumentObserver::currentToolChanged, tool::Selection);
}

} // namespace

QImage CroppedImage(const QImage& image, const QRect& rectangle) {
    const std::optional<ConstPixelView> source = ReadPixels(image);
    if (!source || !SideInRange(rectangle.width()) || !SideInRange(rectangle.height()))
        return QImage();
    QImage result = NewImage(rectangle.width(), rectangle.height());
    const std::optional<PixelView> destination = LockPixels(result, PixelAccess::Write);
    if (!destination)
        return QImage();
    // Each output row is filled with grey first, and only the overlap with the old image is copied
    // over it. Image 100 x 80, rectangle (-10, 5, 50, 20): the overlap is (0, 5, 40, 20), so each
    // row copies 40 pixels to byte offset 30.
    const QRect inside = rectangle.intersected(QRect(0, 0, source->width, source->height));
    for (int y = 0; y < destination->height; ++y) {
        uint8_t* out = destination->row(y);
        std::memset(out, CropBackgroundGrey, static_cast<std::size_t>(destination->width) * 3);
        const int sourceY = rectangle.y() + y;
        // QRect's bottom() is the last row inside, so this test is inclusive.
        if (inside.isEmpty() || sourceY < inside.top() || sourceY > inside.bottom())
            continue;
        std::memcpy(out + static_cast<std::ptrdiff_t>(inside.left() - rectangle.x()) * 3,
                    source->row(sourceY) + static_cast<std::ptrdiff_t>(inside.left()) * 3,
                    static_cast<std::size_t>(inside.width()) * 3);
    }
    return result;
}

std::vector<uint8_t> CroppedLayer(const std::vector<uint8_t>& pixels, int width, int height,
                                  const QRect& rectangle) {
    if (width <= 0 || height <= 0 || !SideInRange(rectangle.width()) ||
        !SideInRange(rectangle.height()) ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    // The vector starts zero-filled, so everything outside the old layer stays clear. A rectangle
    // wholly outside gives an all-zero layer of its size.
    std::vector<uint8_t> result(static_cast<std::size_t>(rectangle.width()) *
                                static_cast<std::size_t>(rectangle.height()));
    const QRect inside = rectangle.intersected(QRect(0, 0, width, height));
    if (inside.isEmpty())
        return result;
    for (int sourceY = inside.top(); sourceY <= inside.bottom(); ++sourceY)
        std::memcpy(result.data() +
                        static_cast<std::ptrdiff_t>(sourceY - rectangle.y()) * rectangle.width() +
                        (inside.left() - rectangle.x()),
                    pixels.data() + static_cast<std::ptrdiff_t>(sourceY) * width + inside.left(),
                    static_cast<std::size_t>(inside.width()));
    return result;
}

QPoint CropRectangleTopLeft(const MeasureObject& cropRectangle) {
    const std::vector<QPointF>& p = cropRectangle.points;
    if (p.empty())
        return QPoint();
    if (p.size() < 4) {
        const QPointF last = p.back();
        // static_cast truncates toward zero, so -2.7 becomes -2, not -3.
        return QPoint(static_cast<int>(std::min(p[0].x(), last.x())),
                      static_cast<int>(std::min(p[0].y(), last.y())));
    }
    return QPoint(static_cast<int>(std::min(p[0].x(), p[1].x())),
                  static_cast<int>(std::min(p[0].y(), p[3].y())));
}

bool CropImage(int x, int y, int width, int height, TransformCaller caller) {
    Document& document = TheDocument();
    if (!document.hasImage() || !SideInRange(width) || !SideInRange(height))
        return false;
    // The rectangle's far edge must stay a 32-bit coordinate.
    if (static_cast<long long>(x) + width > 2147483647LL ||
        static_cast<long long>(y) + height > 2147483647LL)
        return false;
    const QRect rectangle(x, y, width, height);
    // The old size is read here because CroppedLayer needs it to index the old layer. The lambdas
    // capture locals by reference and are valid only during this call.
    const int oldWidth = document.image.width();
    const int oldHeight = document.image.height();
    const GeometryChange change{[&](const QImage& image) { return CroppedImage(image, rectangle); },
                                [&](const std::vector<uint8_t>& layer) {
                                    return CroppedLayer(layer, oldWidth, oldHeight, rectangle);
                                },
                                [&] {
                                    const QPointF shift(-x, -y);
                                    for (QPointF& corner : document.frameCorners)
                                        corner += shift;
                                    document.origin += shift;
                                    MapObjectPoints([shift](QPointF p) { return p + shift; });
                                    RefreshDisplayImage();
                                    RecomputeAll(true);
                                }};
    return CommitGeometryChange(change, caller);
}

bool ResizeCropRectangle(int width, int height) {
    if (width < 1 || height < 1)
        return false;
    Document& document = TheDocument();
    const auto rectangle = std::ranges::find_if(document.objects, [](const MeasureObject& object) {
        return object.toolType == tool::CropRectangle && object.points.size() == 4;
    });
    if (rectangle == document.objects.end())
        return false;
    // Corners 0 and 3 share their x, 1 and 2 theirs; 0 and 1 share their y,
    // 2 and 3 theirs. Each pair keeps its side of the centre.
    std::vector<QPointF>& p = rectangle->points;
    const auto span = [](double from, double to, int size) {
        const double centre = (from + to) / 2;
        const double half = size / 2.0;
        // From 10 to 50 with size 20: centre 30, half 10, giving (20, 40). From 50 to 10 gives
        // (40, 20), so each corner keeps its side. An odd size puts corners on half pixels.
        return from <= to ? std::pair(centre - half, centre + half)
                          : std::pair(centre + half, centre - half);
    };
    // Only p[0], p[1] and p[3] are read; p[2] is rebuilt from them.
    const auto [x0, x1] = span(p[0].x(), p[1].x(), width);
    const auto [y0, y2] = span(p[0].y(), p[3].y(), height);
    p[0] = QPointF(x0, y0);
    p[1] = QPointF(x1, y0);
    p[2] = QPointF(x1, y2);
    p[3] = QPointF(x0, y2);
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    return true;
}

bool AcceptCropRectangle(int width, int height) {
    const std::optional<MeasureObject> rectangle = RemoveCropRectangle();
    SelectionToolAgain();
    if (!rectangle)
        return false;
    const QPoint topLeft = CropRectangleTopLeft(*rectangle);
    // Width and height come from the dialog fields, not from the rectangle's corners; only its
    // top-left corner is used.
    return CropImage(topLeft.x(), topLeft.y(), width, height);
}

void DiscardCropRectangle() {
    // The removed rectangle is dropped, and whether one existed does not matter here.
    RemoveCropRectangle();
    SelectionToolAgain();
}
