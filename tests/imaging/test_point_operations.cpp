// Level stretches and colour operations against their definitions, OpenCV
// where it computes exactly the same thing, and the worked examples.
#include "imaging/channel_tables.h"
#include "imaging/color_operations.h"
#include "imaging/color_scheme_strip.h"
#include "imaging/display_image.h"
#include "imaging/level_operations.h"

#include "imaging_test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

using namespace imaging_test;

namespace {

// Odd sizes, including a single pixel, a single row and column, and widths
// whose rows carry 1, 2 and 3 padding bytes.
const std::vector<QSize> OddSizes = {{1, 1}, {13, 1}, {1, 9}, {13, 7}, {31, 17}, {5, 33}, {66, 3}};

// Wraps the image's own bytes as a three-byte-per-pixel Mat without copying, with the row step
// taken from bytesPerLine so that the padding at the end of each scanline is skipped. The image
// must outlive the Mat. The const_cast lets the Mat be constructed over read-only bits; every use
// here only reads from it.
cv::Mat MatOf(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

// Copies row by row because a QImage scanline is padded to a multiple of four bytes while the Mat
// rows are not. For example, width 13 holds 39 bytes of pixels in a 40-byte line. Only the 3 *
// cols pixel bytes are written, so the new image's padding bytes are left as allocated.
QImage ImageOf(const cv::Mat& mat) {
    QImage image(mat.cols, mat.rows, QImage::Format_BGR888);
    for (int y = 0; y < mat.rows; ++y)
        std::memcpy(image.scanLine(y), mat.ptr(y), 3 * static_cast<size_t>(mat.cols));
    return image;
}

// --- Histograms and levels --------------------------------------------------

TEST(Histograms, CountEveryChannelByteOrEveryBlueByteLikeOpenCv) {
    for (const QSize& size : OddSizes) {
        const QImage image = RandomImage(size.width(), size.height(), 11);
        const std::optional<ConstPixelView> view = ReadPixels(image);
        ASSERT_TRUE(view);
        // ChannelHistogram is compared with a count over every byte of every pixel, and
        // FirstByteHistogram with a count over only the first (blue) byte.
        const Histogram channels = ChannelHistogram(*view);
        const Histogram blue = FirstByteHistogram(*view);

        cv::Mat mat = MatOf(image);
        // A single-channel view with 3 * cols samples per row, still stepping over the padded
        // rows.
        cv::Mat all = mat.reshape(1, mat.rows); // every byte one sample
        cv::Mat counted, blueCounted;
        const int bins = 256;
        const float range[] = {0, 256};
        const float* ranges[] = {range};
        const int channel0 = 0;
        // Reshaping to a single row needs continuous data, so the clone first drops the padding;
        // the padding bytes are therefore never counted.
        cv::Mat flat = all.clone().reshape(1, 1);
        cv::calcHist(&flat, 1, &channel0, cv::Mat(), counted, 1, &bins, ranges);
        // With channel 0 of the three-channel Mat, only the first byte of each pixel is counted,
        // which is blue in this byte order; 256 bins over [0, 256) give each byte value its own
        // bin.
        cv::calcHist(&mat, 1, &channel0, cv::Mat(), blueCounted, 1, &bins, ranges);
        for (int v = 0; v < 256; ++v) {
            // calcHist stores counts as floats, so they are converted before comparing with the
            // 64-bit bins.
            ASSERT_EQ(channels[v], static_cast<uint64_t>(counted.at<float>(v))) << v;
            ASSERT_EQ(blue[v], static_cast<uint64_t>(blueCounted.at<float>(v))) << v;
        }
    }
}

// Starts from an all-zero histogram and sets only the listed bins; a value listed twice keeps its
// last count.
Histogram HistogramOf(std::initializer_list<std::pair<int, uint64_t>> bins) {
    Histogram histogram{};
    for (const auto& [value, count] : bins)
        histogram[value] = count;
    return histogram;
}

// The name becomes the test-name suffix through the lambda at the end of the instantiation, so it
// may hold only letters, digits and underscores.
struct LevelsCase {
    const char* name;
    Histogram histogram;
    Levels expected;
};

class AutoFixLevels : public testing::TestWithParam<LevelsCase> {};

TEST_P(AutoFixLevels, CutAThousandthOffEachEnd) {
    EXPECT_EQ(ContrastAutoFixLevels(GetParam().histogram), GetParam().expected);
}

// In two_grey_levels the 6000 bytes give q = 6, and both bins are far above it, so the levels are
// the two values themselves. With a single colour the two levels would coincide, and the expected
// result is the untouched range 0 to 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoFixLevels,
    testing::Values(
        LevelsCase{"two_grey_levels", HistogramOf({{100, 3000}, {150, 3000}}), {100, 150}},
        LevelsCase{"single_colour_is_left_alone", HistogramOf({{77, 3000}}), {0, 255}},
        // q = 999 / 1000 = 0: levels 0 and 255 whatever the values.
        LevelsCase{"fewer_than_1000_bytes", HistogramOf({{100, 500}, {150, 499}}), {0, 255}},
        // q = 10: 9 outliers at each end are cut, the 10th is not.
        LevelsCase{"outliers_below_q_are_cut",
                   HistogramOf({{0, 9}, {5, 1}, {60, 9980}, {250, 1}, {255, 9}}),
                   {5, 250}},
        LevelsCase{"exactly_q_reaches_the_level",
                   HistogramOf({{3, 10}, {60, 9980}, {200, 10}}),
                   {3, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected bytes follow the formula with C++ integer division, which truncates toward zero,
// and are then clamped. For example, with 100 to 150, v = 99 gives -255 / 50 = -5, which clamps to
// 0, and with 0 to 1 every v of 1 or more gives at least 255.
TEST(StretchLevels, MapsTheLevelsTo0And255WithTruncatingDivision) {
    const QImage image = RandomImage(13, 5, 4);
    struct Case {
        int lower, upper;
    };
    for (const Case& c :
         {Case{100, 150}, Case{0, 255}, Case{0, 1}, Case{254, 255}, Case{17, 200}}) {
        const QImage expected = EachByte(
            image, [&](int v, int) { return Clamp((v - c.lower) * 255 / (c.upper - c.lower)); });
        const QImage result = StretchLevels(image, c.lower, c.upper);
        EXPECT_TRUE(SamePixels(result, expected)) << c.lower << "-" << c.upper;
    }
    // The worked example: 100 -> 0, 150 -> 255, 125 -> 127.
    const LevelTable table = StretchTable({100, 150});
    EXPECT_EQ(table[100], 0);
    EXPECT_EQ(table[150], 255);
    EXPECT_EQ(table[125], 127);
    // 99 - 100 = -1, and -255 / 50 = -5 clamps to 0; 151 gives 51 * 255 / 50 = 260, which clamps
    // to 255.
    EXPECT_EQ(table[99], 0);
    EXPECT_EQ(table[151], 255);
}

// Equal levels move the upper one up by one, out-of-range levels clamp to 0 and 255, and a pair at
// 255 moves the lower one down to 254. A null image gives a null result.
TEST(StretchLevels, LevelsThatDoNotFormAStretchAreMovedIntoRange) {
    EXPECT_EQ(StretchTable({120, 120}), StretchTable({120, 121}));
    EXPECT_EQ(StretchTable({-5, 300}), StretchTable({0, 255}));
    EXPECT_EQ(StretchTable({255, 255}), StretchTable({254, 255}));
    EXPECT_TRUE(StretchLevels(QImage(), 0, 255).isNull());
}

// The start is the lowest and highest occupied bins. A single occupied bin v gives v and v + 1,
// but when the highest occupied bin is 255 both cases shown expect 253 as the lower level.
TEST(StretchLevels, DialogStartsAtTheOccupiedBins) {
    EXPECT_EQ(InitialStretchLevels(HistogramOf({{12, 5}, {200, 1}})), (Levels{12, 200}));
    EXPECT_EQ(InitialStretchLevels(HistogramOf({{255, 5}})), (Levels{253, 255}));
    EXPECT_EQ(InitialStretchLevels(HistogramOf({{254, 5}, {255, 1}})), (Levels{253, 255}));
    EXPECT_EQ(InitialStretchLevels(HistogramOf({{0, 5}})), (Levels{0, 1}));
    EXPECT_EQ(InitialStretchLevels(HistogramOf({{40, 5}})), (Levels{40, 41}));

    // smallest is 0 because the empty bins are counted too.
    const HistogramRange range = RangeOf(HistogramOf({{12, 5}, {200, 1}}));
    EXPECT_EQ(range.largest, 5u);
    EXPECT_EQ(range.smallest, 0u);
}

struct PercentCase {
    const char* name;
    Histogram histogram;
    double low, high;
    Levels expected;
};

class PercentLevels : public testing::TestWithParam<PercentCase> {};

// low and high are percentages of the pixel total, counted from the bottom and from the top
// respectively.
TEST_P(PercentLevels, CountPixelsFromEachEnd) {
    const PercentCase& c = GetParam();
    EXPECT_EQ(PercentStretchLevels(c.histogram, c.low, c.high), c.expected);
}

// 100 pixels at each of the values 0, 10, ..., 90 (1000 pixels).
Histogram Steps() {
    Histogram histogram{};
    // Ten bins, at 0, 10, ..., 90.
    for (int v = 0; v < 100; v += 10)
        histogram[v] = 100;
    return histogram;
}

// In fractional_percent, 19.99 % of 1000 is 199.9: the 100 at 0 does not exceed it and the 200
// reached at 10 does. The 0.1 % at the top is 1 pixel, which the 100 at 90 exceeds. In
// crossing_high_side, 80 % of 20 is 16, which puts the lower level at 210 and the upper at 200,
// and the lower one is moved below the upper. In both zero cases the expected result is the dialog
// start {0, 90} at both ends, although 30 % alone would move the other end.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentLevels,
    testing::Values(
        // 5 % = 50 pixels: the running count 100 at 0 exceeds it; from the top
        // 100 at 90 exceeds it.
        PercentCase{"five_percent", Steps(), 5, 5, {0, 90}},
        // 10 % = 100: 100 does not exceed 100, 200 at level 10 does.
        PercentCase{"exactly_a_step_is_not_exceeded", Steps(), 10, 10, {10, 80}},
        PercentCase{"fractional_percent", Steps(), 19.99, 0.1, {10, 90}},
        // Crossing levels: lower 60 (> 126? no) so upper becomes 61.
        PercentCase{"crossing_low_side", Steps(), 60, 50, {60, 61}},
        PercentCase{"crossing_high_side", HistogramOf({{200, 10}, {210, 10}}), 80, 80, {199, 200}},
        PercentCase{"zero_low_uses_the_dialog_start", Steps(), 0, 30, {0, 90}},
        PercentCase{"zero_high_uses_the_dialog_start", Steps(), 30, 0, {0, 90}},
        PercentCase{"hundred_percent_stays_a_stretch", Steps(), 100, 100, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Channel operations --------------------------------------------------------

TEST(ColorOperations, InvertingAllChannelsMatchesOpenCvAndKeepsThePadding) {
    // The expected result is computed by OpenCV from the untouched image before the pixels are
    // locked and inverted in place. PaddingIntact then checks that the row padding was not
    // written.
    for (const QSize& size : OddSizes) {
        QImage image = RandomImage(size.width(), size.height(), 21);
        cv::Mat expected;
        cv::bitwise_not(MatOf(image), expected);
        const std::optional<PixelView> view = LockPixels(image, PixelAccess::ReadWrite);
        ASSERT_TRUE(view);
        InvertPixels(*view, AllChannels);
        EXPECT_TRUE(SamePixels(image, ImageOf(expected)));
        EXPECT_TRUE(PaddingIntact(image));
    }
}

TEST(ColorOperations, InvertingSomeChannelsLeavesTheOthers) {
    const QImage original = RandomImage(13, 5, 22);
    // Masks 1 to 7 cover every non-empty combination of the three channel bits. Bit c selects the
    // byte at offset c within the pixel, as the expected lambda shows.
    for (ChannelMask mask = 1; mask <= 7; ++mask) {
        QImage image = original.copy();
        const std::optional<PixelView> view = LockPixels(image, PixelAccess::ReadWrite);
        ASSERT_TRUE(view);
        InvertPixels(*view, mask);
        const QImage expected = EachByte(
            original, [&](int v, int channel) { return (mask >> channel) & 1 ? 255 - v : v; });
        EXPECT_TRUE(SamePixels(image, expected)) << "mask " << mask;
        EXPECT_TRUE(PaddingIntact(image));
    }
}

TEST(ColorOperations, GrayscaleWritesTheLumaIntoEveryChannel) {
    QImage image = RandomImage(31, 17, 23);
    const QImage original = image.copy();
    const std::optional<PixelView> view = LockPixels(image, PixelAccess::ReadWrite);
    ASSERT_TRUE(view);
    GrayscalePixels(*view);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uint8_t* p = original.constScanLine(y) + 3 * x;
            // The per-mille weights apply to red (byte 2), green and blue and sum to 1000, so
            // white stays (1000 * 255) / 1000 = 255. The sum is truncated, not rounded.
            const int grey = (222 * p[2] + 707 * p[1] + 71 * p[0]) / 1000;
            const uint8_t* q = image.constScanLine(y) + 3 * x;
            ASSERT_EQ(q[0], grey);
            ASSERT_EQ(q[1], grey);
            ASSERT_EQ(q[2], grey);
        }
    EXPECT_TRUE(PaddingIntact(image));
}

// Slider positions run from 0 to 512 with 256 as neutral, so each offset is position - 256, from
// -256 to +256. cv::add saturates to 0..255, and its Scalar is in blue, green, red order to match
// the bytes. The last case adds +1 to red and -1 to green.
TEST(ColorOperations, AdjustColorsAddsSaturatingOffsetsLikeOpenCv) {
    struct Case {
        int red, green, blue;
    };
    for (const Case& c :
         {Case{256, 256, 256}, Case{0, 512, 300}, Case{512, 0, 100}, Case{257, 255, 256}}) {
        const QImage image = RandomImage(31, 17, 24);
        cv::Mat expected;
        cv::add(MatOf(image), cv::Scalar(c.blue - 256, c.green - 256, c.red - 256), expected);
        EXPECT_TRUE(SamePixels(AdjustColors(image, c.red, c.green, c.blue), ImageOf(expected)))
            << c.red << " " << c.green << " " << c.blue;
    }
    const QImage image = RandomImage(13, 5, 25);
    EXPECT_TRUE(SamePixels(AdjustColors(image, 256, 256, 256), image));
    // Positions beyond the slider count as its ends.
    EXPECT_TRUE(SamePixels(AdjustColors(image, 9999, -5, 256), AdjustColors(image, 512, 0, 256)));
}

// Each weighted term k * channel / 128 is truncated separately before summing. For example, k =
// 256 with a channel of 255 gives 510. The sum u is added to all three channels and clamped. u is
// computed from all three bytes of p before any of them is overwritten.
QImage ReferenceSelectiveBrightness(const QImage& image, int r, int g, int b) {
    QImage result = image.copy();
    const int kR = r - 256, kG = g - 256, kB = b - 256;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            uint8_t* p = result.scanLine(y) + 3 * x;
            const int u = kB * p[0] / 128 + kG * p[1] / 128 + kR * p[2] / 128;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(Clamp(p[c] + u));
        }
    return result;
}

TEST(ColorOperations, SelectiveColorBrightnessMatchesItsDefinition) {
    struct Case {
        int red, green, blue;
    };
    for (const QSize& size : OddSizes)
        for (const Case& c : {Case{256, 256, 256}, Case{0, 0, 0}, Case{512, 512, 512},
                              Case{200, 300, 129}, Case{255, 257, 1}}) {
            const QImage image = RandomImage(size.width(), size.height(), 26);
            EXPECT_TRUE(SamePixels(SelectiveColorBrightness(image, c.red, c.green, c.blue),
                                   ReferenceSelectiveBrightness(image, c.red, c.green, c.blue)))
                << size.width() << "x" << size.height() << " " << c.red << " " << c.green << " "
                << c.blue;
        }
}

TEST(ColorOperations, SelectiveColorBrightnessTruncatesEachTermTowardZero) {
    // Blue 1, green 1, red 1 with kB = kG = kR = -127: each term -127 / 128 is
    // 0, not -1, so the pixel stays; with -128 each term is -1.
    const QImage pixel = UniformImage(1, 1, 1, 1, 1);
    EXPECT_EQ(SelectiveColorBrightness(pixel, 129, 129, 129).pixel(0, 0), qRgb(1, 1, 1));
    EXPECT_EQ(SelectiveColorBrightness(pixel, 128, 128, 128).pixel(0, 0), qRgb(0, 0, 0));
    // Red 200 with kR = +64: u = 64 * 200 / 128 = 100 added to every channel.
    const QImage red = UniformImage(1, 1, 10, 20, 200);
    // Red 200 + 100 clamps to 255, while green and blue simply gain 100.
    EXPECT_EQ(SelectiveColorBrightness(red, 320, 256, 256).pixel(0, 0), qRgb(255, 120, 110));
}

// --- Convert to Color ------------------------------------------------------------

TEST(ColorSchemeStrip, HoldsTheSampledColoursAndInterpolatesBetweenThem) {
    // The strip is 1000 columns wide. Each scheme's sample columns must reproduce the sampled
    // colours exactly, and the columns between them are interpolated.
    const QImage& strip = ColorSchemeStrip();
    ASSERT_EQ(strip.size(), QSize(1000, 193));
    ASSERT_EQ(strip.format(), QImage::Format_BGR888);
    for (int scheme = 0; scheme < ColorSchemeCount; ++scheme)
        for (int sample = 0; sample < ColorSchemeSamples; ++sample)
            ASSERT_EQ(SchemeColor(scheme, SchemeSampleColumn(sample)), SchemeSample(scheme, sample))
                << "scheme " << scheme << " sample " << sample;
    // Scheme 8, columns 0 (0000FF) and 100 (0033CC): column 50 is halfway,
    // 0x33 / 2 = 25.5 rounds up, (255 + 204) / 2 = 229.5 rounds up.
    EXPECT_EQ(SchemeColor(8, 50), qRgb(0, 26, 230));
    // Scheme 0 falls from FFFFFF to D4D4D4 over the first 100 columns.
    EXPECT_EQ(SchemeColor(0, 10), qRgb(251, 251, 251)); // 255 - 43 / 10 = 250.7
    // Every row of a band is the same; the sixteenth band repeats the last.
    for (int row = 0; row < 12; ++row)
        ASSERT_EQ(
            std::memcmp(strip.constScanLine(12 * 7 + row), strip.constScanLine(12 * 7 + 6), 3000),
            0);
    // 3000 bytes is one full row of 1000 three-byte pixels. Row 6 of each 12-row band stands for
    // that band.
    EXPECT_EQ(std::memcmp(strip.constScanLine(12 * 15 + 6), strip.constScanLine(12 * 14 + 6), 3000),
              0);
}

// A grey value v picks column (v * 1000 / 255 + shift) mod 1000, with truncating division. For
// example, v = 128 with shift 500 gives 501 + 500 = 1001, which wraps to column 1, and v = 255
// gives 1000, which wraps to 0.
TEST(ConvertToColor, GreyPicksTheSchemeColumnOfItsPosition) {
    QImage ramp(256, 1, QImage::Format_BGR888);
    for (int v = 0; v < 256; ++v)
        ramp.scanLine(0)[3 * v] = ramp.scanLine(0)[3 * v + 1] = ramp.scanLine(0)[3 * v + 2] =
            static_cast<uint8_t>(v);
    for (int scheme : {0, 5, 9, 14})
        for (int shift : {0, 1, 500, 999}) {
            const QImage result = ConvertToColor(ramp, scheme, shift);
            for (int v = 0; v < 256; ++v)
                ASSERT_EQ(result.pixel(v, 0), SchemeColor(scheme, (v * 1000 / 255 + shift) % 1000))
                    << scheme << " " << shift << " " << v;
        }
    // Grey 255 with shift 0 takes column 0; shift 1000 is shift 0.
    EXPECT_EQ(ConvertToColor(ramp, 5, 0).pixel(255, 0), SchemeColor(5, 0));
    EXPECT_TRUE(SamePixels(ConvertToColor(ramp, 3, 1000), ConvertToColor(ramp, 3, 0)));
}

// A 200-pixel swatch steps through the 1000 scheme columns 1000 / 200 = 5 at a time, starting at
// the shift. A zero width gives a null image.
TEST(ColorSchemeStrip, SwatchesShowTheShiftedScheme) {
    const QImage swatch = SchemeSwatch(9, 250, 200, 3);
    ASSERT_EQ(swatch.size(), QSize(200, 3));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(swatch.pixel(i, 2), SchemeColor(9, (250 + i * 5) % 1000)) << i;
    EXPECT_TRUE(SchemeSwatch(9, 0, 0, 3).isNull());
}

// UniformImage takes blue first, so both images share blue 100 and differ only in green and red.
TEST(ConvertToColor, ReadsOnlyTheBlueByte) {
    const QImage a = UniformImage(3, 3, 100, 0, 255);
    const QImage b = UniformImage(3, 3, 100, 77, 1);
    EXPECT_TRUE(SamePixels(ConvertToColor(a, 2, 40), ConvertToColor(b, 2, 40)));
}

// --- Display image ---------------------------------------------------------------

TEST(DisplayImage, BrightnessAndContrastFollowTheViewFormula) {
    // k = trunc(1.5 * 128) = 192, o = 50 - 192 + 128 = -14: v -> -14 + 192 v / 128.
    const LevelTable table = DisplayLevelTable(50.0f, 1.5f);
    EXPECT_EQ(table[0], 0);
    // -14 + 192 * 100 / 128 = -14 + 150 = 136; for 170 the term is 255, giving 241, and 200 gives
    // 286, which clamps to 255.
    EXPECT_EQ(table[100], 136);
    EXPECT_EQ(table[170], 241);
    EXPECT_EQ(table[200], 255);
    EXPECT_EQ(DisplayLevelTable(0.0f, 1.0f), IdentityTable());
    // Negative brightness, contrast below 1: k = 64, o = -20 - 64 + 128 = 44.
    EXPECT_EQ(DisplayLevelTable(-20.7f, 0.5f)[10], 44 + 5);
    // A value that is not a number counts as its default.
    EXPECT_EQ(DisplayLevelTable(std::nanf(""), std::nanf("")), IdentityTable());

    const QImage image = RandomImage(13, 3, 5);
    // Neutral settings return the image itself, sharing its pixel data rather than copying it.
    EXPECT_EQ(DisplayImageOf(image, 0.0f, 1.0f).constBits(), image.constBits()); // shared
    const QImage shown = DisplayImageOf(image, 50.0f, 1.5f);
    EXPECT_TRUE(SamePixels(shown, EachByte(image, [&](int v, int) { return table[v]; })));
}

} // namespace
