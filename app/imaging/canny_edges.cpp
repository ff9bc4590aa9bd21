#include "imaging/canny_edges.h"

#include "imaging/canny_row_kernels.h"
#include "imaging/neighbourhood_buffers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Codes of the suppression map; edges and non-edges as in the header.
constexpr uint8_t Candidate = 128;

// The smoothed values are scaled up so that the gradients keep fractions of a
// grey level as integers: 255 x 90 = 22950 still fits 16 bits after a
// difference of two of them.
constexpr double SmoothingScale = 90.0;

constexpr int HistogramBins = 32768;

std::vector<float> GaussianKernel(double sigma, int centre) {
    std::vector<float> kernel(2 * static_cast<std::size_t>(centre) + 1);
    float sum = 0.0f;
    for (int i = 0; i < static_cast<int>(kernel.size()); ++i) {
        const double x = i - centre;
        kernel[i] = static_cast<float>(std::pow(2.71828, -0.5 * x * x / (sigma * sigma)) /
                                       (sigma * std::sqrt(6.2831853)));
        sum += kernel[i];
    }
    for (float& k : kernel)
        k /= sum;
    return kernel;
}

// out[i] += in[i] x k for i < count. Blocks of a fixed length let the
// compiler use vector instructions; each element still gets the same single
// multiply and add (never fused), so the sums are those of a plain loop.
ORVALIS_ROW_KERNEL void AddScaled(float* __restrict out, const float* __restrict in, float k,
                                  int count) {
    constexpr int Block = 8;
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] += in[i + j] * k;
    for (; i < count; ++i)
        out[i] += in[i] * k;
}

// The column sums scaled and truncated to 16 bits, in double precision.
ORVALIS_ROW_KERNEL void ScaleToSmoothed(const float* __restrict dot, double used, int count,
                                        int16_t* __restrict out) {
    const auto one = [&](int x) {
        out[x] = static_cast<int16_t>(dot[x] * SmoothingScale / used + 0.5);
    };
    constexpr int Block = 8; // lets the compiler use vector instructions
    int x = 0;
    for (; x + Block <= count; x += Block)
        for (int j = 0; j < Block; ++j)
            one(x + j);
    for (; x < count; ++x)
        one(x);
}

// Sum of kernel[first..last] in index order, as the smoothing divides by it.
float KernelSum(const std::vector<float>& kernel, int first, int last) {
    float sum = 0.0f;
    for (int j = first; j <= last; ++j)
        sum += kernel[j];
    return sum;
}

// Along rows y0 .. y1 - 1: each sample's weighted sum over the part of the
// window inside the row, divided by the weights used. Inside the row the
// window is whole and the sums run over all pixels of a row at once (one
// kernel weight at a time, each pixel's terms still added in window order).
void SmoothRows(const uint8_t* grey, int width, const std::vector<float>& kernel, int centre,
                int y0, int y1, std::vector<float>& line, float* rows) {
    const float wholeSum = KernelSum(kernel, 0, 2 * centre);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* in = grey + static_cast<std::ptrdiff_t>(y) * width;
        float* out = rows + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x)
            line[x] = static_cast<float>(in[x]);
        const int innerFirst = centre;
        const int innerLast = width - 1 - centre;
        if (innerFirst <= innerLast) {
            std::fill(out + innerFirst, out + innerLast + 1, 0.0f);
            for (int j = 0; j <= 2 * centre; ++j)
                AddScaled(out + innerFirst, line.data() + j - centre + innerFirst, kernel[j],
                          innerLast - innerFirst + 1);
            for (int x = innerFirst; x <= innerLast; ++x)
                out[x] /= wholeSum;
        }
        for (int x = 0; x < width; ++x) {
            if (x >= innerFirst && x <= innerLast)
                continue;
            const int first = std::max(0, centre - x);
            const int last = std::min(2 * centre, width - 1 - x + centre);
            float dot = 0.0f;
            float used = 0.0f;
            for (int j = first; j <= last; ++j) {
                dot += line[x + j - centre] * kernel[j];
                used += kernel[j];
            }
            out[x] = dot / used;
        }
    }
}

// Along columns over the row result for rows y0 .. y1 - 1, scaled and
// truncated to 16 bits. A row uses the same window rows for all its pixels,
// so the sums run across the row.
void SmoothColumns(const float* rows, int width, int height, const std::vector<float>& kernel,
                   int centre, int y0, int y1, std::vector<float>& dot, int16_t* smoothed) {
    for (int y = y0; y < y1; ++y) {
        const int first = std::max(0, centre - y);
        const int last = std::min(2 * centre, height - 1 - y + centre);
        std::fill(dot.begin(), dot.end(), 0.0f);
        for (int j = first; j <= last; ++j)
            AddScaled(dot.data(), rows + static_cast<std::ptrdiff_t>(y + j - centre) * width,
                      kernel[j], width);
        const double used = KernelSum(kernel, first, last);
        ScaleToSmoothed(dot.data(), used, width, smoothed + static_cast<std::ptrdiff_t>(y) * width);
    }
}

