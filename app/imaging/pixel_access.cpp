/*
 * Gives direct byte access to Format_BGR888 images as views, creates pooled images with defined
 * padding, and converts between those pixels and one-byte-per-pixel grey buffers. Each view
 * carries the image's bytes per line as its stride, so a row begins at that many bytes times its
 * index.
 */
#include "imaging/pixel_access.h"

#include "model/image_buffers.h"

#include <algorithm>
#include <cstring>

std::optional<PixelView> LockPixels(QImage& image, PixelAccess mode) {
    // Other formats are refused, not converted, so every view has exactly three bytes per pixel.
    if (image.isNull() || image.format() != QImage::Format_BGR888)
        return std::nullopt;
    uint8_t* bits = image.bits(); // detaches a shared image
    if (!bits)
        return std::nullopt;
    return PixelView{bits, static_cast<int>(image.bytesPerLine()), image.width(), image.height(),
                     mode};
}

std::optional<ConstPixelView> ReadPixels(const QImage& image) {
    if (image.isNull() || image.format() != QImage::Format_BGR888)
        return std::nullopt;
    return ConstPixelView{image.constBits(), static_cast<int>(image.bytesPerLine()), image.width(),
                          image.height()};
}

QImage CopyImage(const QImage& image) {
    if (image.isNull())
        return QImage();
    // Other formats are converted by Qt, which yields the BGR888 copy directly.
    if (image.format() != QImage::Format_BGR888)
        return image.convertToFormat(QImage::Format_BGR888);
    // The whole buffer, padding included: left uninitialised, the padding
    // would be reported by sanitizers when the copy is hashed or compared as
    // a whole.
    QImage copy = PooledImage(image.width(), image.height(), QImage::Format_BGR888);
    if (copy.isNull())
        return QImage();
    // With equal strides, a single copy over the whole buffer takes the padding along too.
    if (copy.bytesPerLine() == image.bytesPerLine()) {
        std::memcpy(copy.bits(), image.constBits(), static_cast<std::size_t>(image.sizeInBytes()));
    } else {
        // With different strides, each row is copied up to the shorter stride.
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(copy.scanLine(y), image.constScanLine(y),
                        static_cast<std::size_t>(std::min(copy.bytesPerLine(), image.bytesPerLine())));
    }
    CopyImageMetadata(image, copy);
    return copy;
}

QImage NewImage(int width, int height) {
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image = PooledImage(width, height, QImage::Format_BGR888);
    if (image.isNull())
        return QImage();
    // Padding is never written by the operations: give it a defined value.
    const int used = 3 * width;
    const int stride = static_cast<int>(image.bytesPerLine());
    // Width 5 uses 15 bytes, so with a stride of 16 one padding byte per row is zeroed.
    if (stride > used)
        for (int y = 0; y < height; ++y)
            std::memset(image.scanLine(y) + used, 0, stride - used);
    return image;
}

GreyBuffer ExtractFirstByte(const ConstPixelView& source) {
    GreyBuffer grey;
    grey.width = source.width;
    grey.height = source.height;
    grey.bytes.resize(static_cast<std::size_t>(source.width) * source.height);
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* in = source.row(y);
        uint8_t* out = grey.row(y);
        for (int x = 0; x < source.width; ++x)
            out[x] = FirstByteGrey(in + 3 * x);
    }
    return grey;
}

bool WriteGreyBuffer(const PixelView& destination, const GreyBuffer& grey) {
    // The size check also refuses a grey buffer holding fewer bytes than width times height.
    if (grey.width != destination.width || grey.height != destination.height ||
        grey.bytes.size() != static_cast<std::size_t>(grey.width) * grey.height)
        return false;
    for (int y = 0; y < destination.height; ++y) {
        const uint8_t* in = grey.row(y);
        uint8_t* out = destination.row(y);
        for (int x = 0; x < destination.width; ++x) {
            // The same value goes into all three bytes, so each output pixel is a neutral grey.
            out[3 * x] = in[x];
            out[3 * x + 1] = in[x];
            out[3 * x + 2] = in[x];
        }
    }
    return true;
}
