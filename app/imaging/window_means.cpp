#include "imaging/window_means.h"

#include "imaging/fixed_point_terms.h"
#include "imaging/window_term_sums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using Table = std::array<double, 256>;

enum class Fold { Sum, Product };

// Up to these window sizes the direct folds below cost less than the
// running fixed-point sums (measured on a 20-megapixel photograph: about
// 200 ms at n = 3 and 60 ms more per step of 2 in n, against a constant
// 550 ms; twice the step for the contraharmonic mean's two sums), so the
// geometric, harmonic and contraharmonic means stay on them; their results
// are those of double precision, decided with the same tolerance. The Yp
// mean needs a power per pixel on the direct path and never takes it by
// choice.
constexpr int DirectFoldLargestWindow = 5;
constexpr int DirectFoldLargestContraharmonicWindow = 3;

// The direct path, for small windows and for powers whose terms the
// fixed-point sums cannot hold: folds `tables` (one or two) over the window of every pixel of one
// byte lane, down each column and then across the n column results, and hands the results of each
// pixel to finish(first, second). Costs 2 n terms per pixel.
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
                        term_sums_detail::ReplicateEdges(column - half, width, 1, half);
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

// Whether the direct double-precision sums hold powers of magnitude up to
// `largestExponent` over windows of `area` samples. With a positive exponent
// every term lies in [1, 255^E] and every window sum in [1, N 255^E]; with a
// negative one every term lies in [255^-E, 1], and so does the mean of the
// terms. While N 255^E <= 2^1022 all of them are normal doubles: nothing
// overflows and nothing loses precision to subnormals. Beyond (E above 127
// at n = 3, above 126 at n = 99) the sums of 255^E overflow to infinity
// (255^E itself from E = 129), and 255^-E keeps ever fewer bits, none from
// E = 135; those windows are summed scaled instead.
bool DirectSumsHold(long double largestExponent, int64_t area) {
    return log2l(static_cast<long double>(area)) + largestExponent * log2l(255.0L) <= 1022;
}

// Row m holds (v / m)^exponent for the samples v of a window whose extreme
// is m: v <= m for a positive exponent (m the largest sample), v >= m for a
// negative one (m the smallest). Every entry is in [0, 1], (m / m)^exponent
// is exactly 1, and the rest of the table (row 0 included) is 0.
std::vector<double> RatioPowers(double exponent) {
    std::vector<double> ratios(256 * 256, 0.0);
    for (int m = 1; m < 256; ++m)
        for (int v = exponent > 0 ? 0 : m; v <= (exponent > 0 ? m : 255); ++v)
            ratios[m * 256 + v] = std::pow(double(v) / double(m), exponent);
    return ratios;
}

enum class Extreme { Largest, Smallest };

