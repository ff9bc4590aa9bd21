// The neighbourhood filters against independent oracles: OpenCV with
// replicated borders for the median, maximum, minimum and the window sum
// behind the mean (and midpoint, range and sharpen built from them), and
// brute-force window walks, straight from the definitions in long double,
// for the real-valued means.
#include "imaging/box_sum.h"
#include "imaging/neighbourhood_buffers.h"
#include "imaging/neighbourhood_filter.h"
#include "imaging/window_extremes.h"
#include "imaging/window_means.h"
#include "imaging/window_median.h"

#include "imaging_test_support.h"
#include "masked_lanes.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QImage>

#include <cmath>
#include <functional>
#include <string>

using namespace imaging_test;

namespace {

// A Mat over the pixel bytes of `image` (no copy).
cv::Mat MatOf(const QImage& image) {
    // Builds the Mat straight over the image's bytes, passing bytesPerLine as the step so OpenCV
    // skips each row's padding; the const_cast only satisfies the Mat constructor, and the Mat is
    // valid only while `image` lives and keeps its buffer.
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

// Copies row by row into a fresh BGR888 image, taking exactly 3 * cols bytes per row from the Mat,
// so a continuous Mat and a padded QImage row still line up.
QImage ImageOf(const cv::Mat& mat) {
    QImage image(mat.cols, mat.rows, QImage::Format_BGR888);
    for (int y = 0; y < mat.rows; ++y)
        std::memcpy(image.scanLine(y), mat.ptr(y), 3 * mat.cols);
    return image;
}

// Runs `kind` on a copy of `source` into a destination of random bytes with
// sentinel padding.
QImage Filtered(FilterKind kind, const QImage& source, int n, int integer = 0, double real = 0) {
    // Random bytes in the destination make any pixel the routine forgets to write show up as a
    // mismatch, and PaddingIntact below checks the routine kept out of the bytes after each row.
    QImage destination = RandomImage(source.width(), source.height(), 99);
    QImage input = source.copy();
    EXPECT_TRUE(NeighbourhoodFilter(
        kind, *ReadPixels(input), *LockPixels(destination, PixelAccess::Write), n, integer, real));
    EXPECT_TRUE(PaddingIntact(destination));
    return destination;
}

// Window sums with replicated borders, per channel, as 32-bit integers.
cv::Mat BoxSums(const QImage& image, int n) {
    cv::Mat sums;
    // normalize = false gives raw window sums rather than means; CV_32S holds them for every size
    // used with it here (255 * 99 * 99 is about 2.5 million), anchor (-1, -1) centres the window,
    // and BORDER_REPLICATE repeats edge pixels as the filters do.
    cv::boxFilter(MatOf(image), sums, CV_32S, cv::Size(n, n), cv::Point(-1, -1), false,
                  cv::BORDER_REPLICATE);
    return sums;
}

cv::Mat Extreme(const QImage& image, int n, bool maximum) {
    // A full n x n rectangle turns dilate and erode into the window maximum and minimum per
    // channel.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(n, n));
    cv::Mat result;
    if (maximum)
        cv::dilate(MatOf(image), result, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    else
        cv::erode(MatOf(image), result, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    return result;
}

// Per channel byte: f(sum of window, centre value).
QImage FromSums(const QImage& image, int n, const std::function<uint8_t(int64_t, int)>& f) {
    // The 3-channel int32 Mat interleaves its sums in the same channel order as the image bytes,
    // so byte i of a row and sum i of that row belong to the same pixel and channel.
    const cv::Mat sums = BoxSums(image, n);
    // Starting from a copy keeps the row padding of `image`, so SamePixels compares like with
    // like.
    QImage result = image.copy();
    for (int y = 0; y < image.height(); ++y)
        for (int i = 0; i < 3 * image.width(); ++i)
            result.scanLine(y)[i] = f(sums.ptr<int32_t>(y)[i], image.constScanLine(y)[i]);
    return result;
}

QImage OracleOf(FilterKind kind, const QImage& image, int n) {
    switch (kind) {
    case FilterKind::Median: {
        cv::Mat result;
        // medianBlur replicates borders itself, and on 8-bit images it takes any odd aperture up
        // to 255.
        cv::medianBlur(MatOf(image), result, n);
        return ImageOf(result);
    }
    case FilterKind::Maximum:
        return ImageOf(Extreme(image, n, true));
    case FilterKind::Minimum:
        return ImageOf(Extreme(image, n, false));
    case FilterKind::Midpoint: {
        // The sum goes to CV_16U because high + low can reach 510 and would saturate at 255 in 8
        // bits.
        cv::Mat high = Extreme(image, n, true), low = Extreme(image, n, false), mid;
        cv::Mat sum;
        cv::add(high, low, sum, cv::noArray(), CV_16U);
        // Scaling by 0.5 and subtracting 0.25 before OpenCV rounds to nearest gives the truncated
        // half: a sum of 7 gives 3.25, so 3, and a sum of 6 gives 2.75, so 3.
        sum.convertTo(mid, CV_8U, 0.5, -0.25); // (high + low) / 2 truncated
        return ImageOf(mid);
    }
    case FilterKind::Range: {
        cv::Mat range;
        // Both inputs are 8-bit and the maximum is never below the minimum, so the saturating
        // subtraction never clips.
        cv::subtract(Extreme(image, n, true), Extreme(image, n, false), range);
        return ImageOf(range);
    }
    case FilterKind::ArithmeticMean:
        // Dividing by n twice truncates exactly like dividing by n * n, because the sums are never
        // negative.
        return FromSums(image, n, [=](int64_t sum, int) { return uint8_t(sum / n / n); });
    default:
        // ADD_FAILURE records the failure but lets the test go on, returning the unfiltered image
        // so the comparison also fails visibly.
        ADD_FAILURE() << "no OpenCV oracle";
        return image;
    }
}

struct OracleCase {
    FilterKind kind;
    const char* name;
};

// Only these six kinds have an OpenCV oracle; the other kinds are checked against brute-force
// definitions further down.
const OracleCase OpenCvCases[] = {
    {FilterKind::Median, "median"},   {FilterKind::Maximum, "maximum"},
    {FilterKind::Minimum, "minimum"}, {FilterKind::Midpoint, "midpoint"},
    {FilterKind::Range, "range"},     {FilterKind::ArithmeticMean, "mean"},
};

QImage SampleImage(const char* name) {
    // ORVALIS_SOURCE_DIR is pasted in front of the relative path; a file that fails to load gives
    // a null image, which the callers assert against.
    QImage image(QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images/") +
                 QString::fromLatin1(name));
    // Converting to BGR888 gives the three-bytes-per-pixel layout that MatOf and the filters
    // expect.
    return image.convertToFormat(QImage::Format_BGR888);
}

TEST(NeighbourhoodFilterOracle, EveryOddSizeOnRandomImagesEqualsOpenCv) {
    // Sizes smaller and larger than the windows, odd widths (padded rows).
    const QImage images[] = {RandomImage(37, 23, 1), RandomImage(5, 61, 2), RandomImage(2, 1, 3)};
    // Every odd size from 3 to 99 is tried; ASSERT stops at the first mismatch so a broken routine
    // does not flood the log.
    for (const OracleCase& c : OpenCvCases)
        for (const QImage& image : images)
            for (int n = 3; n <= 99; n += 2)
                ASSERT_TRUE(SamePixels(Filtered(c.kind, image, n), OracleOf(c.kind, image, n)))
                    << c.name << " n=" << n << " on " << image.width() << "x" << image.height();
}

TEST(NeighbourhoodFilterOracle, RealImagesEqualOpenCv) {
    // A micrograph and a drawing with flat areas (long runs of equal medians).
    const QImage micrograph = SampleImage("ihc-micrograph.jpg");
    // Cropping to 301 pixels gives 903-byte rows, so this real image also carries a padding byte
    // per row.
    const QImage drawing = SampleImage("cell-scale-bar.png").copy(0, 0, 301, 203);
    ASSERT_FALSE(micrograph.isNull());
    ASSERT_FALSE(drawing.isNull());
    for (const OracleCase& c : OpenCvCases)
        for (int n : {3, 5, 9, 25, 99}) {
            EXPECT_TRUE(
                SamePixels(Filtered(c.kind, micrograph, n), OracleOf(c.kind, micrograph, n)))
                << c.name << " n=" << n << " micrograph";
            EXPECT_TRUE(SamePixels(Filtered(c.kind, drawing, n), OracleOf(c.kind, drawing, n)))
                << c.name << " n=" << n << " drawing";
        }
}

TEST(NeighbourhoodFilterOracle, SharpenEqualsItsDefinitionOverOpenCvSums) {
    const QImage image = RandomImage(41, 29, 7);
    for (int n : {3, 7, 25, 99})
        for (double factor : {0.01, 0.29, 0.5, 1.0}) {
            // area * c is what the window sum would be if every sample equalled the centre, so sum
            // - area * c measures how far the neighbourhood differs from the centre.
            const int64_t area = int64_t(n) * n;
            const QImage expected = FromSums(image, n, [=](int64_t sum, int c) {
                // For example, c = 100, n = 3, sum = 855 and factor 0.5 give 100 - 0.5 * (855 -
                // 900) = 122.5, which the cast truncates to 122 before it is clamped to 0..255.
                const double value = c - factor * double(sum - area * c);
                return uint8_t(std::clamp(static_cast<long long>(value), 0LL, 255LL));
            });
            EXPECT_TRUE(SamePixels(Filtered(FilterKind::Sharpen, image, n, 0, factor), expected))
                << "n=" << n << " factor=" << factor;
        }
}

// --- real-valued means ------------------------------------------------------------

// The window samples of (x, y) in one channel, edges replicated.
std::vector<int> Window(const QImage& image, int x, int y, int channel, int n) {
    // Samples are collected row by row, and clamping the coordinates repeats edge pixels, so x = 0
    // with dx = -1 reads column 0 again.
    std::vector<int> samples;
    for (int dy = -n / 2; dy <= n / 2; ++dy)
        for (int dx = -n / 2; dx <= n / 2; ++dx) {
            const int sx = std::clamp(x + dx, 0, image.width() - 1);
            const int sy = std::clamp(y + dy, 0, image.height() - 1);
            samples.push_back(image.constScanLine(sy)[3 * sx + channel]);
        }
    return samples;
}

using Real = long double;

// NaN becomes 0, and adding RealResultTolerance before truncating lets a value that should be
// exact, such as 4.9999999 for 5, land on 5; the result is then clamped to 0..255.
uint8_t Truncated(Real v) {
    if (std::isnan(v))
        return 0;
    v += Real(RealResultTolerance);
    return v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(v);
}

QImage BruteForce(const QImage& image, int n, const std::function<uint8_t(std::vector<int>)>& f) {
    QImage result = image.copy();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < 3; ++c)
                result.scanLine(y)[3 * x + c] = f(Window(image, x, y, c, n));
    return result;
}

// Taking the size-th root of each sample before multiplying keeps the running product near the
// sample range instead of letting it grow as 255 to the power of the window area; a single 0 makes
// the product 0, and the result is truncated, not rounded.
uint8_t Geometric(const std::vector<int>& s) {
    Real product = 1;
    for (int v : s)
        product *= std::pow(Real(v), Real(1) / s.size());
    return Truncated(product);
}

// A 0 sample would make 1 / v infinite, so it settles the result at 0 at once; otherwise the
// harmonic mean is rounded by adding 0.5 before truncating.
uint8_t Harmonic(const std::vector<int>& s) {
    Real sum = 0;
    for (int v : s) {
        if (v == 0)
            return 0;
        sum += Real(1) / v;
    }
    return Truncated(s.size() / sum + Real(0.5));
}

// With a negative order, 0 to that power is infinite, so any 0 sample gives 0; a == 0 happens only
// when every sample is 0 and q is positive, and that also gives 0.
uint8_t Contraharmonic(const std::vector<int>& s, int q) {
    Real a = 0, b = 0;
    for (int v : s) {
        if (v == 0 && q < 0)
            return 0;
        a += std::pow(Real(v), Real(q));
        b += std::pow(Real(v), Real(q + 1));
    }
    return a == 0 ? 0 : Truncated(b / a + Real(0.5));
}

// The power mean is the p-th root of the mean of the p-th powers, and p is never 0 in the cases
// below; zeros are handled as in Contraharmonic.
uint8_t Yp(const std::vector<int>& s, int p) {
    Real a = 0;
    for (int v : s) {
        if (v == 0 && p < 0)
            return 0;
        a += std::pow(Real(v), Real(p));
    }
    return a == 0 ? 0 : Truncated(std::pow(a / s.size(), Real(1) / p));
}

// Random bytes with many zeros and small values, where the zero rules and
// the powers matter.
QImage LowValueImage(int width, int height, uint32_t seed) {
    // Every byte divisible by 5 becomes 0, so about a fifth of the samples are zeros; the second
    // argument of the lambda is ignored.
    return EachByte(RandomImage(width, height, seed),
                    [](int v, int) { return v % 5 == 0 ? 0 : v; });
}

TEST(NeighbourhoodFilterOracle, RealMeansEqualTheirDefinitions) {
    const QImage images[] = {RandomImage(13, 9, 11), LowValueImage(11, 7, 12),
                             SampleImage("ihc-micrograph.jpg").copy(200, 300, 24, 16)};
    struct Case {
        FilterKind kind;
        int integer;
        double real;
        std::function<uint8_t(const std::vector<int>&)> oracle;
        const char* name;
    };
    std::vector<Case> cases = {{FilterKind::GeometricMean, 0, 0, Geometric, "geometric"},
                               {FilterKind::HarmonicMean, 0, 0, Harmonic, "harmonic"}};
    // Orders -3 to 3 include 0, where the contraharmonic mean reduces to the plain mean, checked
    // separately below.
    for (int q = -3; q <= 3; ++q)
        cases.push_back({FilterKind::ContraharmonicMean, 0, double(q),
                         [q](const std::vector<int>& s) { return Contraharmonic(s, q); },
                         "contraharmonic"});
    // The power list leaves out 0, since Yp divides by p.
    for (int p : {-100, -7, -2, -1, 1, 2, 3, 5, 100})
        cases.push_back(
            {FilterKind::YpMean, p, 0, [p](const std::vector<int>& s) { return Yp(s, p); }, "yp"});
    for (const Case& c : cases)
        for (const QImage& image : images)
            for (int n : {3, 5, 9, 15}) {
                const QImage expected = BruteForce(image, n, c.oracle);
                EXPECT_TRUE(SamePixels(Filtered(c.kind, image, n, c.integer, c.real), expected))
                    << c.name << " n=" << n << " integer=" << c.integer << " real=" << c.real
                    << " on " << image.width() << "x" << image.height();
            }
}

TEST(NeighbourhoodFilterOracle, ContraharmonicOrderZeroIsTheRoundedMeanAndMinusOneTheHarmonic) {
    const QImage image = LowValueImage(33, 21, 5);
    for (int n : {3, 9, 21}) {
        const int64_t area = int64_t(n) * n;
        const QImage roundedMean = FromSums(
            image, n, [=](int64_t sum, int) { return uint8_t((2 * sum + area) / (2 * area)); });
        EXPECT_TRUE(
            SamePixels(Filtered(FilterKind::ContraharmonicMean, image, n, 0, 0.0), roundedMean))
            << n;
        // Order -1 is the sum of v^0 over the sum of v^-1, which is area / Σ(1/v), the harmonic
        // mean, so both routines must give the same bytes, zeros included.
        EXPECT_TRUE(SamePixels(Filtered(FilterKind::ContraharmonicMean, image, n, 0, -1.0),
                               Filtered(FilterKind::HarmonicMean, image, n)))
            << n;
    }
}

// --- the calling form ---------------------------------------------------------------

// Every routine with 1, 3 and 4 bytes per pixel and partial masks: selected
// bytes equal the oracle channel by channel, the others keep the
// destination's bytes.
TEST(NeighbourhoodFilterOracle, BytesPerPixelAndMaskSelectTheFilteredBytes) {
    // Each layout pairs a byte count per pixel with a mask of the bytes to filter; for example
    // 0b1010 with 4 bytes picks bytes 1 and 3, and the 8-byte layout picks only the first and last
    // byte.
    const LaneLayout layouts[] = {{1, 1}, {3, 5}, {4, 0b1010}, {4, 0b1111}, {8, 0b10000001}};
    using Routine = bool (*)(const NeighbourhoodBuffers&, int);
    const std::pair<Routine, FilterKind> routines[] = {{MedianFilter, FilterKind::Median},
                                                       {MaximumFilter, FilterKind::Maximum},
                                                       {MinimumFilter, FilterKind::Minimum},
                                                       {RangeFilter, FilterKind::Range},
                                                       {MeanFilter, FilterKind::ArithmeticMean}};
    for (const LaneLayout& layout : layouts)
        for (const auto& [routine, kind] : routines)
            for (int n : {3, 7}) {
                SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " n " << n);
                // Deriving the seed from the layout and size gives each combination different
                // random data.
                ExpectMaskedLanesFiltered(
                    layout, 19, 14, uint32_t(layout.bpp * 100 + n), 0,
                    [&](const NeighbourhoodBuffers& b) { return routine(b, n); },
                    [&](const QImage& lane) { return OracleOf(kind, lane, n); });
            }
}

TEST(NeighbourhoodFilterOracle, InvalidArgumentsFailAndChangeNothing) {
    std::vector<uint8_t> source(64, 7), destination(64, 9);
    // A valid description of the two 64-byte buffers; each entry of `bad` copies it and breaks
    // exactly one field.
    const NeighbourhoodBuffers good{source.data(), 4, 4, destination.data(), 3, 16, 16, 7};
    auto with = [&](auto change) {
        NeighbourhoodBuffers b = good;
        change(b);
        return b;
    };
    const NeighbourhoodBuffers bad[] = {
        with([](auto& b) { b.source = nullptr; }),
        with([](auto& b) { b.destination = nullptr; }),
        with([](auto& b) { b.bytesPerPixel = 0; }),
        with([](auto& b) { b.bytesPerPixel = 9; }),
        with([](auto& b) { b.width = 0; }),
        with([](auto& b) { b.height = 0; }),
        with([](auto& b) { b.height = -3; }),
        with([](auto& b) { b.sourceStride = 11; }), // shorter than a row
    };
    using Routine = std::function<bool(const NeighbourhoodBuffers&, int)>;
    // Contraharmonic and Yp take an extra parameter, so they are wrapped with 1 to fit the
    // two-argument routine type.
    const Routine routines[] = {
        MeanFilter,
        MedianFilter,
        MaximumFilter,
        MinimumFilter,
        MidpointFilter,
        RangeFilter,
        GeometricMeanFilter,
        HarmonicMeanFilter,
        [](const NeighbourhoodBuffers& b, int n) { return ContraharmonicMeanFilter(b, n, 1); },
        [](const NeighbourhoodBuffers& b, int n) { return YpMeanFilter(b, n, 1); }};
    for (const Routine& routine : routines) {
        for (const NeighbourhoodBuffers& b : bad)
            EXPECT_FALSE(routine(b, 3));
        // Sizes below 1 and above MaxWindowSize, up to INT32_MAX, must be refused even with
        // otherwise valid buffers.
        for (int n : {0, -1, MaxWindowSize + 1, INT32_MAX})
            EXPECT_FALSE(routine(good, n)) << n;
        // Checked after each routine, so the first routine to write into the destination before
        // refusing is the one reported.
        EXPECT_EQ(destination, std::vector<uint8_t>(64, 9));
    }
    // Non-finite parameters.
    EXPECT_FALSE(ContraharmonicMeanFilter(good, 3, NAN));
    EXPECT_FALSE(ContraharmonicMeanFilter(good, 3, INFINITY));
    EXPECT_EQ(destination, std::vector<uint8_t>(64, 9));
}

// Large windows on a tiny image: the edge pixels stand for every sample
// outside, however far.
TEST(NeighbourhoodFilterOracle, WindowsFarLargerThanTheImage) {
    const QImage image = RandomImage(3, 2, 21);
    for (int n : {101, 255, 257, 259, 1001}) {
        for (const OracleCase& c : OpenCvCases) {
            if (c.kind == FilterKind::Median && n > 255)
                continue; // OpenCV's median stops at 255
            EXPECT_TRUE(SamePixels(Filtered(c.kind, image, n), OracleOf(c.kind, image, n)))
                << c.name << " n=" << n;
        }
    }
    // OpenCV's 32-bit sums overflow beyond n = 2901: weigh each pixel by the
    // number of window positions it stands for instead. The taller image
    // slides windows above 257 (32-bit row sums) over many rows.
    const QImage tall = RandomImage(4, 37, 22);
    // 2897 and 2899 stay under the 2901 limit, and MaxWindowSize goes past it; the tall image has
    // 37 rows, so windows of 259, 301 and 1001 slide over many rows.
    for (const auto& [image, n] : {std::pair{image, 2897},
                                   {image, 2899},
                                   {image, MaxWindowSize},
                                   {tall, 259},
                                   {tall, 301},
                                   {tall, 1001}}) {
        QImage expected = image.copy();
        // Counts how many of the window's offsets clamp onto each coordinate: for size 3, at = 0
        // and n = 5, offsets -2 to 2 land on 0, 0, 0, 1 and 2, giving weights {3, 1, 1}; the
        // weights always add up to n.
        auto weights = [n](int at, int size) {
            std::vector<int64_t> w(size, 0);
            for (int k = -n / 2; k <= n / 2; ++k)
                ++w[std::clamp(at + k, 0, size - 1)];
            return w;
        };
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const std::vector<int64_t> wx = weights(x, image.width());
                const std::vector<int64_t> wy = weights(y, image.height());
                for (int c = 0; c < 3; ++c) {
                    // The window is an n x n square, so the weight of a source pixel is its column
                    // weight times its row weight, and the weighted sum equals the sum over all n
                    // * n samples.
                    int64_t sum = 0;
                    for (int sy = 0; sy < image.height(); ++sy)
                        for (int sx = 0; sx < image.width(); ++sx)
                            sum += wx[sx] * wy[sy] * image.constScanLine(sy)[3 * sx + c];
                    // Integer division truncates, like the filter's mean; int64_t keeps n * n and
                    // the sum from overflowing.
                    expected.scanLine(y)[3 * x + c] = uint8_t(sum / (int64_t(n) * n));
                }
            }
        EXPECT_TRUE(SamePixels(Filtered(FilterKind::ArithmeticMean, image, n), expected)) << n;
    }
}

// Even sizes are raised by one.
TEST(NeighbourhoodFilterOracle, AnEvenSizeRunsTheNextOddSize) {
    // Each even size is compared with the next odd size rather than with an oracle, for example 98
    // with 99.
    const QImage image = RandomImage(17, 12, 31);
    for (const OracleCase& c : OpenCvCases)
        for (int n : {2, 4, 10, 98})
            EXPECT_TRUE(SamePixels(Filtered(c.kind, image, n), Filtered(c.kind, image, n + 1)))
                << c.name << " " << n;
}

// Splitting the rows into bands (one per thread) gives the same bytes.
TEST(NeighbourhoodFilterOracle, RowBandsGiveTheSameResultAsOneBand) {
    const QImage image = RandomImage(1031, 700, 41); // above the band threshold
    struct Case {
        FilterKind kind;
        int n;
        int integer = 0;
        double real = 0;
    };
    const Case cases[] = {{FilterKind::Median, 3},          {FilterKind::Median, 25},
                          {FilterKind::Maximum, 9},         {FilterKind::Midpoint, 5},
                          {FilterKind::ArithmeticMean, 31}, {FilterKind::Sharpen, 3, 0, 0.5},
                          {FilterKind::HarmonicMean, 3},    {FilterKind::Emboss, 3}};
    for (const Case& c : cases) {
        // One thread gives the reference bytes that the 2- and 3-thread runs must match.
        SetFilterThreadCount(1);
        const QImage one = Filtered(c.kind, image, c.n, c.integer, c.real);
        for (int threads : {2, 3}) {
            SetFilterThreadCount(threads);
            EXPECT_TRUE(SamePixels(Filtered(c.kind, image, c.n, c.integer, c.real), one))
                << static_cast<int>(c.kind) << " threads " << threads;
        }
        // Only these kinds among the cases have an OpenCV oracle, so only they are also checked
        // against OpenCV.
        if (c.kind == FilterKind::Median || c.kind == FilterKind::Maximum ||
            c.kind == FilterKind::Midpoint || c.kind == FilterKind::ArithmeticMean) {
            EXPECT_TRUE(SamePixels(one, OracleOf(c.kind, image, c.n)));
        }
    }
    // Sets the count back to 0 so that later tests do not keep the last forced count.
    SetFilterThreadCount(0);
}

// The divider behind the mean: exact for every sum a window can have.
TEST(NeighbourhoodFilterOracle, ExactDividerMatchesIntegerDivisionOverTheWholeRange) {
    // Every odd area up to 99 * 99 is checked against every possible window sum, up to about 2.5
    // million per size; the break stops after the first wrong quotient.
    for (int n = 1; n <= 99; n += 2) {
        const uint32_t area = n * n, largest = 255 * area;
        const ExactDivider divide(area, largest);
        // A nonzero multiplier shows the divider is not using a plain division for these areas.
        EXPECT_NE(divide.multiplier, 0u) << n; // the fast form is in use
        for (uint32_t x = 0; x <= largest; ++x)
            if (divide(x) != x / area) {
                ADD_FAILURE() << x << " / " << area;
                break;
            }
    }
    // These larger areas are only spot-checked; 255 * 4095 * 4095 = 4,276,101,375 still fits in a
    // uint32_t.
    for (int n : {2897, 2899, 4095}) {
        const uint32_t area = n * n, largest = 255 * area;
        const ExactDivider divide(area, largest);
        for (uint32_t x : {0u, area - 1, area, largest - 1, largest, largest / 3})
            EXPECT_EQ(divide(x), x / area) << n << " " << x;
    }
}

} // namespace
