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
    for (int x = 0; x < count; ++x)
        out[x] = static_cast<int16_t>(dot[x] * SmoothingScale / used + 0.5);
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

// Marks as edges the candidates reached from `stack` through candidates
// above the low threshold, depth first. Only rows first .. end - 1 are
// touched; a marked pixel on the first or last of them whose ring reaches
// beyond is noted in `border` (when given) so that the search can go on from
// it once every band is done.
struct EdgeSearch {
    const CannyImages& images;
    int lowThreshold;
    std::array<std::ptrdiff_t, 8> ring;

    void spread(std::vector<std::ptrdiff_t>& stack, std::uint8_t* map, std::ptrdiff_t first,
                std::ptrdiff_t end, std::vector<std::ptrdiff_t>* border) const {
        const std::ptrdiff_t width = images.width;
        const int16_t* magnitude = images.magnitude.data();
        const auto reach = [&](std::ptrdiff_t q) {
            if (map[q] == Candidate && magnitude[q] > lowThreshold) {
                map[q] = CannyEdge;
                stack.push_back(q);
            }
        };
        while (!stack.empty()) {
            const std::ptrdiff_t p = stack.back();
            stack.pop_back();
            if (p >= first + width && p < end - width) {
                for (const std::ptrdiff_t offset : ring)
                    reach(p + offset);
                continue;
            }
            if (border != nullptr)
                border->push_back(p);
            for (const std::ptrdiff_t offset : ring)
                if (p + offset >= first && p + offset < end)
                    reach(p + offset);
        }
    }
};

// Every candidate reached from a strong one through candidates above the
// low threshold becomes an edge. The set does not depend on the order of
// the search, so each band searches its own rows on its own thread and the
// search continues across band borders afterwards on one thread.
// Candidates never lie on the outermost rows and columns, so every
// neighbour of one is inside the image.
bool Hysteresis(CannyImages& images, const Thresholds& thresholds) {
    const std::ptrdiff_t width = images.width;
    const EdgeSearch search{images,
                            thresholds.low,
                            {-width - 1, -width, -width + 1, -1, 1, width, width + 1, width - 1}};
    uint8_t* map = images.map.data();
    const int16_t* magnitude = images.magnitude.data();
    struct Band {
        std::vector<std::ptrdiff_t> stack;
        std::vector<std::ptrdiff_t> border;
        bool failed = false;
    };
    auto bands = RunInRowBands(
        images.height, BandBytesPerRow(images.width), [] { return Band(); },
        [&](Band& band, int y0, int y1) {
            const std::ptrdiff_t first = images.offset(y0);
            const std::ptrdiff_t end = images.offset(y1);
            try {
                for (std::ptrdiff_t i = first; i < end; ++i) {
                    if (map[i] != Candidate || magnitude[i] < thresholds.high)
                        continue;
                    map[i] = CannyEdge;
                    band.stack.push_back(i);
                    search.spread(band.stack, map, first, end, &band.border);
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
            search.spread(stack, map, 0, all, nullptr);
        }
    }
    return true;
}

// 0 for edges, 255 for everything else.
ORVALIS_ROW_KERNEL void WriteEdges(const uint8_t* __restrict map, int width,
                                   uint8_t* __restrict output) {
    for (int i = 0; i < width; ++i)
        output[i] = map[i] == CannyEdge ? CannyEdge : CannyNoEdge;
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