// The direct path for powers beyond DirectSumsHold: each window sum of v^e is
// taken as m^e x (sum of (v / m)^e) with m the window's extreme, whose own
// term is 1, so that the scaled sum lies in [1, N] whatever e is. Each
// column of n samples is summed relative to its own extreme m_c, and the n
// column sums are brought to the window's extreme by (m_c / m)^e: the same
// 2 n terms per pixel as FoldWindows, and 2 n extreme comparisons more.
// Hands finish(m, first, second) the extreme and the scaled sums of each
// pixel; m is 0 only for a window of zeros, or of a 0 among others when the
// smallest sample is taken.
template <Extreme extreme, int tableCount, typename Finish>
void FoldScaledWindows(const NeighbourhoodBuffers& buffers, int n,
                       const std::array<const std::vector<double>*, tableCount>& ratios,
                       Finish finish) {
    const int half = n / 2;
    const int width = buffers.width, height = buffers.height;
    const int bpp = buffers.bytesPerPixel;
    auto further = [](uint8_t a, uint8_t b) {
        return extreme == Extreme::Largest ? std::max(a, b) : std::min(a, b);
    };
    constexpr uint8_t start = extreme == Extreme::Largest ? 0 : 255;
    struct Workspace {
        std::vector<uint8_t> extremes; // per extended column
        std::vector<double> sums;      // per extended column, per table
    };
    const std::size_t extended = static_cast<std::size_t>(width + 2 * half);
    RunInRowBands(
        buffers.height, buffers.rowBytes(),
        [&] {
            return Workspace{std::vector<uint8_t>(extended),
                             std::vector<double>(extended * tableCount)};
        },
        [&](Workspace& workspace, int firstRow, int endRow) {
            uint8_t* columnExtreme = workspace.extremes.data() + half;
            for (int y = firstRow; y < endRow; ++y) {
                uint8_t* out = buffers.destinationRow(y);
                for (int lane = 0; lane < bpp; ++lane) {
                    if (!buffers.selects(lane))
                        continue;
                    auto sourceRow = [&](int k) {
                        return buffers.sourceRow(ClampIndex(y + k, height)) + lane;
                    };
                    for (int x = 0; x < width; ++x)
                        columnExtreme[x] = start;
                    for (int k = -half; k <= half; ++k) {
                        const uint8_t* row = sourceRow(k);
                        for (int x = 0; x < width; ++x)
                            columnExtreme[x] = further(columnExtreme[x], row[x * bpp]);
                    }
                    term_sums_detail::ReplicateEdges(columnExtreme - half, width, 1, half);
                    for (int t = 0; t < tableCount; ++t) {
                        const double* ratio = ratios[t]->data();
                        double* column = workspace.sums.data() + t * extended + half;
                        for (int x = 0; x < width; ++x)
                            column[x] = 0;
                        for (int k = -half; k <= half; ++k) {
                            const uint8_t* row = sourceRow(k);
                            for (int x = 0; x < width; ++x)
                                column[x] += ratio[columnExtreme[x] * 256 + row[x * bpp]];
                        }
                        term_sums_detail::ReplicateEdges(column - half, width, 1, half);
                    }
                    for (int x = 0; x < width; ++x) {
                        const uint8_t* extremes = columnExtreme - half + x;
                        uint8_t m = start;
                        for (int k = 0; k < n; ++k)
                            m = further(m, extremes[k]);
                        double results[2] = {0, 0};
                        for (int t = 0; t < tableCount; ++t) {
                            const double* ratio = ratios[t]->data() + m * 256;
                            const double* column = workspace.sums.data() + t * extended + x;
                            double sum = 0;
                            for (int k = 0; k < n; ++k)
                                sum += column[k] * ratio[extremes[k]];
                            results[t] = sum;
                        }
                        out[x * bpp + lane] = finish(m, results[0], results[1]);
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

constexpr long double Tolerance = RealResultTolerance;

long double LongDoubleOf(WideSum value) {
    const auto bits = static_cast<unsigned __int128>(value);
    const long double high = static_cast<long double>(static_cast<int64_t>(bits >> 64));
    return high * 0x1p64L + static_cast<long double>(static_cast<uint64_t>(bits));
}

// A mean decided by one exact window sum through its output thresholds.
void ThresholdMean(const NeighbourhoodBuffers& buffers, int n, const FixedPointTerms& terms,
                   const OutputThresholds& thresholds) {
    ForEachWindowTermSum<1>(buffers, n, {&terms.term},
                            [&](const WideSum* sums) { return thresholds(sums[0]); });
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
    const int64_t area = int64_t(n) * n;
    if (n <= DirectFoldLargestWindow) {
        const Table roots = PowerTable(1.0 / double(area)); // 0 stays 0
        FoldWindows<Fold::Product, 1>(buffers, n, {&roots},
                                      [](double product, double) { return TruncateReal(product); });
        return true;
    }
    // exp(mean of ln v) >= k - tolerance iff the sum of ln v is at least
    // N ln(k - tolerance); a 0 pushes the sum below every bound.
    const FixedPointTerms logarithms = LogarithmTerms(area);
    const long double scale = ldexpl(static_cast<long double>(area), logarithms.fraction);
    const OutputThresholds thresholds =
        MakeThresholds(false, [&](int k) { return scale * logl(k - Tolerance); });
    ThresholdMean(buffers, n, logarithms, thresholds);
    return true;
}

bool HarmonicMeanFilter(const NeighbourhoodBuffers& buffers, int n) {
    if (!Prepare(buffers, n))
        return false;
    // N / H + 0.5 + tolerance >= k iff H <= N / (k - 0.5 - tolerance), H the
    // sum of 1/v; a 0 pushes the sum above every bound.
    const int64_t area = int64_t(n) * n;
    const std::optional<FixedPointTerms> reciprocals =
        n <= DirectFoldLargestWindow ? std::nullopt
                                     : PowerTerms(-1.0L, area, ZeroSample::MarksHigh);
    if (reciprocals) {
        const long double scale = ldexpl(static_cast<long double>(area), reciprocals->fraction);
        const OutputThresholds thresholds =
            MakeThresholds(true, [&](int k) { return scale / (k - 0.5L - Tolerance); });
        ThresholdMean(buffers, n, *reciprocals, thresholds);
        return true;
    }
    const double realArea = double(n) * n;
    Table table;
    table[0] = HUGE_VAL; // a 0 makes the sum infinite and the mean 0
    for (int v = 1; v < 256; ++v)
        table[v] = 1.0 / v;
    FoldWindows<Fold::Sum, 1>(buffers, n, {&table}, [realArea](double sum, double) {
        return std::isinf(sum) ? uint8_t(0) : RoundReal(realArea / sum);
    });
    return true;
}

bool ContraharmonicMeanFilter(const NeighbourhoodBuffers& buffers, int n, double order) {
    if (!std::isfinite(order) || !Prepare(buffers, n))
        return false;
    const int64_t area = int64_t(n) * n;
    const bool negative = order < 0;
    const std::optional<FixedPointTerms> denominator =
        PowerTerms(order, area, negative ? ZeroSample::MarksHigh : ZeroSample::Term);
    const std::optional<FixedPointTerms> numerator =
        PowerTerms(static_cast<long double>(order) + 1, area, ZeroSample::Term);
    if (denominator && numerator && n > DirectFoldLargestContraharmonicWindow) {
        // B / A = (sums[1] / sums[0]) x 2^(fraction A - fraction B). The
        // quotient in double precision is within 3e-13 of the exact one at
        // these sizes; a result that close to a rounding edge is decided
        // again from the same sums in long double.
        const int shift = denominator->fraction - numerator->fraction;
        const double scale = std::ldexp(1.0, shift);
        const long double longScale = ldexpl(1.0L, shift);
        const WideSum mark = denominator->zeroMark;
        const std::array<const WideTerms*, 2> tables = {&denominator->term, &numerator->term};
        ForEachWindowTermSum<2>(buffers, n, tables, [=](const WideSum* sums) {
            const WideSum a = sums[0], b = sums[1];
            if (a == 0 || (negative && a >= mark))
                return uint8_t(0);
            const double rounded =
                ApproximateDouble(b) / ApproximateDouble(a) * scale + 0.5 + RealResultTolerance;
            if (!(rounded < 256))
                return uint8_t(255);
            const double edge = std::floor(rounded + 0.5);
            if (std::abs(rounded - edge) > 1e-11)
                return static_cast<uint8_t>(rounded);
            const long double precise =
                LongDoubleOf(b) / LongDoubleOf(a) * longScale + 0.5L + Tolerance;
            return precise >= 255 ? uint8_t(255) : static_cast<uint8_t>(precise);
        });
        return true;
    }
    if (!DirectSumsHold(std::max(fabsl(order), fabsl(order + 1.0L)), area)) {
        // Here |Q| is far above 1, so Q and Q + 1 have the same sign and the
        // ratios of both to the window's largest (Q > 0) or smallest (Q < 0)
        // sample are at most 1: B / A = m x (sum of (v/m)^(Q+1)) / (sum of
        // (v/m)^Q), both sums at least 1. m = 0 means a window of zeros (A is
        // 0) or, for Q < 0, a 0 in the window; both give 0.
        const std::vector<double> a = RatioPowers(order);
        const std::vector<double> b = RatioPowers(order + 1.0);
        auto mean = [](uint8_t m, double sumA, double sumB) {
            return m == 0 ? uint8_t(0) : RoundReal(m * (sumB / sumA));
        };
        if (negative)
            FoldScaledWindows<Extreme::Smallest, 2>(buffers, n, {&a, &b}, mean);
        else
            FoldScaledWindows<Extreme::Largest, 2>(buffers, n, {&a, &b}, mean);
        return true;
    }
    // pow(0, negative) is infinite: with Q < 0 an infinite denominator means a
    // 0 in the window.
    const Table a = PowerTable(order);
    const Table b = PowerTable(order + 1.0);
    FoldWindows<Fold::Sum, 2>(buffers, n, {&a, &b}, [order](double sumA, double sumB) {
        if (sumA == 0 || (order < 0 && std::isinf(sumA)))
            return uint8_t(0);
        return RoundReal(sumB / sumA);
    });
    return true;
}

bool YpMeanFilter(const NeighbourhoodBuffers& buffers, int n, int power) {
    if (!Prepare(buffers, n))
        return false;
    if (power == 0) {
        // Every term is 1, and so is every mean.
        std::vector<uint8_t> ones(buffers.rowBytes(), 1);
        for (int y = 0; y < buffers.height; ++y)
            StoreRow(buffers, y, ones.data());
        return true;
    }
    // (A / N)^(1/P) + tolerance >= k iff A >= N (k - tolerance)^P for P > 0,
    // and iff A <= N (k - tolerance)^P for P < 0. For P > 0 an all-zero
    // window has A = 0, below every bound; for P < 0 a 0 pushes A above.
    const int64_t area = int64_t(n) * n;
    const std::optional<FixedPointTerms> powers =
        PowerTerms(power, area, power < 0 ? ZeroSample::MarksHigh : ZeroSample::Term);
    if (powers) {
        const long double scale = ldexpl(static_cast<long double>(area), powers->fraction);
        const OutputThresholds thresholds =
            MakeThresholds(power < 0, [&](int k) { return scale * powl(k - Tolerance, power); });
        ThresholdMean(buffers, n, *powers, thresholds);
        return true;
    }
    const double realArea = double(n) * n;
    const double inverse = 1.0 / power;
    if (!DirectSumsHold(fabsl(static_cast<long double>(power)), area)) {
        // (A / N)^(1/P) = m x (sum of (v/m)^P / N)^(1/P), m the largest sample
        // for P > 0 and the smallest for P < 0; the scaled sum is at least 1.
        // m = 0 means a window of zeros (A is 0) or, for P < 0, a 0 in the
        // window; both give 0.
        const std::vector<double> ratios = RatioPowers(power);
        auto mean = [=](uint8_t m, double sum, double) {
            return m == 0 ? uint8_t(0) : TruncateReal(m * std::pow(sum / realArea, inverse));
        };
        if (power < 0)
            FoldScaledWindows<Extreme::Smallest, 1>(buffers, n, {&ratios}, mean);
        else
            FoldScaledWindows<Extreme::Largest, 1>(buffers, n, {&ratios}, mean);
        return true;
    }
    const Table table = PowerTable(power);
    FoldWindows<Fold::Sum, 1>(buffers, n, {&table}, [=](double sum, double) {
        if (sum == 0 || (power < 0 && std::isinf(sum)))
            return uint8_t(0);
        return TruncateReal(std::pow(sum / realArea, inverse));
    });
    return true;
}
