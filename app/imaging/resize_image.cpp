/*
 * Scales the document. ScaledImage resamples the pixels and ScaledLayer samples the one-byte layer
 * by nearest neighbour. ResizeImage hands both to CommitGeometryChange, together with a step that
 * refreshes the display and scales the objects. The locked-ratio helpers share Proportional, which
 * computes in 64-bit integers and falls back to the other side when the divisor is not positive.
 */
#include "imaging/resize_image.h"

#include "imaging/display_image.h"
#include "imaging/image_commit.h"
#include "imaging/linear_enlarge.h"
#include "measure/object_transforms.h"
#include "model/document.h"

#include <cstddef>

namespace {

bool SideInRange(int side) {
    return side >= MinResizeSide && side <= MaxResizeSide;
}

int Proportional(int other, int value, int side) {
    // A zero or negative side would divide by zero, so the other value is returned unchanged.
    if (side <= 0)
        return other;
    // The product is formed in long long so sides up to 16000 cannot overflow it; 600 x 333 / 800
    // gives 249, truncated.
    return static_cast<int>(static_cast<long long>(other) * value / side);
}

} // namespace

QImage ScaledImage(const QImage& image, int width, int height) {
    if (image.isNull() || !SideInRange(width) || !SideInRange(height))
        return QImage();
    if (image.width() == width && image.height() == height)
        return image.convertToFormat(QImage::Format_BGR888).copy();
    if (CanEnlargeLinearly(image, width, height))
        return LinearEnlarged(image, width, height);
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_BGR888);
}

std::vector<uint8_t> ScaledLayer(const std::vector<uint8_t>& pixels, int oldWidth, int oldHeight,
                                 int newWidth, int newHeight) {
    if (oldWidth <= 0 || oldHeight <= 0 || newWidth <= 0 || newHeight <= 0 ||
        pixels.size() != static_cast<std::size_t>(oldWidth) * static_cast<std::size_t>(oldHeight))
        return {};
    std::vector<uint8_t> result(static_cast<std::size_t>(newWidth) *
                                static_cast<std::size_t>(newHeight));
    // Source columns are the same for every row, so they are computed once: old width 4 and new
    // width 6 give 0, 0, 1, 2, 2, 3. Every entry is below oldWidth because x is below newWidth.
    std::vector<std::ptrdiff_t> column(newWidth);
    for (int x = 0; x < newWidth; ++x)
        column[x] = static_cast<std::ptrdiff_t>(static_cast<long long>(x) * oldWidth / newWidth);
    for (int y = 0; y < newHeight; ++y) {
        // The source row follows the same rule, so it is always below oldHeight.
        const long long sourceY = static_cast<long long>(y) * oldHeight / newHeight;
        const uint8_t* in = pixels.data() + sourceY * oldWidth;
        uint8_t* out = result.data() + static_cast<std::ptrdiff_t>(y) * newWidth;
        for (int x = 0; x < newWidth; ++x)
            out[x] = in[column[x]];
    }
    return result;
}

int LockedHeightForWidth(int currentWidth, int currentHeight, int width) {
    return Proportional(currentHeight, width, currentWidth);
}

int LockedWidthForHeight(int currentWidth, int currentHeight, int height) {
    return Proportional(currentWidth, height, currentHeight);
}

bool ResizeImage(int width, int height, TransformCaller caller) {
    Document& document = TheDocument();
    if (!document.hasImage() || !SideInRange(width) || !SideInRange(height))
        return false;
    const int oldWidth = document.image.width();
    const int oldHeight = document.image.height();
    // The lambdas capture locals by reference, so they are valid only while this call runs.
    const GeometryChange change{
        [&](const QImage& image) { return ScaledImage(image, width, height); },
        [&](const std::vector<uint8_t>& layer) {
            return ScaledLayer(layer, oldWidth, oldHeight, width, height);
        },
        [&] {
            RefreshDisplayImage(); // intensity measures sample the new display image
            // Factors are new over old: going from 800 to 400 wide gives 0.5. oldWidth and
            // oldHeight were read before the commit, so they are the sizes before scaling.
            ScaleObjects(static_cast<double>(width) / oldWidth,
                         static_cast<double>(height) / oldHeight);
        }};
    return CommitGeometryChange(change, caller);
}
