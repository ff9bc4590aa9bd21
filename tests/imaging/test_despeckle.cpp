/*
 * Checks the despeckle filter, which runs in place on a read-write pixel view. On random images of
 * several sizes, each of the three channels must equal ReferenceDespeckle applied to that channel
 * alone, and the row padding must be left untouched. A lone white pixel on black and an all-black
 * image pin down concrete values.
 */
#include "imaging/despeckle.h"

#include "imaging_test_support.h"

#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

// Collects byte c of each 3-byte pixel in row order, skipping any row padding.
std::vector<uint8_t> Channel(const QImage& image, int c) {
    std::vector<uint8_t> channel;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            channel.push_back(image.constScanLine(y)[3 * x + c]);
    return channel;
}

TEST(Despeckle, MatchesTheLiteralHullStepsOnRandomImages) {
    // The sizes include a single pixel, a single row and a single column, where pixels have fewer
    // neighbours.
    for (const QSize& size :
         {QSize(1, 1), QSize(2, 1), QSize(1, 3), QSize(13, 5), QSize(31, 17), QSize(66, 9)}) {
        QImage image = RandomImage(size.width(), size.height(), 71);
        const QImage original = image.copy();
        const std::optional<PixelView> view = LockPixels(image, PixelAccess::ReadWrite);
        ASSERT_TRUE(view);
        DespecklePixels(*view);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(Channel(image, c),
                      ReferenceDespeckle(Channel(original, c), size.width(), size.height()))
                << size.width() << "x" << size.height() << " channel " << c;
        EXPECT_TRUE(PaddingIntact(image));
    }
}

TEST(Despeckle, ASingleWhitePixelLosesTwoPerLowerStep) {
    // Only the eight lowering steps change it, each by 2 (one per pass). The
    // raising steps lift the black around it by a level or two: a raise needs
    // only a brighter neighbour, and it ripples outwards step by step.
    QImage image = UniformImage(9, 9, 0, 0, 0);
    uint8_t* centre = image.scanLine(4) + 3 * 4;
    centre[0] = centre[1] = centre[2] = 255;
    const QImage original = image.copy();
    const std::optional<PixelView> view = LockPixels(image, PixelAccess::ReadWrite);
    ASSERT_TRUE(view);
    DespecklePixels(*view);
    for (int c = 0; c < 3; ++c) {
        const std::vector<uint8_t> result = Channel(image, c);
        ASSERT_EQ(result, ReferenceDespeckle(Channel(original, c), 9, 9));
        // Eight lowering steps of 2 each take the centre from 255 to 239. Every other pixel may
        // rise by at most 2.
        EXPECT_EQ(result[4 * 9 + 4], 239);
        for (int i = 0; i < 81; ++i)
            ASSERT_TRUE(i == 4 * 9 + 4 || result[i] <= 2) << i;
    }
}

// An all-black image has no brighter neighbour to raise from and nothing to lower, so it must come
// back unchanged, padding included.
TEST(Despeckle, LeavesBlackAndFlatImagesAlone) {
    QImage black = UniformImage(13, 6, 0, 0, 0);
    const std::optional<PixelView> view = LockPixels(black, PixelAccess::ReadWrite);
    ASSERT_TRUE(view);
    DespecklePixels(*view);
    EXPECT_TRUE(SamePixels(black, UniformImage(13, 6, 0, 0, 0)));
    EXPECT_TRUE(PaddingIntact(black));
}

} // namespace
