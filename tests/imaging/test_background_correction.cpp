// Background Correction: the kernel, the blur and the division against
// literal references, the reduction against OpenCV's area resize, and the
// uniform-image cases.
#include "imaging/background_correction.h"

#include "imaging_test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

using namespace imaging_test;

namespace {

// Each side is paired with a second argument seven larger, and the kernel must equal
// ReferenceWeights for the same pair entry by entry, with the same half-width. The odd length, the
// outer weights of 1 and the stored sum are then checked one by one, so a failure names the
// property that broke.
TEST(BackgroundKernel, IsOddSymmetricWithOuterWeightsOfOne) {
    for (int side : {1, 2, 3, 10, 18, 26, 99, 333, 499, 500}) {
        const GaussianKernel kernel = BackgroundKernel(side, side + 7);
        int half = 0;
        const std::vector<long long> reference = ReferenceWeights(side, side + 7, half, 1 << 20);
        // The kernel holds int weights and the reference holds long long, so the kernel is widened
        // into a long long vector before comparing.
        ASSERT_EQ(std::vector<long long>(kernel.weights.begin(), kernel.weights.end()), reference)
            << side;
        ASSERT_EQ(kernel.half, half);
        EXPECT_EQ(kernel.weights.size() % 2, 1u);
        EXPECT_EQ(kernel.weights.front(), 1) << side;
        EXPECT_EQ(kernel.weights.back(), 1) << side;
        // The sum is rebuilt from the weights here, so the kernel's stored sum cannot drift from
        // the weights it describes.
        int sum = 0;
        for (int w : kernel.weights)
            sum += w;
        EXPECT_EQ(kernel.sum, sum);
    }
    // 500 pixels: sigma 25, n = floor(126.5) = 126 made odd, 63 on each side.
    EXPECT_EQ(BackgroundKernel(500, 500).half, 63);
    EXPECT_EQ(BackgroundKernel(500, 333).half, 42); // sigma 16.65: n = 84 -> 85
    // A side of 1 gives the smallest possible kernel, the single weight 1, which still keeps the
    // odd length and the outer weights of 1.
    EXPECT_EQ(BackgroundKernel(1, 1).weights, std::vector<int>{1});
}

// The in-place blur must equal ReferenceBlur byte for byte on the same random buffer, so any
// rounding difference fails the test.
TEST(GaussianBackground, MatchesTheLiteralBlurOnOddSizes) {
    // Sizes where the window is longer than a line (2 x 2: n = 3 on lines of
    // 2), equal, and much shorter.
    for (const QSize& size :
         {QSize(1, 1), QSize(2, 2), QSize(3, 7), QSize(41, 40), QSize(13, 97), QSize(120, 61)}) {
        GreyBuffer buffer = RandomGrey(size.width(), size.height(), 31);
        // The copy is taken before either blur runs, so both start from the same bytes. Only the
        // copy goes through the reference.
        GreyBuffer expected = buffer;
        ReferenceBlur(expected);
        GaussianBackground(buffer);
        ASSERT_EQ(buffer.bytes, expected.bytes) << size.width() << "x" << size.height();
    }
}

// A weighted average of equal values is that value, so any change to a uniform buffer can only
// come from rounding. The odd 57 x 43 size also exercises unequal line lengths.
TEST(GaussianBackground, KeepsAUniformBufferUniform) {
    GreyBuffer buffer{57, 43, std::vector<uint8_t>(57 * 43, 131)};
    GaussianBackground(buffer);
    EXPECT_EQ(buffer.bytes, std::vector<uint8_t>(57 * 43, 131));
}

// An input image size and the estimate size BackgroundEstimateSize must return for it.
struct SizeCase {
    int width, height, expectedWidth, expectedHeight;
};

// The cases show the rule. If either side is below 500, the size is kept. Otherwise the longer
// side becomes 500 and the other side is scaled by the same ratio, but never below 1. For 5477 x
// 3651, 3651 x 500 / 5477 is about 333.3, giving 333. For 1000000 x 500 the ratio gives 0.25,
// which is raised to 1.
TEST(BackgroundCorrection, EstimatesAtReducedSizeOnlyWhenBothSidesReach500) {
    for (const SizeCase& c : {SizeCase{499, 2000, 499, 2000}, SizeCase{2000, 499, 2000, 499},
                              SizeCase{500, 500, 500, 500}, SizeCase{1000, 600, 500, 300},
                              SizeCase{600, 1000, 300, 500}, SizeCase{5477, 3651, 500, 333},
                              SizeCase{1000000, 500, 500, 1}, SizeCase{1, 1, 1, 1}}) {
        const BackgroundSize size = BackgroundEstimateSize(c.width, c.height);
        EXPECT_EQ(size.width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.expectedHeight) << c.width << "x" << c.height;
    }
}

// A halving in both directions must average each 2 x 2 block exactly as OpenCV's area resize does,
// rounding included, since rows are compared with memcmp.
TEST(BackgroundCorrection, ReductionByWholeFactorsAveragesLikeOpenCv) {
    const QImage image = RandomImage(1000, 600, 41);
    const std::optional<ConstPixelView> view = ReadPixels(image);
    ASSERT_TRUE(view);
    const GreyBuffer reduced = ReduceFirstByte(*view, 500, 300);

    // Copies the first byte of each 3-byte pixel into a one-channel matrix with the image's rows
    // and columns. The test names this byte blue.
    cv::Mat blue(600, 1000, CV_8UC1);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1000; ++x)
            blue.at<uint8_t>(y, x) = image.constScanLine(y)[3 * x];
    cv::Mat expected;
    cv::resize(blue, expected, cv::Size(500, 300), 0, 0, cv::INTER_AREA);
    // Rows are compared one at a time because the reduced buffer is reached through row(y) and the
    // matrix through ptr(y).
    for (int y = 0; y < 300; ++y)
        ASSERT_EQ(std::memcmp(reduced.row(y), expected.ptr(y), 500), 0) << "row " << y;
}

