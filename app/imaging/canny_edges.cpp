#include "imaging/canny_edges.h"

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
// compiler use vector instructions at -O2; each element still gets the same
// single multiply and add, so the sums are those of a plain loop.
void AddScaled(float* __restrict out, const float* __restrict in, float k, int count) {
    constexpr int Block = 8;
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] += in[i + j] * k;
    for (; i < count; ++i)
        out[i] += in[i] * k;
}

// Sum of kernel[first..last] in index order, as the smoothing divides by it.
float KernelSum(const std::vector<float>& kernel, int first, int last) {
    float sum = 0.0f;
    for (int j = first; j <= last; ++j)
        sum += kernel[j];
    return sum;
}

// Along rows: each sample's weighted sum over the part of the window inside
// the row, divided by the weights used. Inside the row the window is whole
// and the sums run over all pixels of a row at once (one kernel weight at a
// time, each pixel's terms still added in window order).
void SmoothRows(const uint8_t* grey, int width, int height, const std::vector<float>& kernel,
                int centre, std::vector<float>& rows) {
    const float wholeSum = KernelSum(kernel, 0, 2 * centre);
    std::vector<float> line(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = grey + static_cast<std::ptrdiff_t>(y) * width;
        float* out = rows.data() + static_cast<std::ptrdiff_t>(y) * width;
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

// Along columns over the row result, scaled and truncated to 16 bits. A row
// uses the same window rows for all its pixels, so the sums run across the
// row.
void SmoothColumns(const std::vector<float>& rows, int width, int height,
                   const std::vector<float>& kernel, int centre, std::vector<int16_t>& smoothed) {
    std::vector<float> dot(width);
    for (int y = 0; y < height; ++y) {
        const int first = std::max(0, centre - y);
        const int last = std::min(2 * centre, height - 1 - y + centre);
        std::fill(dot.begin(), dot.end(), 0.0f);
        for (int j = first; j <= last; ++j)
            AddScaled(dot.data(), rows.data() + static_cast<std::ptrdiff_t>(y + j - centre) * width,
                      kernel[j], width);
        const double used = KernelSum(kernel, first, last);
        int16_t* out = smoothed.data() + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<int16_t>(dot[x] * SmoothingScale / used + 0.5);
    }
}

// Central differences inside, one-sided ones at the first and last column
// and row; a line one pixel long has no difference (0).
void Gradients(const std::vector<int16_t>& s, int width, int height, std::vector<int16_t>& gx,
               std::vector<int16_t>& gy) {
    for (int y = 0; y < height; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * width;
        const int16_t* in = s.data() + row;
        int16_t* out = gx.data() + row;
        if (width == 1) {
            out[0] = 0;
            continue;
        }
        out[0] = static_cast<int16_t>(in[1] - in[0]);
        for (int x = 1; x < width - 1; ++x)
            out[x] = static_cast<int16_t>(in[x + 1] - in[x - 1]);
        out[width - 1] = static_cast<int16_t>(in[width - 1] - in[width - 2]);
    }
    for (int y = 0; y < height; ++y) {
        int16_t* out = gy.data() + static_cast<std::ptrdiff_t>(y) * width;
        if (height == 1) {
            std::fill(out, out + width, int16_t{0});
            continue;
        }
        const int above = y == 0 ? 0 : y - 1;
        const int below = y == height - 1 ? height - 1 : y + 1;
        const int16_t* a = s.data() + static_cast<std::ptrdiff_t>(above) * width;
        const int16_t* b = s.data() + static_cast<std::ptrdiff_t>(below) * width;
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<int16_t>(b[x] - a[x]);
    }
}

void Magnitudes(const std::vector<int16_t>& gx, const std::vector<int16_t>& gy,
                std::vector<int16_t>& magnitude) {
    const auto one = [&](std::size_t i) {
        const float squares = static_cast<float>(gx[i] * gx[i]) + static_cast<float>(gy[i] * gy[i]);
        magnitude[i] = static_cast<int16_t>(std::sqrt(squares) + 0.5f);
    };
    constexpr std::size_t Block = 8; // lets the compiler use vector instructions
    std::size_t i = 0;
    for (; i + Block <= magnitude.size(); i += Block)
        for (std::size_t j = 0; j < Block; ++j)
            one(i + j);
    for (; i < magnitude.size(); ++i)
        one(i);
}

// Candidate when the magnitude beats the interpolated magnitude ahead of it
// along the gradient and is at least the one behind it. The two ring
// neighbours that bracket the direction are the one along the dominant axis
// and the diagonal one next to it, weighted by the tangent r.
void SuppressNonMaxima(const std::vector<int16_t>& gx, const std::vector<int16_t>& gy,
                       const std::vector<int16_t>& magnitude, int width, int height,
                       std::vector<uint8_t>& map) {
    std::fill(map.begin(), map.end(), CannyNoEdge);
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(y) * width + x;
            const int m = magnitude[i];
            if (m == 0)
                continue;
            const int dx = gx[i];
            const int dy = gy[i];
            const int ax = std::abs(dx);
            const int ay = std::abs(dy);
            const int sx = (dx > 0) - (dx < 0);
            const int sy = (dy > 0) - (dy < 0);
            std::ptrdiff_t axis = 0;
            float r = 0.0f;
            if (ax >= ay) {
                axis = sx;
                r = static_cast<float>(ay) / static_cast<float>(ax);
            } else {
                axis = static_cast<std::ptrdiff_t>(sy) * width;
                r = static_cast<float>(ax) / static_cast<float>(ay);
            }
            const std::ptrdiff_t diagonal = sx + static_cast<std::ptrdiff_t>(sy) * width;
            const float ahead = (1.0f - r) * magnitude[i + axis] + r * magnitude[i + diagonal];
            const float behind = (1.0f - r) * magnitude[i - axis] + r * magnitude[i - diagonal];
            const float mf = static_cast<float>(m);
            if (mf > ahead && mf >= behind)
                map[i] = Candidate;
        }
    }
}

