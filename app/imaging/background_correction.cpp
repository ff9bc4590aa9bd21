#include "imaging/background_correction.h"

#include "imaging/channel_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// --- Blur ----------------------------------------------------------------------

// One output position of a line of `length` samples `sampleStep` bytes apart,
// for the positions near the ends, where the window is cut by the line's ends
// and the divisor changes with the position.
void BlurEdges(const uint8_t* in, uint8_t* out, int length, std::ptrdiff_t sampleStep,
               const GaussianKernel& kernel, int position) {
    int sum = 0;
    int used = 0;
    const int first = std::max(0, position - kernel.half);
    const int last = std::min(length - 1, position + kernel.half);
    for (int i = first; i <= last; ++i) {
        const int weight = kernel.weights[i - position + kernel.half];
        sum += weight * in[i * sampleStep];
        used += weight;
    }
    out[position * sampleStep] = static_cast<uint8_t>(used > 0 ? sum / used : sum);
}

constexpr int Block = 16; // inner loops of a constant 16 vectorise at -O2

// acc[x] += weight * (a[x] + b[x]) over count positions.
void AddWeightedPair(int* __restrict acc, const uint8_t* __restrict a, const uint8_t* __restrict b,
                     int weight, int count) {
    int x = 0;
    for (; x + Block <= count; x += Block)
        for (int k = 0; k < Block; ++k)
            acc[x + k] += weight * (a[x + k] + b[x + k]);
    for (; x < count; ++x)
        acc[x] += weight * (a[x] + b[x]);
}

// acc[x] += weight * a[x].
void AddWeighted(int* __restrict acc, const uint8_t* __restrict a, int weight, int count) {
    int x = 0;
    for (; x + Block <= count; x += Block)
        for (int k = 0; k < Block; ++k)
            acc[x + k] += weight * a[x + k];
    for (; x < count; ++x)
        acc[x] += weight * a[x];
}

// Row pass: reads `source`, writes `target` (both width x height).
void BlurRows(const GreyBuffer& source, GreyBuffer& target, const GaussianKernel& kernel) {
    const int width = source.width;
    const int half = kernel.half;
    const int* w = kernel.weights.data() + half; // w[-half..half]
    std::vector<int> sums(static_cast<std::size_t>(std::max(width, 1)));
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* in = source.row(y);
        uint8_t* out = target.row(y);
        const int begin = std::min(half, width);
        const int end = std::max(begin, width - half); // interior: begin <= x < end
        // Interior: the whole window lies inside; the weights are symmetric,
        // so each pair of samples at distance i shares one multiplication.
        int* acc = sums.data() + begin;
        const int count = end - begin;
        if (count > 0) {
            for (int x = 0; x < count; ++x)
                acc[x] = w[0] * in[begin + x];
            for (int i = 1; i <= half; ++i)
                AddWeightedPair(acc, in + begin - i, in + begin + i, w[i], count);
            for (int x = 0; x < count; ++x)
                out[begin + x] = static_cast<uint8_t>(acc[x] / kernel.sum);
        }
        for (int x = 0; x < begin; ++x)
            BlurEdges(in, out, width, 1, kernel, x);
        for (int x = end; x < width; ++x)
            BlurEdges(in, out, width, 1, kernel, x);
    }
}

// Column pass: reads `source`, writes `target`. Every output row is a
// weighted sum of whole input rows, so the divisor is the same along a row.
void BlurColumns(const GreyBuffer& source, GreyBuffer& target, const GaussianKernel& kernel) {
    const int width = source.width;
    const int height = source.height;
    const int half = kernel.half;
    std::vector<int> sums(static_cast<std::size_t>(std::max(width, 1)));
    int* acc = sums.data();
    for (int y = 0; y < height; ++y) {
        const int first = std::max(0, y - half);
        const int last = std::min(height - 1, y + half);
        std::fill(sums.begin(), sums.end(), 0);
        int used = 0;
        for (int row = first; row <= last; ++row) {
            const int weight = kernel.weights[row - y + half];
            AddWeighted(acc, source.row(row), weight, width);
            used += weight;
        }
        uint8_t* out = target.row(y);
        if (used > 0)
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<uint8_t>(acc[x] / used);
        else
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<uint8_t>(acc[x]);
    }
}

// --- Scaling ---------------------------------------------------------------------

} // namespace

