#include "imaging/linear_enlarge.h"

#include "imaging/neighbourhood_buffers.h"

#include <QColorSpace>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Source positions are 16.16 fixed point in an int.
constexpr int MaxSourceSide = 32767;
constexpr int FixedOne = 1 << 16;
constexpr int FixedHalf = 1 << 15;
// The interpolation restarts its position from the exact mapping every
// this many output pixels of a row; in between it adds a truncated step.
constexpr int RestartPixels = 2048;

// The mapping from output to source pixel centres along one axis: the
// inverse of the scale d / s, moved by 1/65536 of an output pixel.
struct AxisMapping {
    double scale = 0;
    double shift = 0;
};

AxisMapping MappingFor(int s, int d) {
    const double forward = static_cast<double>(d) / s;
    AxisMapping mapping;
    mapping.scale = 1.0 / forward;
    mapping.shift = -(forward / 65536.0) / forward;
    return mapping;
}

// 16.16 source position of output pixel i, less half a pixel.
int FixedPosition(const AxisMapping& mapping, int i) {
    return static_cast<int>((mapping.scale * (i + 0.5) + mapping.shift) * FixedOne) - FixedHalf;
}

// The two neighbouring samples of a position among `size`, the same one
// twice beyond either end, and the weight of the second in 1/256.
struct Sample {
    int first;
    int second;
    int weight;
};

Sample SampleAt(int position, int size) {
    const int whole = position >> 16;
    Sample sample{whole, whole + 1, (position & 0xffff) >> 8};
    if (whole < 0)
        sample.first = sample.second = 0;
    else if (whole >= size - 1)
        sample.first = sample.second = size - 1;
    return sample;
}

// One output row: first between the two source rows (weight `down` of the
// lower one), then across, each step truncated to a byte. `left` and `right`
// are the byte offsets of the two source pixels of every output pixel.
ORVALIS_ROW_KERNEL void EnlargeRow(const uint8_t* __restrict upper, const uint8_t* __restrict lower,
                                   int down, int sourceBytes, const int* __restrict left,
                                   const int* __restrict right, const int* __restrict across,
                                   int width, uint16_t* __restrict between,
                                   uint8_t* __restrict out) {
    const int up = 256 - down;
    for (int i = 0; i < sourceBytes; ++i)
        between[i] = static_cast<uint16_t>((upper[i] * up + lower[i] * down) >> 8);
    for (int x = 0; x < width; ++x) {
        const uint16_t* a = between + left[x];
        const uint16_t* b = between + right[x];
        const int w = across[x];
        const int v = 256 - w;
        out[3 * x] = static_cast<uint8_t>((a[0] * v + b[0] * w) >> 8);
        out[3 * x + 1] = static_cast<uint8_t>((a[1] * v + b[1] * w) >> 8);
        out[3 * x + 2] = static_cast<uint8_t>((a[2] * v + b[2] * w) >> 8);
    }
}

} // namespace

bool CanEnlargeLinearly(const QImage& image, int width, int height) {
    if (image.isNull() || image.format() != QImage::Format_BGR888 ||
        image.width() > MaxSourceSide || image.height() > MaxSourceSide || width < image.width() ||
        height < image.height())
        return false;
    // Beyond 256 times the step is below one fixed-point unit.
    const AxisMapping x = MappingFor(image.width(), width);
    const AxisMapping y = MappingFor(image.height(), height);
    return x.scale * x.scale > 1.0 / 65536 && y.scale * y.scale > 1.0 / 65536;
}

QImage LinearEnlarged(const QImage& image, int width, int height) {
    const AxisMapping columns = MappingFor(image.width(), width);
    const AxisMapping rows = MappingFor(image.height(), height);
    // Byte offsets of both source pixels of every output column and the
    // weight of the second.
    std::vector<int> left(width);
    std::vector<int> right(width);
    std::vector<int> across(width);
    const int step = static_cast<int>(columns.scale * FixedOne);
    int position = 0;
    for (int x = 0; x < width; ++x) {
        if (x % RestartPixels == 0)
            position = FixedPosition(columns, x);
        const Sample sample = SampleAt(position, image.width());
        left[x] = 3 * sample.first;
        right[x] = 3 * sample.second;
        across[x] = sample.weight;
        position += step;
    }
    QImage result(width, height, QImage::Format_BGR888);
    if (result.isNull())
        return QImage();
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    result.setDevicePixelRatio(image.devicePixelRatio());
    for (const QString& key : image.textKeys())
        result.setText(key, image.text(key));
    result.setColorSpace(image.colorSpace());

    const int sourceBytes = 3 * image.width();
    const std::ptrdiff_t stride = image.bytesPerLine();
    const uint8_t* source = image.constBits();
    const std::ptrdiff_t outStride = result.bytesPerLine();
    uint8_t* out = result.bits();
    RunInRowBands(
        height, static_cast<std::size_t>(width) * 3,
        [&] { return std::vector<uint16_t>(sourceBytes); },
        [&](std::vector<uint16_t>& between, int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const Sample sample = SampleAt(FixedPosition(rows, y), image.height());
                EnlargeRow(source + sample.first * stride, source + sample.second * stride,
                           sample.weight, sourceBytes, left.data(), right.data(), across.data(),
                           width, between.data(), out + y * outStride);
            }
        });
    return result;
}
