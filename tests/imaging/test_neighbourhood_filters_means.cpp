// The real-valued means (geometric, harmonic, contraharmonic, Yp) against
// their definitions in long double, up to n = 99, on images wider and
// taller than the window and on awkward sizes, with the rows split into 1
// to 3 bands. (test_neighbourhood_filters.cpp walks every sample up to
// n = 15; the reference here groups the samples by value, which keeps
// n = 99 affordable.)
#include "imaging/fixed_point_terms.h"
#include "imaging/neighbourhood_buffers.h"
#include "imaging/neighbourhood_filter.h"
#include "imaging/window_means.h"

#include "imaging_test_support.h"
#include "masked_lanes.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace imaging_test;

namespace {

using Real = long double;

struct MeanCase {
    FilterKind kind;
    int integer; // Yp power
    double real; // contraharmonic order
};

std::string NameOf(const MeanCase& c) {
    switch (c.kind) {
    case FilterKind::GeometricMean:
        return "geometric";
    case FilterKind::HarmonicMean:
        return "harmonic";
    case FilterKind::ContraharmonicMean:
        return "contraharmonic " + std::to_string(c.real);
    default:
        return "yp " + std::to_string(c.integer);
    }
}

std::vector<MeanCase> AllCases() {
    std::vector<MeanCase> cases = {{FilterKind::GeometricMean, 0, 0},
                                   {FilterKind::HarmonicMean, 0, 0}};
    // The dialog's orders, and fractions from scripts.
    for (double q : {-3.0, -2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0, 3.0})
        cases.push_back({FilterKind::ContraharmonicMean, 0, q});
    // Both sides of the largest powers the fixed-point sums hold at n = 99
    // (13 and -4; 14 and -5 are summed directly), and far beyond.
    for (int p : {-100, -5, -4, -2, -1, 1, 2, 3, 13, 14, 100})
        cases.push_back({FilterKind::YpMean, p, 0});
    return cases;
}

uint8_t Truncated(Real v) {
    if (std::isnan(v))
        return 0;
    v += Real(RealResultTolerance);
    return v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(v);
}

// The definitions in long double over the window samples (edges
// replicated); for windows above 7 x 7 the samples are grouped by value,
// with the counts slid along each row in plain integers, which keeps n = 99
// affordable. Independent of the filters' fixed-point terms.
class Reference {
public:
    Reference(const MeanCase& c, int n) : c_(c), n_(n) {
        for (int v = 0; v < 256; ++v) {
            switch (c.kind) {
            case FilterKind::GeometricMean:
                first_[v] = std::log(Real(v));
                break;
            case FilterKind::HarmonicMean:
                first_[v] = Real(1) / v;
                break;
            case FilterKind::ContraharmonicMean:
                first_[v] = std::pow(Real(v), Real(c.real));
                second_[v] = std::pow(Real(v), Real(c.real) + 1);
                break;
            default:
                first_[v] = std::pow(Real(v), Real(c.integer));
                break;
            }
        }
    }

    QImage operator()(const QImage& image) const {
        QImage result = image.copy();
        const int half = n_ / 2, width = image.width(), height = image.height();
        std::vector<const uint8_t*> rows(n_); // the window's rows, edges replicated
        auto at = [&](int x, int dy, int channel) {
            return rows[dy + half][3 * std::clamp(x, 0, width - 1) + channel];
        };
        for (int channel = 0; channel < 3; ++channel)
            for (int y = 0; y < height; ++y) {
                for (int dy = -half; dy <= half; ++dy)
                    rows[dy + half] = image.constScanLine(std::clamp(y + dy, 0, height - 1));
                std::array<int, 256> counts{};
                for (int dy = -half; dy <= half; ++dy)
                    for (int dx = -half; dx <= half; ++dx)
                        ++counts[at(dx, dy, channel)];
                for (int x = 0; x < width; ++x) {
                    // Small windows visit their samples, large ones their counts.
                    result.scanLine(y)[3 * x + channel] = mean([&](auto add) {
                        if (n_ > 7) {
                            for (int v = 0; v < 256; ++v)
                                if (counts[v] > 0)
                                    add(v, counts[v]);
                            return;
                        }
                        for (int dy = -half; dy <= half; ++dy)
                            for (int dx = -half; dx <= half; ++dx)
                                add(at(x + dx, dy, channel), 1);
                    });
                    for (int dy = -half; dy <= half; ++dy) {
                        --counts[at(x - half, dy, channel)];
                        ++counts[at(x + half + 1, dy, channel)];
                    }
                }
            }
        return result;
    }

private:
    // visit(add) calls add(value, count) for the samples of the window.
    template <typename Visit> uint8_t mean(Visit visit) const {
        const Real area = Real(n_) * n_;
        bool zero = false;
        Real first = 0, second = 0;
        visit([&](int v, int count) {
            zero = zero || v == 0;
            // ln 0, 1/0 and 0 to a negative power are never needed: a 0
            // decides those means alone. (Infinities would also cost the
            // x87 unit dearly.)
            if (v == 0 && (std::isinf(first_[0]) || std::isinf(second_[0])))
                return;
            first += count * first_[v];
            second += count * second_[v];
        });
        switch (c_.kind) {
        case FilterKind::GeometricMean:
            return zero ? 0 : Truncated(std::exp(first / area));
        case FilterKind::HarmonicMean:
            return zero ? 0 : Truncated(area / first + Real(0.5));
        case FilterKind::ContraharmonicMean:
            if (zero && c_.real < 0)
                return 0;
            return first == 0 ? 0 : Truncated(second / first + Real(0.5));
        default:
            if (zero && c_.integer < 0)
                return 0;
            return first == 0 ? 0 : Truncated(std::pow(first / area, Real(1) / c_.integer));
        }
    }

