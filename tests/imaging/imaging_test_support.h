// Test images with known padding, and plain scalar references of the image
// operations, written straight from their definitions (one pixel at a time,
// no tables, no shared code with the library) to serve as oracles for the
// tuned kernels.
#pragma once

#include "imaging/pixel_access.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace imaging_test {

inline constexpr uint8_t PaddingSentinel = 0xA5;

// A Format_BGR888 image of random bytes whose row padding holds the sentinel.
inline QImage RandomImage(int width, int height, uint32_t seed) {
    QImage image(width, height, QImage::Format_BGR888);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int i = 0; i < 3 * width; ++i)
            row[i] = static_cast<uint8_t>(byte(random));
        std::memset(row + 3 * width, PaddingSentinel, image.bytesPerLine() - 3 * width);
    }
    return image;
}

// A uniform image (every channel byte `value`), padding as above.
inline QImage UniformImage(int width, int height, uint8_t blue, uint8_t green, uint8_t red) {
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
        std::memset(row + 3 * width, PaddingSentinel, image.bytesPerLine() - 3 * width);
    }
    return image;
}

inline bool PaddingIntact(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.constScanLine(y);
        for (qsizetype i = 3 * image.width(); i < image.bytesPerLine(); ++i)
            if (row[i] != PaddingSentinel)
                return false;
    }
    return true;
}

// The pixel bytes without the padding, row after row.
inline std::vector<uint8_t> PixelBytes(const QImage& image) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.constScanLine(y);
        bytes.insert(bytes.end(), row, row + 3 * image.width());
    }
    return bytes;
}

inline bool SamePixels(const QImage& a, const QImage& b) {
    return a.size() == b.size() && PixelBytes(a) == PixelBytes(b);
}

inline int Clamp(int v) {
    return std::clamp(v, 0, 255);
}

// Applies f(byte) -> byte to every channel byte of a copy.
template <typename F> QImage EachByte(const QImage& source, F f) {
    QImage result = source.copy();
    for (int y = 0; y < result.height(); ++y) {
        uint8_t* row = result.scanLine(y);
        for (int i = 0; i < 3 * result.width(); ++i)
            row[i] = static_cast<uint8_t>(f(row[i], i % 3));
    }
    return result;
}

inline GreyBuffer RandomGrey(int width, int height, uint32_t seed) {
    GreyBuffer grey{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height)};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (uint8_t& b : grey.bytes)
        b = static_cast<uint8_t>(byte(random));
    return grey;
}

// The background blur as defined: weights from the kernel formula, then each
// output position divided by the weights that fell inside the line.
// The weights of the formula; the centre weight, astronomic for sides 2 and 3,
// is capped at `cap` (the library caps lower; above 255 times the other
// weights any cap gives the results of the exact weight).
inline std::vector<long long> ReferenceWeights(int width, int height, int& half,
                                               double cap = 1e12) {
    const float sigma = static_cast<float>(std::min(width, height)) / 20.0f;
    int n = static_cast<int>(std::floor(static_cast<double>(5.0f * sigma + 1.0f) + 0.5));
    if (n % 2 == 0)
        ++n;
    half = n / 2;
    const float c = 2.0f * sigma * sigma;
    const double f = std::exp(static_cast<double>(static_cast<float>(half * half) / c));
    std::vector<long long> weights(n);
    for (int k = -half; k <= half; ++k)
        weights[k + half] = static_cast<long long>(std::min(
            std::floor(std::exp(static_cast<double>(-static_cast<float>(k * k) / c)) * f + 0.5),
            cap));
    return weights;
}