TEST(BackgroundCorrection, EnlargementRepeatsEdgesAndInterpolatesBetweenCentres) {
    const GreyBuffer small{2, 1, {0, 200}};
    // In source pixel units, output pixel 2 has its centre at 0.625, and the source centres are at
    // 0.5 and 1.5. It lies an eighth of the way from 0 to 200, giving 25. Output pixel 3 at 0.875
    // gives 75.
    const GreyBuffer large = EnlargeGrey(small, 8, 2);
    ASSERT_EQ(large.bytes.size(), 16u);
    // Output centres at 0.125, 0.375, ... of the source: the first two and
    // last two lie outside the source centres and repeat the edge values.
    EXPECT_EQ((std::vector<int>(large.bytes.begin(), large.bytes.begin() + 8)),
              (std::vector<int>{0, 0, 25, 75, 125, 175, 200, 200}));
    // The source has one row, so both output rows must be the same interpolated line.
    EXPECT_EQ(std::memcmp(large.row(0), large.row(1), 8), 0);
    // An empty source gives an empty result even when a nonzero size is asked for.
    EXPECT_TRUE(EnlargeGrey(GreyBuffer{}, 8, 2).bytes.empty());
}

// The division must equal ReferenceDivide on several sizes. Separate seeds give the image and the
// background unrelated values. Widths of 13 and 31 give rows of 39 and 93 bytes, which QImage pads
// to four-byte alignment, so PaddingIntact checks that the padding bytes are not written.
TEST(BackgroundCorrection, DivisionMatchesTheLiteralDefinition) {
    for (const QSize& size : {QSize(1, 1), QSize(13, 7), QSize(31, 17), QSize(64, 65)}) {
        QImage image = RandomImage(size.width(), size.height(), 51);
        GreyBuffer background = RandomGrey(size.width(), size.height(), 52);
        background.bytes[0] = 0; // counts as 1
        const QImage expected = ReferenceDivide(image, background);
        // The view is locked only after the reference result is computed from the untouched image,
        // because the division works in place.
        const std::optional<PixelView> view = LockPixels(image, PixelAccess::ReadWrite);
        ASSERT_TRUE(view);
        ASSERT_TRUE(DivideByBackground(*view, background));
        EXPECT_TRUE(SamePixels(image, expected)) << size.width() << "x" << size.height();
        EXPECT_TRUE(PaddingIntact(image));
    }
}