    MeanCase c_;
    int n_;
    std::array<Real, 256> first_{}, second_{};
};

QImage Expected(const MeanCase& c, const QImage& image, int n) {
    return Reference(c, n)(image);
}

// Runs the mean into a destination of random bytes with sentinel padding.
QImage Filtered(const MeanCase& c, const QImage& source, int n) {
    QImage destination = RandomImage(source.width(), source.height(), 77);
    EXPECT_TRUE(NeighbourhoodFilter(c.kind, *ReadPixels(source),
                                    *LockPixels(destination, PixelAccess::Write), n, c.integer,
                                    c.real));
    EXPECT_TRUE(PaddingIntact(destination));
    return destination;
}

// Random bytes, a fifth of them 0 and many small: the zero rules and the
// widest spread of terms.
QImage LowValueImage(int width, int height, uint32_t seed) {
    return EachByte(RandomImage(width, height, seed), [](int v, int) {
        return v % 5 == 0 ? 0 : v % 3 == 0 ? v / 16 : v;
    });
}

// The index of the first differing byte, for the message.
std::string FirstDifference(const QImage& got, const QImage& want) {
    for (int y = 0; y < got.height(); ++y)
        for (int i = 0; i < 3 * got.width(); ++i)
            if (got.constScanLine(y)[i] != want.constScanLine(y)[i])
                return "at x=" + std::to_string(i / 3) + " y=" + std::to_string(y) + " channel " +
                       std::to_string(i % 3) + ": " + std::to_string(got.constScanLine(y)[i]) +
                       " instead of " + std::to_string(want.constScanLine(y)[i]);
    return "none";
}

TEST(NeighbourhoodFilterMeans, EqualTheLongDoubleDefinitionsUpToN99) {
    const QImage images[] = {RandomImage(1, 1, 1),     RandomImage(2, 3, 2),
                             RandomImage(17, 5, 3),    RandomImage(43, 29, 4),
                             LowValueImage(38, 23, 5), LowValueImage(2, 3, 6)};
    for (const MeanCase& c : AllCases())
        for (const QImage& image : images)
            for (int n : {1, 3, 7, 15, 99}) {
                const QImage got = Filtered(c, image, n);
                const QImage want = Expected(c, image, n);
                EXPECT_TRUE(SamePixels(got, want))
                    << NameOf(c) << " n=" << n << " on " << image.width() << "x" << image.height()
                    << ", first difference " << FirstDifference(got, want);
            }
}

// Whole results sit exactly on a rounding edge: every level of a uniform
// image must come back as itself (1 for Yp with power 0 is elsewhere).
TEST(NeighbourhoodFilterMeans, EveryLevelOfAUniformImageComesBack) {
    for (const MeanCase& c : AllCases())
        for (int n : {3, 7, 99})
            for (int level = 0; level < 256; ++level) {
                const QImage uniform = UniformImage(3, 2, level, level, level);
                ASSERT_TRUE(SamePixels(Filtered(c, uniform, n), uniform))
                    << NameOf(c) << " n=" << n << " level " << level;
            }
}

// Images above the band threshold: every band starts its running sums
// afresh, and the result may not show where.
TEST(NeighbourhoodFilterMeans, RowBandsGiveTheDefinitionsResult) {
    const QImage image = LowValueImage(1031, 700, 8);
    const MeanCase cases[] = {{FilterKind::GeometricMean, 0, 0},
                              {FilterKind::HarmonicMean, 0, 0},
                              {FilterKind::ContraharmonicMean, 0, -2},
                              {FilterKind::ContraharmonicMean, 0, 1.5},
                              {FilterKind::YpMean, -3, 0},
                              {FilterKind::YpMean, 2, 0},
                              // Scaled by the window's extreme
                              {FilterKind::ContraharmonicMean, 0, 200},
                              {FilterKind::YpMean, -200, 0}};
    for (const MeanCase& c : cases) {
        const QImage want = Expected(c, image, 7); // the smallest running sums
        for (int threads : {1, 2, 3}) {
            SetFilterThreadCount(threads);
            const QImage got = Filtered(c, image, 7);
            EXPECT_TRUE(SamePixels(got, want))
                << NameOf(c) << " threads " << threads << ", first difference "
                << FirstDifference(got, want);
        }
    }
    // Large windows reach across the band edges.
    for (const MeanCase& c :
         {MeanCase{FilterKind::GeometricMean, 0, 0},
          MeanCase{FilterKind::ContraharmonicMean, 0, -2}, MeanCase{FilterKind::YpMean, -3, 0}}) {
        SetFilterThreadCount(1);
        const QImage one = Filtered(c, image, 99);
        for (int threads : {2, 3}) {
            SetFilterThreadCount(threads);
            EXPECT_TRUE(SamePixels(Filtered(c, image, 99), one))
                << NameOf(c) << " threads " << threads;
        }
    }
    SetFilterThreadCount(0);
}

// 1, 4 and 8 bytes per pixel with partial masks and padded rows: each
// selected byte lane is filtered on its own, everything else is kept.
TEST(NeighbourhoodFilterMeans, BytesPerPixelAndMaskSelectTheFilteredBytes) {
    const LaneLayout layouts[] = {{1, 1}, {4, 0b1010}, {8, 0b10000001}};
    struct Routine {
        MeanCase c;
        int n;
        bool (*run)(const NeighbourhoodBuffers&, int);
    };
    const Routine routines[] = {
        {{FilterKind::GeometricMean, 0, 0}, 7, GeometricMeanFilter},
        {{FilterKind::HarmonicMean, 0, 0}, 9, HarmonicMeanFilter},
        {{FilterKind::ContraharmonicMean, 0, 2},
         5,
         [](const NeighbourhoodBuffers& b, int n) { return ContraharmonicMeanFilter(b, n, 2); }},
        {{FilterKind::YpMean, -2, 0},
         7,
         [](const NeighbourhoodBuffers& b, int n) { return YpMeanFilter(b, n, -2); }},
        {{FilterKind::ContraharmonicMean, 0, -200},
         5,
         [](const NeighbourhoodBuffers& b, int n) { return ContraharmonicMeanFilter(b, n, -200); }},
        {{FilterKind::YpMean, 200, 0}, 3, [](const NeighbourhoodBuffers& b, int n) {
             return YpMeanFilter(b, n, 200);
         }}};
    for (const LaneLayout& layout : layouts)
        for (const Routine& routine : routines) {
            SCOPED_TRACE(NameOf(routine.c));
            ExpectMaskedLanesFiltered(
                layout, 23, 11, uint32_t(layout.bpp * 10 + routine.n), 7,
                [&](const NeighbourhoodBuffers& b) { return routine.run(b, routine.n); },
                [&](const QImage& lane) { return Expected(routine.c, lane, routine.n); });
        }
}

// Scripts can pass any order and any whole power. Whatever the path, a
// window of ones has every power 1 and every mean 1.
TEST(NeighbourhoodFilterMeans, ExtremeOrdersAndPowersGiveOneOnOnes) {
    const QImage ones = UniformImage(5, 4, 1, 1, 1);
    const MeanCase cases[] = {{FilterKind::ContraharmonicMean, 0, 1e300},
                              {FilterKind::ContraharmonicMean, 0, -1e300},
                              {FilterKind::ContraharmonicMean, 0, 4000.5},
                              {FilterKind::YpMean, INT32_MAX, 0},
                              {FilterKind::YpMean, INT32_MIN, 0}};
    for (const MeanCase& c : cases)
        for (int n : {1, 3, 99})
            EXPECT_TRUE(SamePixels(Filtered(c, ones, n), ones)) << NameOf(c) << " n=" << n;
}

// Powers and orders whose terms leave double's range (255^129 overflows it,
// 255^-128 is no longer a normal number and 255^-135 is 0): the means
// evaluated sample by sample in long double, scaled by the window's largest
// sample for positive exponents and its smallest for negative ones, so that
// every term is at most 1 and the extreme's own term is 1. Mathematically
// the definitions themselves.
uint8_t ScaledMean(const MeanCase& c, const std::vector<int>& window) {
    const bool yp = c.kind == FilterKind::YpMean;
    const Real exponent = yp ? Real(c.integer) : Real(c.real);
    const auto [low, high] = std::minmax_element(window.begin(), window.end());
    if (exponent < 0 && *low == 0)
        return 0;
    const Real m = exponent > 0 ? *high : *low;
    if (m == 0)
        return 0; // every sample 0: the sums are really 0
    Real first = 0, second = 0;
    for (int v : window) {
        first += std::pow(v / m, exponent);
        second += std::pow(v / m, exponent + 1);
    }
    if (yp)
        return Truncated(m * std::pow(first / Real(window.size()), 1 / exponent));
    return Truncated(m * second / first + Real(0.5));
}

QImage ScaledExpected(const MeanCase& c, const QImage& image, int n) {
    QImage result = image.copy();
    const int half = n / 2, width = image.width(), height = image.height();
    std::vector<int> window;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                window.clear();
                for (int dy = -half; dy <= half; ++dy)
                    for (int dx = -half; dx <= half; ++dx)
                        window.push_back(image.constScanLine(std::clamp(
                            y + dy, 0,
                            height - 1))[3 * std::clamp(x + dx, 0, width - 1) + channel]);
                result.scanLine(y)[3 * x + channel] = ScaledMean(c, window);
            }
    return result;
}