// The working images of the detector, row after row with no gaps.
struct CannyImages {
    int width = 0;
    int height = 0;
    std::vector<int16_t> smoothed;
    std::vector<int16_t> magnitude;
    std::vector<uint8_t> map;

    std::ptrdiff_t offset(int y) const { return static_cast<std::ptrdiff_t>(y) * width; }
    int above(int y) const { return y == 0 ? 0 : y - 1; }
    int below(int y) const { return y == height - 1 ? height - 1 : y + 1; }
};

// What a band's share of the work costs, for the decision to split.
std::size_t BandBytesPerRow(int width) {
    return static_cast<std::size_t>(width) * 8;
}

void ComputeMagnitudes(CannyImages& images) {
    const int16_t* s = images.smoothed.data();
    RunInRowBands(
        images.height, BandBytesPerRow(images.width), [] { return 0; },
        [&](int&, int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                CannyMagnitudeRow(s + images.offset(images.above(y)), s + images.offset(y),
                                  s + images.offset(images.below(y)), images.width,
                                  images.magnitude.data() + images.offset(y));
        });
}

// Candidate when the magnitude beats the interpolated magnitude ahead of it
// along the gradient and is at least the one behind it; the outermost rows
// and columns are no edges. Returns the histogram of the candidates'
// magnitudes.
std::vector<long long> SuppressNonMaxima(CannyImages& images) {
    const int width = images.width;
    const int height = images.height;
    auto histograms = RunInRowBands(
        height, BandBytesPerRow(width), [] { return std::vector<long long>(HistogramBins, 0); },
        [&](std::vector<long long>& histogram, int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                uint8_t* out = images.map.data() + images.offset(y);
                if (y == 0 || y == height - 1 || width < 3) {
                    std::fill(out, out + width, CannyNoEdge);
                    continue;
                }
                out[0] = CannyNoEdge;
                out[width - 1] = CannyNoEdge;
                const int16_t* s = images.smoothed.data();
                const int16_t* m = images.magnitude.data();
                CannySuppressRow(s + images.offset(y - 1), s + images.offset(y),
                                 s + images.offset(y + 1), m + images.offset(y - 1),
                                 m + images.offset(y), m + images.offset(y + 1), width, Candidate,
                                 CannyNoEdge, out, histogram.data());
            }
        });
    std::vector<long long> total = std::move(histograms[0]);
    for (std::size_t b = 1; b < histograms.size(); ++b)
        for (int bin = 0; bin < HistogramBins; ++bin)
            total[bin] += histograms[b][bin];
    return total;
}

int TruncatedToInt(double value) {
    return static_cast<int>(std::clamp(value, 0.0, 2147483647.0));
}

struct Thresholds {
    int high = 1;
    int low = 0;
};

Thresholds HysteresisThresholds(const std::vector<long long>& histogram, double low, double high) {
    long long candidates = 0;
    int maxMagnitude = 0;
    for (int bin = 1; bin < HistogramBins; ++bin) {
        if (histogram[bin] != 0)
            maxMagnitude = bin;
        candidates += histogram[bin];
    }
    const long long count = TruncatedToInt(static_cast<double>(candidates) * high + 0.5);
    Thresholds thresholds;
    long long total = histogram[1];
    while (thresholds.high < maxMagnitude - 1 && total < count) {
        ++thresholds.high;
        total += histogram[thresholds.high];
    }
    thresholds.low = TruncatedToInt(thresholds.high * low + 0.5);
    return thresholds;
}

// Codes of the map during the hysteresis, after the candidates have been
// sorted by the thresholds: Strong ones start edges, Weak ones (above the
// low threshold) join them; candidates at or below the low threshold that
// are not strong become no edges at once.
constexpr uint8_t Weak = 0x40;
constexpr uint8_t Strong = 0x41;

bool Joins(uint8_t code) {
    return (code >> 1) == (Weak >> 1); // Weak or Strong
}

// Sorts the candidates of `count` pixels. A strong candidate at or below the
// low threshold (low above 1) may now be reached from a neighbour as well;
// it is an edge in any case, so the edges stay the same.
ORVALIS_ROW_KERNEL void SortCandidates(uint8_t* __restrict map, const int16_t* __restrict magnitude,
                                       int count, int highThreshold, int lowThreshold) {
    const auto one = [&](int i) {
        const int m = magnitude[i];
        const uint8_t sorted =
            m >= highThreshold ? Strong : (m > lowThreshold ? Weak : CannyNoEdge);
        map[i] = map[i] == Candidate ? sorted : map[i];
    };
    constexpr int Block = 16; // lets the compiler use vector instructions
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            one(i + j);
    for (; i < count; ++i)
        one(i);
}

