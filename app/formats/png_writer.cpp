#include "formats/png_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// Chosen by measurement on 20-megapixel images (5477 x 3651): level 1 with
// the Average filter on every row deflated a photograph-like image to 30.5 MB
// in 0.37 s and a photograph decoded from a camera JPEG to 50.7 MB in 0.56 s;
// level 2 was 6% smaller on the first and no smaller on the second, at twice
// the time; Sub, Up and Paeth on every row, and libpng's per-row choice by
// the least sum of absolute values, were no smaller than Average and the
// per-row choice cost 0.6 s of filtering. zlib's level 1 took 0.6 s for a
// file 7% larger.
constexpr int DeflateLevel = 1;
constexpr uint8_t AverageFilter = 3;

constexpr std::array<uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Rows converted through Qt are converted this many at a time.
constexpr int ConversionBandRows = 64;

struct PixelLayout {
    uint8_t colourType;
    int channels;
    QImage::Format rowFormat; // the QImage format whose bytes are PNG's
};

PixelLayout LayoutOf(const QImage& image) {
    if (image.format() == QImage::Format_Grayscale8 ||
        image.format() == QImage::Format_Grayscale16)
        return {0, 1, QImage::Format_Grayscale8};
    if (image.hasAlphaChannel())
        return {6, 4, QImage::Format_RGBA8888};
    return {2, 3, QImage::Format_RGB888};
}

// The image's rows in PNG's byte order, asked for top to bottom. A row stays
// valid while the next one is read, so that it can serve as the row above.
class RowReader {
public:
    RowReader(const QImage& image, const PixelLayout& layout)
        : image_(image), layout_(layout),
          rowBytes_(static_cast<size_t>(image.width()) * static_cast<size_t>(layout.channels)) {}

    // False when memory for the rows with swapped bytes runs out.
    bool prepare() {
        if (image_.format() != QImage::Format_BGR888)
            return true;
        for (std::unique_ptr<uint8_t[]>& row : swapped_)
            row.reset(new (std::nothrow) uint8_t[rowBytes_]);
        return swapped_[0] && swapped_[1];
    }

    // Row y, or nullptr when a conversion ran out of memory.
    const uint8_t* row(int y) {
        const QImage::Format format = image_.format();
        if (format == layout_.rowFormat)
            return image_.constScanLine(y);
        if (format == QImage::Format_BGR888)
            return swappedRow(y);
        return convertedRow(y);
    }

private:
    const uint8_t* swappedRow(int y) {
        const uint8_t* source = image_.constScanLine(y);
        uint8_t* target = swapped_[y & 1].get();
        for (size_t i = 0; i < rowBytes_; i += 3) {
            target[i] = source[i + 2];
            target[i + 1] = source[i + 1];
            target[i + 2] = source[i];
        }
        return target;
    }

    // Bands alternate between two images, so the last row of one band is
    // still there when the first row of the next is filtered.
    const uint8_t* convertedRow(int y) {
        const int band = y / ConversionBandRows;
        QImage& converted = bands_[band & 1];
        if (y % ConversionBandRows == 0) {
            const int rows = std::min(ConversionBandRows, image_.height() - y);
            // A view of the band's rows, no copy.
            QImage view(image_.constScanLine(y), image_.width(), rows, image_.bytesPerLine(),
                        image_.format());
            if (image_.format() == QImage::Format_Indexed8 ||
                image_.format() == QImage::Format_Mono ||
                image_.format() == QImage::Format_MonoLSB)
                view.setColorTable(image_.colorTable());
            converted = view.convertToFormat(layout_.rowFormat);
            if (converted.isNull())
                return nullptr;
        }
        return converted.constScanLine(y % ConversionBandRows);
    }

    const QImage& image_;
    PixelLayout layout_;
    size_t rowBytes_;
    std::array<std::unique_ptr<uint8_t[]>, 2> swapped_;
    std::array<QImage, 2> bands_;
};

// PNG's Average filter: each byte minus the mean, rounded down, of the byte
// one pixel to the left and the byte above (zero outside the image).
void FilterAverage(const uint8_t* row, const uint8_t* above, uint8_t* out, size_t size,
                   size_t pixelBytes) {
    for (size_t i = 0; i < pixelBytes; ++i)
        out[i] = static_cast<uint8_t>(row[i] - (above[i] >> 1));
    for (size_t i = pixelBytes; i < size; ++i)
        out[i] = static_cast<uint8_t>(row[i] - ((row[i - pixelBytes] + above[i]) >> 1));
}