GreyBuffer ReduceFirstByte(const ConstPixelView& pixels, int w, int h) {
    if (w <= 0 || h <= 0 || w > pixels.width || h > pixels.height)
        return GreyBuffer{};
    const int width = pixels.width;
    const int height = pixels.height;
    GreyBuffer reduced{w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h)};
    std::vector<uint64_t> columns(static_cast<std::size_t>(width));
    for (int Y = 0; Y < h; ++Y) {
        const int y0 = static_cast<int>(int64_t(Y) * height / h);
        const int y1 = static_cast<int>(int64_t(Y + 1) * height / h);
        std::fill(columns.begin(), columns.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* in = pixels.row(y);
            for (int x = 0; x < width; ++x)
                columns[x] += FirstByteGrey(in + 3 * x);
        }
        uint8_t* out = reduced.row(Y);
        for (int X = 0; X < w; ++X) {
            const int x0 = static_cast<int>(int64_t(X) * width / w);
            const int x1 = static_cast<int>(int64_t(X + 1) * width / w);
            uint64_t sum = 0;
            for (int x = x0; x < x1; ++x)
                sum += columns[x];
            const uint64_t count = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            out[X] = static_cast<uint8_t>((sum + count / 2) / count);
        }
    }
    return reduced;
}

namespace {

// Where output position i of `size` samples falls in a line of `sourceSize`
// samples, pixel centres aligned: the left sample and the weight (0..256) of
// the right one, in 8-bit fixed point.
struct Tap {
    int index = 0;
    int fraction = 0;
};
std::vector<Tap> Taps(int size, int sourceSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        // ((i + 0.5) sourceSize / size - 0.5) x 256
        const int64_t position =
            (int64_t(2 * i + 1) * sourceSize * 256) / (2 * int64_t(size)) - 128;
        Tap tap;
        if (position > 0) {
            tap.index = static_cast<int>(position >> 8);
            tap.fraction = static_cast<int>(position & 255);
        }
        if (tap.index >= sourceSize - 1) {
            tap.index = sourceSize - 1;
            tap.fraction = 0;
        }
        taps[i] = tap;
    }
    return taps;
}

} // namespace

GreyBuffer EnlargeGrey(const GreyBuffer& small, int width, int height) {
    if (width <= 0 || height <= 0 || small.width <= 0 || small.height <= 0 ||
        small.bytes.size() != static_cast<std::size_t>(small.width) * small.height)
        return GreyBuffer{};
    GreyBuffer large{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height)};
    const std::vector<Tap> columns = Taps(width, small.width);
    const std::vector<Tap> rows = Taps(height, small.height);
    std::vector<int> line(static_cast<std::size_t>(small.width));
    for (int y = 0; y < height; ++y) {
        const Tap row = rows[y];
        const uint8_t* top = small.row(row.index);
        const uint8_t* bottom = small.row(std::min(row.index + 1, small.height - 1));
        for (int x = 0; x < small.width; ++x)
            line[x] = top[x] * (256 - row.fraction) + bottom[x] * row.fraction;
        uint8_t* out = large.row(y);
        for (int x = 0; x < width; ++x) {
            const Tap column = columns[x];
            const int right = std::min(column.index + 1, small.width - 1);
            const int value =
                line[column.index] * (256 - column.fraction) + line[right] * column.fraction;
            out[x] = static_cast<uint8_t>((value + 32768) >> 16);
        }
    }
    return large;
}

namespace {
constexpr double MaxWeight = 1 << 20;
}

GaussianKernel BackgroundKernel(int width, int height) {
    // Single precision as far as the formulas are written in it; the exp
    // calls and the added 0.5 are double.
    const float sigma = static_cast<float>(std::min(width, height)) / 20.0f;
    const float length = 5.0f * sigma + 1.0f;
    int n = static_cast<int>(std::floor(static_cast<double>(length) + 0.5));
    n |= 1;
    GaussianKernel kernel;
    kernel.half = n / 2;
    const float c = 2.0f * sigma * sigma;
    const double f =
        std::exp(static_cast<double>(static_cast<float>(kernel.half * kernel.half) / c));
    kernel.weights.assign(static_cast<std::size_t>(n), 0);
    // For sides of 2 and 3 pixels sigma is so small that f (and so the centre
    // weight) exceeds e^20. Any centre weight above 255 times the sum of the
    // others gives the same results as the exact one, so it is capped well
    // above that, keeping every sum inside 32 bits.
    kernel.weights[kernel.half] = static_cast<int>(std::min(std::floor(f + 0.5), MaxWeight));
    for (int i = 1; i <= kernel.half; ++i) {
        const double weight =
            std::exp(static_cast<double>(-static_cast<float>(i * i) / c)) * f + 0.5;
        kernel.weights[kernel.half - i] = kernel.weights[kernel.half + i] =
            static_cast<int>(std::min(std::floor(weight), MaxWeight));
    }
    kernel.sum = 0;
    for (int weight : kernel.weights)
        kernel.sum += weight;
    return kernel;
}