// Marks as edges the Weak and Strong pixels reached from `stack`, depth
// first. Only pixels first .. end - 1 (whole rows) are touched; a marked
// pixel on the first or last of those rows is noted in `border` (when
// given) so that the search can go on from it once every band is done.
void Spread(std::vector<std::ptrdiff_t>& stack, uint8_t* map, std::ptrdiff_t width,
            std::ptrdiff_t first, std::ptrdiff_t end, std::vector<std::ptrdiff_t>* border) {
    const auto reach = [&](std::ptrdiff_t q) {
        if (Joins(map[q])) {
            map[q] = CannyEdge;
            stack.push_back(q);
        }
    };
    const std::array<std::ptrdiff_t, 8> ring = {-width - 1, -width, -width + 1, -1,
                                                1,          width,  width + 1,  width - 1};
    while (!stack.empty()) {
        const std::ptrdiff_t p = stack.back();
        stack.pop_back();
        if (p >= first + width && p < end - width) {
            reach(p - width - 1);
            reach(p - width);
            reach(p - width + 1);
            reach(p - 1);
            reach(p + 1);
            reach(p + width - 1);
            reach(p + width);
            reach(p + width + 1);
            continue;
        }
        if (border != nullptr)
            border->push_back(p);
        for (const std::ptrdiff_t offset : ring)
            if (p + offset >= first && p + offset < end)
                reach(p + offset);
    }
}

// Every candidate reached from a strong one through candidates above the
// low threshold becomes an edge. The set does not depend on the order of
// the search, so each band searches its own rows on its own thread and the
// search continues across band borders afterwards on one thread.
// Candidates never lie on the outermost rows and columns, so every
// neighbour of one is inside the image.
bool Hysteresis(CannyImages& images, const Thresholds& thresholds) {
    const std::ptrdiff_t width = images.width;
    uint8_t* map = images.map.data();
    struct Band {
        std::vector<std::ptrdiff_t> stack;
        std::vector<std::ptrdiff_t> border;
        bool failed = false;
    };
    auto bands = RunInRowBands(
        images.height, BandBytesPerRow(images.width), [] { return Band(); },
        [&](Band& band, int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                SortCandidates(map + images.offset(y), images.magnitude.data() + images.offset(y),
                               images.width, thresholds.high, thresholds.low);
            const std::ptrdiff_t first = images.offset(y0);
            const std::ptrdiff_t end = images.offset(y1);
            try {
                for (std::ptrdiff_t i = first; i < end; ++i) {
                    if (map[i] != Strong)
                        continue;
                    map[i] = CannyEdge;
                    band.stack.push_back(i);
                    Spread(band.stack, map, width, first, end, &band.border);
                }
            } catch (const std::bad_alloc&) {
                band.failed = true;
            }
        });
    std::vector<std::ptrdiff_t> stack;
    const std::ptrdiff_t all = images.offset(images.height);
    for (Band& band : bands) {
        if (band.failed)
            return false;
        if (bands.size() == 1)
            break;
        for (const std::ptrdiff_t p : band.border) {
            stack.push_back(p);
            Spread(stack, map, width, 0, all, nullptr);
        }
    }
    return true;
}

// 0 for edges, 255 for everything else.
ORVALIS_ROW_KERNEL void WriteEdges(const uint8_t* __restrict map, int width,
                                   uint8_t* __restrict output) {
    const auto one = [&](int i) { output[i] = map[i] == CannyEdge ? CannyEdge : CannyNoEdge; };
    constexpr int Block = 32; // lets the compiler use vector instructions
    int i = 0;
    for (; i + Block <= width; i += Block)
        for (int j = 0; j < Block; ++j)
            one(i + j);
    for (; i < width; ++i)
        one(i);
}

bool PositiveFinite(double value) {
    return std::isfinite(value) && value > 0;
}

} // namespace

bool CannyEdges(const uint8_t* grey, int width, int height, uint8_t* output, double sigma,
                double low, double high) {
    if (grey == nullptr || output == nullptr || width <= 0 || height <= 0)
        return false;
    if (!PositiveFinite(sigma) || sigma > MaxCannySigma || !PositiveFinite(low) ||
        !PositiveFinite(high))
        return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        const int centre = static_cast<int>(std::ceil(2.5 * sigma));
        const std::vector<float> kernel = GaussianKernel(sigma, centre);
        CannyImages images;
        images.width = width;
        images.height = height;
        images.smoothed.resize(pixels);
        {
            std::vector<float> rows(pixels);
            const auto line = [width] { return std::vector<float>(width); };
            RunInRowBands(height, BandBytesPerRow(width), line,
                          [&](std::vector<float>& scratch, int y0, int y1) {
                              SmoothRows(grey, width, kernel, centre, y0, y1, scratch, rows.data());
                          });
            RunInRowBands(height, BandBytesPerRow(width), line,
                          [&](std::vector<float>& scratch, int y0, int y1) {
                              SmoothColumns(rows.data(), width, height, kernel, centre, y0, y1,
                                            scratch, images.smoothed.data());
                          });
        }
        images.magnitude.resize(pixels);
        images.map.resize(pixels);
        ComputeMagnitudes(images);
        const std::vector<long long> histogram = SuppressNonMaxima(images);
        if (!Hysteresis(images, HysteresisThresholds(histogram, low, high)))
            return false;
        RunInRowBands(
            height, BandBytesPerRow(width), [] { return 0; },
            [&](int&, int y0, int y1) {
                for (int y = y0; y < y1; ++y)
                    WriteEdges(images.map.data() + images.offset(y), width,
                               output + images.offset(y));
            });
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