void PutUInt32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// One chunk: length, type, data, CRC of type and data. The data goes to the
// sink as it is, uncopied.
bool WriteChunk(const PngSink& sink, const char (&type)[5], std::span<const uint8_t> data) {
    std::array<uint8_t, 8> head {};
    PutUInt32(head.data(), static_cast<uint32_t>(data.size()));
    std::memcpy(head.data() + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, head.data() + 4, 4);
    // Never with a null pointer: libdeflate_crc32 then answers its starting
    // value, whatever the CRC so far.
    if (!data.empty())
        crc = libdeflate_crc32(crc, data.data(), data.size());
    std::array<uint8_t, 4> tail {};
    PutUInt32(tail.data(), crc);
    return sink(head) && (data.empty() || sink(data)) && sink(tail);
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

} // namespace

std::optional<EncodedPng> EncodePng(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    const PixelLayout layout = LayoutOf(image);
    const auto width = static_cast<size_t>(image.width());
    const auto height = static_cast<size_t>(image.height());
    const auto pixelBytes = static_cast<size_t>(layout.channels);
    const size_t rowBytes = width * pixelBytes;
    if (rowBytes + 1 > std::numeric_limits<size_t>::max() / height)
        return std::nullopt;
    const size_t filteredSize = (rowBytes + 1) * height;

    RowReader rows(image, layout);
    std::unique_ptr<uint8_t[]> filtered(new (std::nothrow) uint8_t[filteredSize]);
    std::unique_ptr<uint8_t[]> zeroRow(new (std::nothrow) uint8_t[rowBytes]());
    if (!filtered || !zeroRow || !rows.prepare())
        return std::nullopt;
    const uint8_t* above = zeroRow.get();
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = rows.row(static_cast<int>(y));
        if (!row)
            return std::nullopt;
        uint8_t* out = filtered.get() + y * (rowBytes + 1);
        out[0] = AverageFilter;
        FilterAverage(row, above, out + 1, rowBytes, pixelBytes);
        above = row;
    }
    zeroRow.reset();

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(DeflateLevel));
    if (!compressor)
        return std::nullopt;
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredSize);
    EncodedPng png;
    png.zlibStream.reset(new (std::nothrow) uint8_t[bound]);
    if (!png.zlibStream)
        return std::nullopt;
    // Within the bound the compression cannot run out of room.
    png.zlibStreamSize = libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredSize,
                                                  png.zlibStream.get(), bound);
    if (png.zlibStreamSize == 0)
        return std::nullopt;
    png.width = static_cast<uint32_t>(image.width());
    png.height = static_cast<uint32_t>(image.height());
    png.colourType = layout.colourType;
    png.dotsPerMeterX = image.dotsPerMeterX();
    png.dotsPerMeterY = image.dotsPerMeterY();
    return png;
}

bool WritePng(const EncodedPng& png, const PngSink& sink) {
    std::array<uint8_t, 13> header {};
    PutUInt32(header.data(), png.width);
    PutUInt32(header.data() + 4, png.height);
    header[8] = 8; // bits per sample
    header[9] = png.colourType;
    // header[10..12]: deflate, adaptive filtering, no interlace (all zero)
    if (!sink(Signature) || !WriteChunk(sink, "IHDR", header))
        return false;

    if (png.dotsPerMeterX > 0 && png.dotsPerMeterY > 0) {
        std::array<uint8_t, 9> resolution {};
        PutUInt32(resolution.data(), static_cast<uint32_t>(png.dotsPerMeterX));
        PutUInt32(resolution.data() + 4, static_cast<uint32_t>(png.dotsPerMeterY));
        resolution[8] = 1; // the unit is the metre
        if (!WriteChunk(sink, "pHYs", resolution))
            return false;
    }

    const std::span<const uint8_t> stream(png.zlibStream.get(), png.zlibStreamSize);
    for (size_t offset = 0; offset < stream.size(); offset += PngIdatChunkBytes) {
        const size_t size = std::min(PngIdatChunkBytes, stream.size() - offset);
        if (!WriteChunk(sink, "IDAT", stream.subspan(offset, size)))
            return false;
    }
    return WriteChunk(sink, "IEND", {});
}
