#include "imaging/linear_enlarge.h"

#include "imaging/neighbourhood_buffers.h"

#include <QColorSpace>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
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

// Three 16-bit values from `p` in the low lanes of a 64-bit word (the
// fourth lane holds whatever follows and is dropped by the caller).
static_assert(std::endian::native == std::endian::little, "lanes are laid out little-endian");
inline uint64_t LoadLanes(const uint16_t* p) {
    uint64_t lanes;
    std::memcpy(&lanes, p, sizeof lanes);
    return lanes;
}

// (upper x (256 - down) + lower x down) / 256, truncated. Every sum fits 16
// bits, so the compiler can work on 16-bit lanes.
ORVALIS_ROW_KERNEL void BlendRows(const uint8_t* __restrict upper, const uint8_t* __restrict lower,
                                  int down, int count, uint16_t* __restrict out) {
    const uint16_t lowerWeight = static_cast<uint16_t>(down);
    const uint16_t upperWeight = static_cast<uint16_t>(256 - down);
    const auto one = [&](int i) {
        out[i] = static_cast<uint16_t>(
            static_cast<uint16_t>(upper[i] * upperWeight + lower[i] * lowerWeight) >> 8);
    };
    // Fixed blocks let the compiler use vector instructions.
    constexpr int Block = 16;
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            one(i + j);
    for (; i < count; ++i)
        one(i);
}

// One output row: first between the two source rows (weight `down` of the
// lower one), then across, each step truncated to a byte. `left` and `right`
// are the offsets of the two source pixels of every output pixel in
// `between`, which has room for one more value past the row. The three
// channels of a pixel are interpolated across at once in 16-bit lanes of one
// word: no lane exceeds 255 x 256, so none carries into the next.
void EnlargeRow(const uint8_t* __restrict upper, const uint8_t* __restrict lower, int down,
                int sourceBytes, const int* __restrict left, const int* __restrict right,
                const int* __restrict across, int width, uint16_t* __restrict between,
                uint8_t* __restrict out) {
    BlendRows(upper, lower, down, sourceBytes, between);
    const auto pixel = [&](int x) {
        const uint64_t w = static_cast<uint64_t>(across[x]);
        const uint64_t sum =
            (LoadLanes(between + left[x]) * (256 - w) + LoadLanes(between + right[x]) * w) >> 8;
        return static_cast<uint32_t>((sum & 0xff) | ((sum >> 8) & 0xff00) |
                                     ((sum >> 16) & 0xff0000));
    };
    // Four bytes stored per pixel, the fourth overwritten by the next one.
    for (int x = 0; x < width - 1; ++x) {
        const uint32_t bytes = pixel(x);
        std::memcpy(out + 3 * x, &bytes, sizeof bytes);
    }
    const uint32_t last = pixel(width - 1);
    out[3 * width - 3] = static_cast<uint8_t>(last);
    out[3 * width - 2] = static_cast<uint8_t>(last >> 8);
    out[3 * width - 1] = static_cast<uint8_t>(last >> 16);
}

} // namespace

bool CanEnlargeLinearly(const QImage& image, int width, int height) {
    if (image.isNull() || image.format() != QImage::Format_BGR888 ||
        image.width() > MaxSourceSide || image.height() > MaxSourceSide || width < image.width() ||
        height < image.height())
        return false;
    // The image is drawn antialiased: where its scaled far edge falls short
    // of the last column or row in double precision, that column or row is
    // only partly covered and blends with the background.
    const auto edgeExact = [](int s, int d) {
        return static_cast<double>(s) * (static_cast<double>(d) / s) == static_cast<double>(d);
    };
    if (!edgeExact(image.width(), width) || !edgeExact(image.height(), height))
        return false;
    // Beyond 256 times the step is below one fixed-point unit.
    const AxisMapping x = MappingFor(image.width(), width);
    const AxisMapping y = MappingFor(image.height(), height);
    return x.scale * x.scale > 1.0 / 65536 && y.scale * y.scale > 1.0 / 65536;
}

namespace {

QImage Enlarged(const QImage& image, int width, int height) {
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
        [&] { return std::vector<uint16_t>(sourceBytes + 1); },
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

} // namespace

QImage LinearEnlarged(const QImage& image, int width, int height) {
    try {
        return Enlarged(image, width, height);
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}