// Images for the huge powers: zeros and small values, blocks of 255 (whole
// windows of 255), single 255s among small values, and values close
// together near the top, where (254 / 255)^200 still counts.
std::vector<QImage> HugePowerImages() {
    QImage block = LowValueImage(14, 11, 21);
    for (int y = 2; y < 9; ++y)
        std::fill_n(block.scanLine(y) + 3 * 3, 3 * 7, uint8_t(255));
    QImage lonely = EachByte(RandomImage(13, 10, 22), [](int v, int) { return v % 20; });
    for (auto [x, y] : {std::pair{1, 1}, {6, 4}, {11, 8}, {12, 0}})
        std::fill_n(lonely.scanLine(y) + 3 * x, 3, uint8_t(255));
    return {LowValueImage(12, 9, 23), block, lonely,
            EachByte(RandomImage(11, 9, 24), [](int v, int) { return 240 + v % 16; })};
}

TEST(NeighbourhoodFilterMeans, HugePowersAndOrdersEqualTheScaledDefinitions) {
    std::vector<MeanCase> cases;
    // Far beyond the range of double, and either side of the largest powers
    // the plain double sums hold at n = 3 and 5 (127, -127) and at n = 99
    // (126, -126; 255^-128 is subnormal and 255^-134 keeps three bits).
    for (int p :
         {200, -200, 1000, -1000, INT32_MAX, INT32_MIN + 1, 126, 127, 128, -126, -127, -128, -134})
        cases.push_back({FilterKind::YpMean, p, 0});
    // The order's largest exponent is max(|Q|, |Q + 1|): 127 for 126 and -127.
    for (double q : {200.0, -200.0, 1e6, -1e6, 125.0, 126.0, 127.0, -126.0, -127.0, -128.0})
        cases.push_back({FilterKind::ContraharmonicMean, 0, q});
    const std::vector<QImage> images = HugePowerImages();
    for (const MeanCase& c : cases)
        for (const QImage& image : images)
            for (int n : {3, 5}) {
                const QImage got = Filtered(c, image, n);
                const QImage want = ScaledExpected(c, image, n);
                EXPECT_TRUE(SamePixels(got, want))
                    << NameOf(c) << " n=" << n << " on " << image.width() << "x" << image.height()
                    << ", first difference " << FirstDifference(got, want);
            }
    // n = 99 against the plain long double definitions, whose range holds
    // these terms.
    for (const MeanCase& c :
         {MeanCase{FilterKind::YpMean, 126, 0}, MeanCase{FilterKind::YpMean, 127, 0},
          MeanCase{FilterKind::YpMean, -126, 0}, MeanCase{FilterKind::YpMean, -127, 0},
          MeanCase{FilterKind::YpMean, 1000, 0}, MeanCase{FilterKind::YpMean, -1000, 0},
          MeanCase{FilterKind::ContraharmonicMean, 0, 200},
          MeanCase{FilterKind::ContraharmonicMean, 0, -200}})
        for (const QImage& image : images) {
            const QImage got = Filtered(c, image, 99);
            const QImage want = Expected(c, image, 99);
            EXPECT_TRUE(SamePixels(got, want))
                << NameOf(c) << " n=99 on " << image.width() << "x" << image.height()
                << ", first difference " << FirstDifference(got, want);
        }
}

