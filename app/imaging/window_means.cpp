#include "imaging/window_means.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

using Table = std::array<double, 256>;

enum class Fold { Sum, Product };

// Folds `tables` (one or two) over the window of every pixel of one byte
// lane and hands the results of each pixel to finish(first, second).
template <Fold fold, int tableCount, typename Finish>
void FoldWindows(const NeighbourhoodBuffers& buffers, int n,
                 const std::array<const Table*, tableCount>& tables, Finish finish) {
    const int half = n / 2;
    const int width = buffers.width, height = buffers.height;
    const int bpp = buffers.bytesPerPixel;
    constexpr double identity = fold == Fold::Sum ? 0.0 : 1.0;
    RunInRowBands(
        buffers.height, buffers.rowBytes(),
        [&] {
            // Column results for every extended column, per table.
            return std::vector<double>(static_cast<std::size_t>(width + 2 * half) * tableCount);
        },
        [&](std::vector<double>& columns, int firstRow, int endRow) {
            const std::size_t extended = static_cast<std::size_t>(width + 2 * half);
            for (int y = firstRow; y < endRow; ++y) {
                uint8_t* out = buffers.destinationRow(y);
                for (int lane = 0; lane < bpp; ++lane) {
                    if (!buffers.selects(lane))
                        continue;
                    for (int t = 0; t < tableCount; ++t) {
                        const Table& table = *tables[t];
                        double* column = columns.data() + t * extended + half;
                        for (int x = 0; x < width; ++x)
                            column[x] = identity;
                        for (int k = -half; k <= half; ++k) {
                            const uint8_t* row =
                                buffers.sourceRow(ClampIndex(y + k, height)) + lane;
                            for (int x = 0; x < width; ++x) {
                                if constexpr (fold == Fold::Sum)
                                    column[x] += table[row[x * bpp]];
                                else
                                    column[x] *= table[row[x * bpp]];
                            }
                        }
                        for (int k = 1; k <= half; ++k) {
                            column[-k] = column[0];
                            column[width - 1 + k] = column[width - 1];
                        }
                    }
                    for (int x = 0; x < width; ++x) {
                        double results[2] = {identity, identity};
                        for (int t = 0; t < tableCount; ++t) {
                            const double* column = columns.data() + t * extended + x;
                            double value = identity;
                            for (int k = 0; k < n; ++k) {
                                if constexpr (fold == Fold::Sum)
                                    value += column[k];
                                else
                                    value *= column[k];
                            }
                            results[t] = value;
                        }
                        out[x * bpp + lane] = finish(results[0], results[1]);
                    }
                }
            }
        });
}

Table PowerTable(double exponent) {
    Table table;
    for (int v = 0; v < 256; ++v)
        table[v] = std::pow(static_cast<double>(v), exponent);
    return table;
}

bool Prepare(const NeighbourhoodBuffers& buffers, int& n) {
    return ValidBuffers(buffers) && NormaliseWindowSize(n);
}

} // namespace

uint8_t TruncateReal(double value) {
    if (std::isnan(value))
        return 0;
    value += RealResultTolerance;
    if (value <= 0)
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<uint8_t>(value);
}

uint8_t RoundReal(double value) {
    return TruncateReal(value + 0.5);
}

bool GeometricMeanFilter(const NeighbourhoodBuffers& buffers, int n) {
    if (!Prepare(buffers, n))
        return false;
    const double area = double(n) * n;
    const Table roots = PowerTable(1.0 / area); // 0 stays 0
    FoldWindows<Fold::Product, 1>(buffers, n, {&roots},
                                  [](double product, double) { return TruncateReal(product); });
    return true;
}

bool HarmonicMeanFilter(const NeighbourhoodBuffers& buffers, int n) {
    if (!Prepare(buffers, n))
        return false;
    const double area = double(n) * n;
    Table reciprocals;
    reciprocals[0] = HUGE_VAL; // a 0 makes the sum infinite and the mean 0
    for (int v = 1; v < 256; ++v)
        reciprocals[v] = 1.0 / v;
    FoldWindows<Fold::Sum, 1>(buffers, n, {&reciprocals}, [area](double sum, double) {
        return std::isinf(sum) ? uint8_t(0) : RoundReal(area / sum);
    });
    return true;
}

bool ContraharmonicMeanFilter(const NeighbourhoodBuffers& buffers, int n, double order) {
    if (!std::isfinite(order) || !Prepare(buffers, n))
        return false;
    // pow(0, negative) is infinite: with Q < 0 an infinite denominator means a
    // 0 in the window.
    const Table denominator = PowerTable(order);
    const Table numerator = PowerTable(order + 1.0);
    FoldWindows<Fold::Sum, 2>(buffers, n, {&denominator, &numerator}, [order](double a, double b) {
        if (a == 0 || (order < 0 && std::isinf(a)))
            return uint8_t(0);
        return RoundReal(b / a);
    });
    return true;
}

bool YpMeanFilter(const NeighbourhoodBuffers& buffers, int n, int power) {
    if (!Prepare(buffers, n))
        return false;
    const double area = double(n) * n;
    if (power == 0) {
        // Every term is 1, and so is every mean.
        std::vector<uint8_t> ones(buffers.rowBytes(), 1);
        for (int y = 0; y < buffers.height; ++y)
            StoreRow(buffers, y, ones.data());
        return true;
    }
    const Table powers = PowerTable(power);
    const double inverse = 1.0 / power;
    FoldWindows<Fold::Sum, 1>(buffers, n, {&powers}, [=](double sum, double) {
        if (sum == 0 || (power < 0 && std::isinf(sum)))
            return uint8_t(0);
        return TruncateReal(std::pow(sum / area, inverse));
    });
    return true;
}