void GaussianBackground(GreyBuffer& buffer) {
    if (buffer.width <= 0 || buffer.height <= 0)
        return;
    const GaussianKernel kernel = BackgroundKernel(buffer.width, buffer.height);
    GreyBuffer rows{buffer.width, buffer.height, std::vector<uint8_t>(buffer.bytes.size())};
    BlurRows(buffer, rows, kernel);
    BlurColumns(rows, buffer, kernel);
}

BackgroundSize BackgroundEstimateSize(int width, int height) {
    if (width < 500 || height < 500)
        return {width, height};
    if (width > height)
        return {500, std::max(1, static_cast<int>(int64_t(height) * 500 / width))};
    return {std::max(1, static_cast<int>(int64_t(width) * 500 / height)), 500};
}

GreyBuffer EstimateBackground(const ConstPixelView& pixels) {
    const BackgroundSize size = BackgroundEstimateSize(pixels.width, pixels.height);
    if (size.width == pixels.width && size.height == pixels.height) {
        GreyBuffer background = ExtractFirstByte(pixels);
        GaussianBackground(background);
        return background;
    }
    GreyBuffer reduced = ReduceFirstByte(pixels, size.width, size.height);
    GaussianBackground(reduced);
    return EnlargeGrey(reduced, pixels.width, pixels.height);
}

bool DivideByBackground(const PixelView& pixels, const GreyBuffer& background) {
    if (background.width != pixels.width || background.height != pixels.height ||
        background.bytes.size() != static_cast<std::size_t>(pixels.width) * pixels.height)
        return false;

    // Every result depends on the pair (s, v) only: count the pairs once, take
    // both histograms from those counts, and apply a 256 x 256 result table.
    std::vector<uint64_t> pairs(256 * 256, 0);
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* in = pixels.row(y);
        const uint8_t* s = background.row(y);
        for (int x = 0; x < pixels.width; ++x, in += 3) {
            uint64_t* counts = pairs.data() + 256 * s[x];
            ++counts[in[0]];
            ++counts[in[1]];
            ++counts[in[2]];
        }
    }
    std::array<uint64_t, 256> values{};
    std::vector<uint64_t> ratios(4081, 0); // v x 16 / s: 0 to 4080
    for (int s = 0; s < 256; ++s) {
        const int divisor = std::max(s, 1); // a background of 0 counts as 1
        for (int v = 0; v < 256; ++v) {
            const uint64_t count = pairs[256 * s + v];
            values[v] += count;
            ratios[v * 16 / divisor] += count;
        }
    }
    const uint64_t total = 3 * uint64_t(pixels.width) * uint64_t(pixels.height);
    // At least one byte: below 67 pixels the share rounds to 0, which would
    // scale to the top bins whether or not any byte is there (a 1 x 1 grey
    // image would turn black) instead of to the brightest values present.
    const uint64_t p = std::max<uint64_t>(total * 5 / 1000, 1);
    int j = 255;
    for (uint64_t running = values[255]; running < p && j > 0;)
        running += values[--j];
    int u = 4080;
    for (uint64_t running = ratios[4080]; running < p && u > 0;)
        running += ratios[--u];
    u = std::max(u, 1);

    std::vector<uint8_t> results(256 * 256);
    for (int s = 0; s < 256; ++s) {
        const int divisor = std::max(s, 1);
        for (int v = 0; v < 256; ++v)
            results[256 * s + v] = ClampByte(v * j * 16 / divisor / u);
    }
    for (int y = 0; y < pixels.height; ++y) {
        uint8_t* out = pixels.row(y);
        const uint8_t* s = background.row(y);
        for (int x = 0; x < pixels.width; ++x, out += 3) {
            const uint8_t* table = results.data() + 256 * s[x];
            out[0] = table[out[0]];
            out[1] = table[out[1]];
            out[2] = table[out[2]];
        }
    }
    return true;
}

void CorrectBackground(const PixelView& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0)
        return;
    DivideByBackground(pixels, EstimateBackground(pixels));
}