// One 255 among eight small samples, and a window of 255s: the sums of
// 255^200 overflow to infinity and those of 255^-200 underflow to 0 in
// double precision, which once gave 255 and 0 for the Yp mean and 0 for the
// contraharmonic mean (infinity / infinity, 0 / 0).
TEST(NeighbourhoodFilterMeans, HugePowersNoLongerOverflowOrUnderflow) {
    QImage lonely = UniformImage(3, 3, 7, 1, 0);
    std::fill_n(lonely.scanLine(1) + 3, 3, uint8_t(255)); // the centre
    const QImage top = UniformImage(3, 3, 255, 255, 255);
    struct Case {
        MeanCase c;
        const QImage* image;
        uint8_t centre; // the centre pixel's mean, every channel
    };
    const Case cases[] = {
        // 255 (1 / 9)^(1 / 200) = 252.19
        {{FilterKind::YpMean, 200, 0}, &lonely, 252},
        {{FilterKind::YpMean, -200, 0}, &top, 255},
        {{FilterKind::ContraharmonicMean, 0, 200}, &lonely, 255},
        {{FilterKind::ContraharmonicMean, 0, -200}, &top, 255},
    };
    for (const Case& c : cases) {
        const QImage got = Filtered(c.c, *c.image, 3);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(got.constScanLine(1)[3 + channel], c.centre)
                << NameOf(c.c) << " channel " << channel;
    }
}

