/*
 * Turns and flips pixels in one template, TransformPixels, used for three-byte image pixels and
 * for one-byte layer pixels. RotateFlipImage and RotateFlipBytes wrap it with checks and fresh
 * destinations. RotateFlip passes both to CommitGeometryChange, together with a step that maps the
 * frame corners, the origin and the objects through one point transform. Only quarter turns swap
 * width and height; flips keep the size.
 */
#include "imaging/rotate_flip.h"

#include "imaging/display_image.h"
#include "imaging/image_commit.h"
#include "imaging/pixel_access.h"
#include "model/document.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

namespace {

bool QuarterTurn(TransformKind kind) {
    return kind == TransformKind::RotateRight || kind == TransformKind::RotateLeft;
}

// Rotation is the one kind refused here, and each of the three public functions checks it first.
bool QuarterTurnOrFlipKind(TransformKind kind) {
    return kind != TransformKind::Rotation;
}

// Turns are done in square tiles, so that both the rows read and the rows
// written stay in the cache while a tile is copied.
constexpr int Tile = 32;

// Copies the pixels of `bytesPerPixel` bytes each from a width x height
// source into the turned or flipped destination (whose size is that after
// the transform). Destination pixel (dx, dy) comes from:
//   RotateRight: (dy, height - 1 - dx);  RotateLeft: (width - 1 - dy, dx);
//   FlipHorizontal: (width - 1 - dx, dy); FlipVertical: (dx, height - 1 - dy).
template <int bytesPerPixel>
void TransformPixels(const uint8_t* source, std::ptrdiff_t sourceStride, int width, int height,
                     uint8_t* destination, std::ptrdiff_t destinationStride, TransformKind kind) {
    // Only the pixel bytes of a row are copied, never its padding; the two strides move between
    // rows.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    switch (kind) {
    case TransformKind::FlipVertical:
        // A vertical flip keeps each row intact, so one memcpy per row moves it to the mirrored
        // row.
        for (int y = 0; y < height; ++y)
            std::memcpy(destination + y * destinationStride,
                        source + (height - 1 - y) * sourceStride, rowBytes);
        return;
    case TransformKind::FlipHorizontal:
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = source + y * sourceStride;
            uint8_t* out = destination + y * destinationStride;
            // Pixel x lands at width - 1 - x: with width 4, pixels 0, 1, 2, 3 go to 3, 2, 1, 0.
            for (int x = 0; x < width; ++x)
                std::memcpy(out + static_cast<std::ptrdiff_t>(width - 1 - x) * bytesPerPixel,
                            in + static_cast<std::ptrdiff_t>(x) * bytesPerPixel, bytesPerPixel);
        }
        return;
    case TransformKind::RotateRight:
    case TransformKind::RotateLeft: {
        const bool right = kind == TransformKind::RotateRight;
        // The destination is height wide and width high. tileY and tileX walk it in 32 x 32
        // blocks, and std::min cuts the last block short.
        const int newWidth = height;
        const int newHeight = width;
        for (int tileY = 0; tileY < newHeight; tileY += Tile) {
            const int endY = std::min(tileY + Tile, newHeight);
            for (int tileX = 0; tileX < newWidth; tileX += Tile) {
                const int endX = std::min(tileX + Tile, newWidth);
                for (int dy = tileY; dy < endY; ++dy) {
                    uint8_t* out = destination + dy * destinationStride;
                    // Within a destination row the source column is fixed, and only the source row
                    // changes with dx. For a 4 x 3 source turned right, destination (0, 0) reads
                    // source (0, 2), its bottom-left pixel.
                    const std::ptrdiff_t sourceX = right ? dy : width - 1 - dy;
                    for (int dx = tileX; dx < endX; ++dx) {
                        const std::ptrdiff_t sourceY = right ? height - 1 - dx : dx;
                        std::memcpy(out + static_cast<std::ptrdiff_t>(dx) * bytesPerPixel,
                                    source + sourceY * sourceStride + sourceX * bytesPerPixel,
                                    bytesPerPixel);
                    }
                }
            }
        }
        return;
    }
    case TransformKind::Rotation:
        // Rotation writes nothing; RotateFlipImage and RotateFlipBytes reject it before making a
        // destination.
        return;
    }
}

} // namespace

QImage RotateFlipImage(const QImage& image, TransformKind kind) {
    if (!QuarterTurnOrFlipKind(kind))
        return QImage();
    const std::optional<ConstPixelView> source = ReadPixels(image);
    if (!source)
        return QImage();
    const bool turn = QuarterTurn(kind);
    // NewImage leaves the pixels uninitialised, but TransformPixels writes every destination pixel
    // of each accepted kind, so none stays unset.
    QImage result =
        NewImage(turn ? source->height : source->width, turn ? source->width : source->height);
    // LockPixels gives nothing for a null image, so a failed allocation in NewImage reaches the
    // caller as a null result.
    const std::optional<PixelView> destination = LockPixels(result, PixelAccess::Write);
    if (!destination)
        return QImage();
    TransformPixels<3>(source->firstRow, source->stride, source->width, source->height,
                       destination->firstRow, destination->stride, kind);
    return result;
}

std::vector<uint8_t> RotateFlipBytes(const std::vector<uint8_t>& bytes, int width, int height,
                                     TransformKind kind) {
    if (!QuarterTurnOrFlipKind(kind) || width <= 0 || height <= 0 ||
        bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    // A turn or flip keeps the byte count, so the result has the input's size. The strides are
    // width in and the new width out, because the buffer has no padding.
    std::vector<uint8_t> result(bytes.size());
    const int newWidth = QuarterTurn(kind) ? height : width;
    TransformPixels<1>(bytes.data(), width, width, height, result.data(), newWidth, kind);
    return result;
}

bool RotateFlip(TransformKind kind, TransformCaller caller) {
    Document& document = TheDocument();
    if (!document.hasImage() || !QuarterTurnOrFlipKind(kind))
        return false;
    // Decided before the commit, against the origin and height as they are now. A default origin
    // is later placed anew at the bottom-left instead of being transformed.
    const bool defaultOrigin = document.origin.x() == 0 && document.origin.y() == document.height;
    const int oldWidth = document.image.width();
    const int oldHeight = document.image.height();
    // The lambdas capture kind and the old sizes by reference, so they are valid only during this
    // call.
    const GeometryChange change{[&](const QImage& image) { return RotateFlipImage(image, kind); },
                                [&](const std::vector<uint8_t>& layer) {
                                    return RotateFlipBytes(layer, oldWidth, oldHeight, kind);
                                },
                                [&] {
                                    const PointTransform transform =
                                        QuarterTurnOrFlip(kind, document.width, document.height);
                                    // The frame corners and the origin go through the same
                                    // transform as the objects, so they keep their place on the
                                    // pixels.
                                    for (QPointF& corner : document.frameCorners)
                                        corner = TransformPoint(corner, transform);
                                    document.origin =
                                        defaultOrigin ? QPointF(0, document.height)
                                                      : TransformPoint(document.origin, transform);
                                    // The display image is refreshed before the objects are
                                    // transformed, the same order ResizeImage uses so that
                                    // intensity measures sample the new display image.
                                    RefreshDisplayImage();
                                    TransformObjects(transform);
                                }};
    return CommitGeometryChange(change, caller);
}