// The expected image is built in the same order the correction is expected to follow: extract the
// first byte, blur it at full size, then divide the image by it.
TEST(BackgroundCorrection, WholeCorrectionAtFullSizeMatchesTheReference) {
    // 499 x 600: one side below 500, so the estimate is the blurred blue
    // channel of the image itself.
    QImage image = RandomImage(499, 600, 61);
    const std::optional<ConstPixelView> source = ReadPixels(image);
    ASSERT_TRUE(source);
    GreyBuffer background = ExtractFirstByte(*source);
    ReferenceBlur(background);
    const QImage expected = ReferenceDivide(image, background);
    const std::optional<PixelView> view = LockPixels(image, PixelAccess::ReadWrite);
    ASSERT_TRUE(view);
    CorrectBackground(*view);
    EXPECT_TRUE(SamePixels(image, expected));
    EXPECT_TRUE(PaddingIntact(image));
}

// The name is used as the instantiated test's suffix. Width, height and the grey value build the
// uniform image.
struct UniformCase {
    const char* name;
    int width, height;
    uint8_t value;
};

class UniformBackground : public testing::TestWithParam<UniformCase> {};

// The background equals the value everywhere: every ratio is 16, j is the
// value and u is 16, so nothing changes; all black forces u to 1 and stays
// black.
TEST_P(UniformBackground, LeavesTheImageUnchanged) {
    const UniformCase& c = GetParam();
    // Red, green and blue are set to the same value, and a deep copy is kept before the in-place
    // correction to compare against.
    QImage image = UniformImage(c.width, c.height, c.value, c.value, c.value);
    const QImage before = image.copy();
    const std::optional<PixelView> view = LockPixels(image, PixelAccess::ReadWrite);
    ASSERT_TRUE(view);
    CorrectBackground(*view);
    EXPECT_TRUE(SamePixels(image, before));
    EXPECT_TRUE(PaddingIntact(image));
}

// The grey_reduced and black_reduced cases have both sides at least 500, so they also take the
// reduced-size estimate and enlargement back. The others are estimated at full size.
INSTANTIATE_TEST_SUITE_P(Cases, UniformBackground,
                         testing::Values(UniformCase{"grey_1x1", 1, 1, 128},
                                         UniformCase{"grey_13_wide", 13, 9, 77},
                                         UniformCase{"black", 40, 30, 0},
                                         UniformCase{"white", 40, 30, 255},
                                         UniformCase{"grey_reduced", 613, 521, 90},
                                         UniformCase{"black_reduced", 600, 500, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BackgroundCorrection, FlattensAShadedImage) {
    // A left-to-right shading from 60 to 180 under a sparse pattern of
    // brighter dots: after the correction the left and right halves have
    // nearly the same mean.
    const int width = 200, height = 120;
    // Each row is built of 3-byte pixels, and the test writes the same value into all three bytes.
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The shading is computed in integer arithmetic: x = 0 gives 60 and x = 199 gives 60 +
            // 120 = 180.
            const int shade = 60 + 120 * x / (width - 1);
            // A dot sits on every tenth column of every tenth row and is 40 brighter, capped at
            // 255.
            const int value = (x % 10 == 0 && y % 10 == 0) ? std::min(255, shade + 40) : shade;
            uint8_t* p = image.scanLine(y) + 3 * x;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(value);
        }
    // Averages the first byte over columns [from, to) of every row.
    auto halfMean = [&](const QImage& img, int from, int to) {
        double sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = from; x < to; ++x)
                sum += img.constScanLine(y)[3 * x];
        return sum / (height * (to - from));
    };
    // Before correction the left half averages about 90 and the right half about 150. That
    // difference of roughly 60 is why it must exceed 50.
    const double before = halfMean(image, width / 2, width) - halfMean(image, 0, width / 2);
    const std::optional<PixelView> view = LockPixels(image, PixelAccess::ReadWrite);
    ASSERT_TRUE(view);
    CorrectBackground(*view);
    const double after = halfMean(image, width / 2, width) - halfMean(image, 0, width / 2);
    EXPECT_GT(before, 50.0);
    // After correction the gap between the halves, in either direction, must be under a quarter of
    // the gap before.
    EXPECT_LT(std::abs(after), before / 4);
}

} // namespace
