/*
 * Writes a decoded DICOM image as an uncompressed 24-bit bitmap: a 54-byte header of little-endian
 * fields, followed by the rows from bottom to top in blue, green, red order, each padded to a
 * multiple of four bytes.
 */
#include "orvdicom.h"

#include <cstdio>
#include <memory>

namespace {

// Bytes are written low first, whatever the host's byte order.
void Put16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

} // namespace

bool WriteBitmapFile(const DicomImage& image, const char* bitmapPath) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != size_t(image.width) * size_t(image.height) * 3)
        return false;
    // Rows are padded to 4 bytes: a width of 5 gives 15 bytes, rounded up to a 16-byte stride.
    const uint32_t stride = (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint64_t pixelBytes = uint64_t(stride) * uint32_t(image.height);
    // The file-size field is 32 bits, so the pixel data plus the 54-byte header must fit in it.
    if (pixelBytes > 0xFFFFFFFFull - 54)
        return false;

    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, uint32_t(54 + pixelBytes));
    Put32(header + 10, 54);
    Put32(header + 14, 40); // BITMAPINFOHEADER
    Put32(header + 18, uint32_t(image.width));
    Put32(header + 22, uint32_t(image.height)); // positive: bottom-up rows
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, uint32_t(pixelBytes));
    Put32(header + 38, 3780); // 96 dpi
    Put32(header + 42, 3780);

    std::unique_ptr<FILE, FileCloser> file(std::fopen(bitmapPath, "wb"));
    if (!file || std::fwrite(header, 1, sizeof header, file.get()) != sizeof header)
        return false;
    // Only the first width × 3 bytes are overwritten for each row, so the padding bytes stay zero.
    std::vector<uint8_t> row(stride, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* source = image.rgb.data() + size_t(y) * size_t(image.width) * 3;
        for (int x = 0; x < image.width; ++x) {
            row[x * 3] = source[x * 3 + 2]; // blue, green, red
            row[x * 3 + 1] = source[x * 3 + 1];
            row[x * 3 + 2] = source[x * 3];
        }
        if (std::fwrite(row.data(), 1, stride, file.get()) != stride)
            return false;
    }
    // A failed flush counts as a failed write; FileCloser closes the file on every return path.
    return std::fflush(file.get()) == 0;
}
