// The vectorised, banded luma threshold against the grey formula evaluated
// pixel by pixel, on images of awkward widths (blocks of sixteen pixels and
// the scalar tail), with row padding, on one to three threads.
#include "test_binarize_support.h"

#include "imaging/neighbourhood_buffers.h"
#include "support/random_image.h"

namespace {

using namespace binary_test;

struct Expected {
    std::vector<uint8_t> layer;
    int64_t count = 0;
};

Expected PlainThreshold(const QImage& image, int lower, int upper) {
    Expected expected;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            const int grey =
                (222 * colour.red() + 707 * colour.green() + 71 * colour.blue()) / 1000;
            const bool set = lower <= grey && grey <= upper;
            expected.layer.push_back(set ? 255 : 0);
            expected.count += set;
        }
    return expected;
}

class ThresholdLumaReference : public testing::Test {
protected:
    void TearDown() override { SetFilterThreadCount(0); }
};

TEST_F(ThresholdLumaReference, AgreesWithTheGreyFormulaOnAwkwardSizes) {
    struct Range {
        int lower, upper;
    };
    // A narrow band, a wide one, one level, everything, nothing, bounds
    // outside 0..255.
    const Range ranges[] = {{90, 140}, {30, 220}, {128, 128}, {0, 255}, {200, 100}, {-7, 300}};
    for (int width : {1, 2, 3, 4, 15, 16, 17, 18, 19, 33, 34, 35, 1001})
        for (int height : {1, 2, 3, 7}) {
            const QImage image =
                test_support::RandomBgrImageWithPadding(width, height, width * 100 + height);
            const ConstPixelView view = *ReadPixels(image);
            for (const Range& r : ranges) {
                SCOPED_TRACE(testing::Message()
                             << width << "x" << height << " " << r.lower << ".." << r.upper);
                const Expected expected = PlainThreshold(image, r.lower, r.upper);
                int64_t count = -1;
                ASSERT_EQ(ThresholdLuma(view, r.lower, r.upper, count), expected.layer);
                ASSERT_EQ(count, expected.count);
            }
        }
}

// Rows further apart than the pixels need, as in a view into a larger
// buffer: only each row's own pixels are read.
TEST_F(ThresholdLumaReference, FollowsTheStride) {
    const int width = 37, height = 5, stride = 3 * width + 29;
    const QImage image = test_support::RandomBgrImageWithPadding(width, height, 5);
    std::vector<uint8_t> buffer(static_cast<size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(buffer.data() + y * stride, image.constScanLine(y), 3 * width);
    const ConstPixelView view{buffer.data(), stride, width, height};
    const Expected expected = PlainThreshold(image, 60, 170);
    int64_t count = -1;
    EXPECT_EQ(ThresholdLuma(view, 60, 170, count), expected.layer);
    EXPECT_EQ(count, expected.count);
}

// An image of more than two megabytes is split into row bands.
TEST_F(ThresholdLumaReference, BandsGiveTheSameLayerAndCountOnAnyNumberOfThreads) {
    const QImage image = test_support::RandomBgrImageWithPadding(1201, 700, 77);
    const Expected expected = PlainThreshold(image, 80, 160);
    ASSERT_GT(expected.count, 0);
    for (int threads : {1, 2, 3}) {
        SetFilterThreadCount(threads);
        int64_t count = -1;
        EXPECT_EQ(ThresholdLuma(*ReadPixels(image), 80, 160, count), expected.layer)
            << threads << " threads";
        EXPECT_EQ(count, expected.count) << threads << " threads";
    }
}

} // namespace
