#include "model/image_snapshot.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int BytesPerPixel = 3;
constexpr size_t OutputChunk = 1 << 20; // also the input chunk when inflating

QImage Bgr888Copy(const QImage& image) {
    // convertToFormat hands back a shared copy when the format already
    // matches; copy() always duplicates the pixels.
    return image.format() == QImage::Format_BGR888 ? image.copy()
                                                   : image.convertToFormat(QImage::Format_BGR888);
}

// Each byte becomes its difference to the same channel of the pixel on its
// left: smooth image areas turn into runs of small values that deflate well.
void SubFilter(const uint8_t* row, uint8_t* out, size_t rowBytes) {
    for (size_t i = 0; i < rowBytes && i < BytesPerPixel; ++i)
        out[i] = row[i];
    for (size_t i = BytesPerPixel; i < rowBytes; ++i)
        out[i] = static_cast<uint8_t>(row[i] - row[i - BytesPerPixel]);
}

void SubUnfilter(uint8_t* row, size_t rowBytes) {
    for (size_t i = BytesPerPixel; i < rowBytes; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - BytesPerPixel]);
}

bool Deflate(const QImage& image, std::vector<uint8_t>& output) {
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return false;
    const size_t rowBytes = static_cast<size_t>(image.width()) * BytesPerPixel;
    bool ok = true;
    try {
        std::vector<uint8_t> filtered(rowBytes);
        for (int y = 0; y < image.height() && ok; ++y) {
            SubFilter(image.constScanLine(y), filtered.data(), rowBytes);
            stream.next_in = filtered.data();
            stream.avail_in = static_cast<uInt>(rowBytes);
            const int flush = y + 1 == image.height() ? Z_FINISH : Z_NO_FLUSH;
            int status = Z_OK;
            do {
                const size_t used = output.size();
                output.resize(used + OutputChunk);
                stream.next_out = output.data() + used;
                stream.avail_out = static_cast<uInt>(OutputChunk);
                status = deflate(&stream, flush);
                output.resize(used + OutputChunk - stream.avail_out);
            } while (status == Z_OK && (stream.avail_out == 0 || flush == Z_FINISH));
            ok = flush == Z_FINISH ? status == Z_STREAM_END
                                   : status == Z_OK || status == Z_BUF_ERROR;
        }
        output.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    deflateEnd(&stream);
    return ok;
}

QImage Inflate(const std::vector<uint8_t>& input, int width, int height) {
    QImage image(width, height, QImage::Format_BGR888);
    if (image.isNull())
        return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    const uint8_t* next = input.data();
    size_t remaining = input.size();
    const size_t rowBytes = static_cast<size_t>(width) * BytesPerPixel;
    const size_t padding = static_cast<size_t>(image.bytesPerLine()) - rowBytes;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        uint8_t* row = image.scanLine(y);
        stream.next_out = row;
        stream.avail_out = static_cast<uInt>(rowBytes);
        int status = Z_OK;
        while (stream.avail_out > 0 && status == Z_OK) {
            if (stream.avail_in == 0) {
                if (remaining == 0)
                    break;
                const size_t chunk = std::min<size_t>(remaining, OutputChunk);
                stream.next_in = const_cast<Bytef*>(next);
                stream.avail_in = static_cast<uInt>(chunk);
                next += chunk;
                remaining -= chunk;
            }
            status = inflate(&stream, Z_NO_FLUSH);
        }
        ok = stream.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
        SubUnfilter(row, rowBytes);
        std::memset(row + rowBytes, 0, padding);
    }
    inflateEnd(&stream);
    return ok ? image : QImage();
}

} // namespace

ImageSnapshot ImageSnapshot::take(const QImage& image, ImageSnapshotEncoding encoding) {
    ImageSnapshot snapshot;
    if (image.isNull())
        return snapshot;
    if (encoding == ImageSnapshotEncoding::Plain) {
        snapshot.plain_ = Bgr888Copy(image);
        if (snapshot.plain_.isNull())
            return {};
    } else {
        const QImage source = image.format() == QImage::Format_BGR888
                                  ? image
                                  : image.convertToFormat(QImage::Format_BGR888);
        if (source.isNull() || !Deflate(source, snapshot.deflated_))
            return {};
    }
    snapshot.width_ = image.width();
    snapshot.height_ = image.height();
    return snapshot;
}

std::size_t ImageSnapshot::byteCount() const {
    return static_cast<std::size_t>(plain_.sizeInBytes()) + deflated_.capacity();
}

QImage ImageSnapshot::restore() const& {
    if (isEmpty())
        return {};
    if (!plain_.isNull())
        return plain_.copy();
    return Inflate(deflated_, width_, height_);
}

QImage ImageSnapshot::restore() && {
    if (!plain_.isNull()) {
        // The snapshot is the only owner of these pixels, so handing them
        // over keeps the document's image unshared.
        QImage image = std::move(plain_);
        *this = ImageSnapshot();
        return image;
    }
    const ImageSnapshot& self = *this;
    return self.restore();
}