int TruncatedToInt(double value) {
    return static_cast<int>(std::clamp(value, 0.0, 2147483647.0));
}

void Hysteresis(const std::vector<int16_t>& magnitude, int width, double low, double high,
                std::vector<uint8_t>& map) {
    // The outermost rows and columns are no edges already (the suppression
    // never marks them).
    std::vector<long long> histogram(HistogramBins, 0);
    for (std::size_t i = 0; i < map.size(); ++i)
        if (map[i] == Candidate)
            ++histogram[magnitude[i]];
    long long candidates = 0;
    int maxMagnitude = 0;
    for (int bin = 1; bin < HistogramBins; ++bin) {
        if (histogram[bin] != 0)
            maxMagnitude = bin;
        candidates += histogram[bin];
    }
    const long long count = TruncatedToInt(static_cast<double>(candidates) * high + 0.5);
    int highThreshold = 1;
    long long total = histogram[1];
    while (highThreshold < maxMagnitude - 1 && total < count) {
        ++highThreshold;
        total += histogram[highThreshold];
    }
    const int lowThreshold = TruncatedToInt(highThreshold * low + 0.5);

    // Every candidate reached from a strong one through candidates above the
    // low threshold. Candidates never lie on the outermost rows and columns,
    // so every neighbour of one is inside the image.
    const std::array<std::ptrdiff_t, 8> ring = {-width - 1, -width, -width + 1, -1,
                                                1,          width,  width + 1,  width - 1};
    std::vector<std::ptrdiff_t> stack;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(map.size()); ++i) {
        if (map[i] != Candidate || magnitude[i] < highThreshold)
            continue;
        map[i] = CannyEdge;
        stack.push_back(i);
        while (!stack.empty()) {
            const std::ptrdiff_t p = stack.back();
            stack.pop_back();
            for (const std::ptrdiff_t offset : ring) {
                const std::ptrdiff_t q = p + offset;
                if (map[q] == Candidate && magnitude[q] > lowThreshold) {
                    map[q] = CannyEdge;
                    stack.push_back(q);
                }
            }
        }
    }
    for (uint8_t& code : map)
        if (code != CannyEdge)
            code = CannyNoEdge;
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
        std::vector<int16_t> smoothed(pixels);
        {
            std::vector<float> rows(pixels);
            SmoothRows(grey, width, height, kernel, centre, rows);
            SmoothColumns(rows, width, height, kernel, centre, smoothed);
        }
        std::vector<int16_t> gx(pixels);
        std::vector<int16_t> gy(pixels);
        Gradients(smoothed, width, height, gx, gy);
        std::vector<int16_t>& magnitude = smoothed; // the smoothed values are no longer needed
        Magnitudes(gx, gy, magnitude);
        std::vector<uint8_t> map(pixels);
        SuppressNonMaxima(gx, gy, magnitude, width, height, map);
        Hysteresis(magnitude, width, low, high, map);
        std::copy(map.begin(), map.end(), output);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