// Which powers the fixed-point sums hold: whole powers exactly while the
// window sums fit, others while the range of terms allows 2^-60.
TEST(NeighbourhoodFilterMeans, FixedPointTermsHoldTheDialogsRange) {
    const int64_t area99 = 99 * 99;
    for (int q = -3; q <= 4; ++q) // contraharmonic orders and order + 1
        EXPECT_TRUE(PowerTerms(q, area99, q < 0 ? ZeroSample::MarksHigh : ZeroSample::Term)) << q;
    EXPECT_TRUE(PowerTerms(13, area99, ZeroSample::Term));
    EXPECT_FALSE(PowerTerms(14, area99, ZeroSample::Term));
    EXPECT_TRUE(PowerTerms(-4, area99, ZeroSample::MarksHigh));
    EXPECT_FALSE(PowerTerms(-5, area99, ZeroSample::MarksHigh));
    EXPECT_FALSE(PowerTerms(NAN, area99, ZeroSample::Term));
    // The largest windows a script can ask for.
    const int64_t largest = int64_t(MaxWindowSize) * MaxWindowSize;
    ASSERT_TRUE(PowerTerms(-1, largest, ZeroSample::MarksHigh));
    EXPECT_TRUE(PowerTerms(3, largest, ZeroSample::Term));
    EXPECT_FALSE(PowerTerms(-3, largest, ZeroSample::MarksHigh));

    // Whole powers are exact; a zero mark lies beyond twice any window sum of
    // the other terms and the all-zero window still fits.
    const FixedPointTerms cubes = *PowerTerms(3, area99, ZeroSample::Term);
    EXPECT_EQ(cubes.term[255], unsigned(255 * 255 * 255));
    EXPECT_EQ(cubes.term[0], 0u);
    for (const FixedPointTerms& marked :
         {*PowerTerms(-1, largest, ZeroSample::MarksHigh), LogarithmTerms(largest)}) {
        WideSum top = 0;
        for (int v = 1; v < 256; ++v)
            top = std::max(top, static_cast<WideSum>(marked.term[v]));
        EXPECT_GT(marked.zeroMark, 2 * top * largest);
        EXPECT_LT(marked.zeroMark * largest, WideSum(1) << 125);
    }
}

} // namespace