inline void ReferenceBlur(GreyBuffer& s) {
    int half = 0;
    const std::vector<long long> w = ReferenceWeights(s.width, s.height, half);
    auto pass = [&](const std::vector<uint8_t>& in, std::vector<uint8_t>& out, bool rows) {
        const int lines = rows ? s.height : s.width;
        const int length = rows ? s.width : s.height;
        auto at = [&](int line, int i) { return rows ? line * s.width + i : i * s.width + line; };
        for (int line = 0; line < lines; ++line)
            for (int i = 0; i < length; ++i) {
                long long sum = 0, used = 0;
                for (int k = -half; k <= half; ++k)
                    if (i + k >= 0 && i + k < length) {
                        sum += w[k + half] * in[at(line, i + k)];
                        used += w[k + half];
                    }
                out[at(line, i)] = static_cast<uint8_t>(used ? sum / used : sum);
            }
    };
    std::vector<uint8_t> second(s.bytes.size());
    pass(s.bytes, second, true);
    pass(second, s.bytes, false);
}

// The correction step as defined, with a background of the image's size.
inline QImage ReferenceDivide(const QImage& image, GreyBuffer s) {
    for (uint8_t& b : s.bytes)
        if (b == 0)
            b = 1;
    std::vector<long long> V(256, 0), R(4081, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = image.constScanLine(y)[3 * x + c];
                const int bg = s.bytes[y * s.width + x];
                ++V[v];
                ++R[v * 16 / bg];
            }
    const long long T = 3LL * image.width() * image.height();
    const long long p = std::max(T * 5 / 1000, 1LL); // at least one byte
    int j = 0;
    for (int value = 255; value >= 0; --value) {
        long long sum = 0;
        for (int k = value; k <= 255; ++k)
            sum += V[k];
        if (sum >= p) {
            j = value;
            break;
        }
    }
    int u = 0;
    for (int ratio = 4080; ratio >= 0; --ratio) {
        long long sum = 0;
        for (int k = ratio; k <= 4080; ++k)
            sum += R[k];
        if (sum >= p) {
            u = ratio;
            break;
        }
    }
    u = std::max(u, 1);
    QImage result = image.copy();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                uint8_t& v = result.scanLine(y)[3 * x + c];
                const int bg = s.bytes[y * s.width + x];
                v = static_cast<uint8_t>(Clamp(v * j * 16 / bg / u));
            }
    return result;
}

// Despeckle of one channel as defined: framed buffers, four passes per
// direction, each hull step two passes with if/else updates.
inline std::vector<uint8_t> ReferenceDespeckle(const std::vector<uint8_t>& channel, int width,
                                               int height) {
    const int W = width + 2, H = height + 2;
    std::vector<int> work(W * H, 0), t(W * H, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            work[(y + 1) * W + x + 1] = channel[y * width + x];
    auto step = [&](bool raise, int dx, int dy) {
        for (int pass = 1; pass <= 2; ++pass) {
            const std::vector<int>& in = pass == 1 ? work : t;
            std::vector<int>& out = pass == 1 ? t : work;
            for (int y = 1; y <= height; ++y)
                for (int x = 1; x <= width; ++x) {
                    const int v = in[y * W + x];
                    const int P = in[(y + dy) * W + x + dx];
                    const int M = in[(y - dy) * W + x - dx];
                    int r = v;
                    if (raise && pass == 1 && P > v)
                        r = v + 1;
                    if (raise && pass == 2 && P > v && M >= v)
                        r = v + 1;
                    if (!raise && pass == 1 && P <= v - 2)
                        r = v - 1;
                    if (!raise && pass == 2 && P < v && M <= v - 2)
                        r = v - 1;
                    out[y * W + x] = r;
                }
        }
    };
    const int directions[4][2] = {{0, 1}, {1, 0}, {1, 1}, {-1, 1}};
    for (const auto& d : directions) {
        step(true, d[0], d[1]);
        step(true, -d[0], -d[1]);
        step(false, -d[0], -d[1]);
        step(false, d[0], d[1]);
    }
    std::vector<uint8_t> result(channel.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result[y * width + x] = static_cast<uint8_t>(work[(y + 1) * W + x + 1]);
    return result;
}

} // namespace imaging_test
