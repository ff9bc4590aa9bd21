/*
 * Checks how BGR888 images are opened as byte views and turned back into images. A lock reports
 * width, height and a stride padded to whole 32-bit words, and it refuses null images and other
 * formats. A write lock detaches the pixels, so implicitly shared copies keep theirs. CopyImage,
 * NewImage and LumaGrey are checked on exact bytes. A grey buffer built from each pixel's first
 * byte is written back into all three channels of a locked view, but only when its size matches.
 */
#include "imaging/pixel_access.h"

#include "imaging_test_support.h"

#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

TEST(PixelAccess, ThirteenPixelWideRowsArePaddedToFortyBytes) {
    QImage image = RandomImage(13, 3, 1);
    const std::optional<PixelView> view = LockPixels(image, PixelAccess::ReadWrite);
    ASSERT_TRUE(view);
    // 13 pixels take 39 bytes, and Qt pads scan lines to a multiple of 4 bytes, which gives 40.
    EXPECT_EQ(view->stride, 40);
    EXPECT_EQ(view->width, 13);
    EXPECT_EQ(view->height, 3);
    // Pixel (x, y) is at y * stride + 3 * x, blue first.
    const QColor pixel = image.pixelColor(12, 2);
    // Pixel x = 12 starts at byte 3 * 12 = 36, so bytes 36 to 38 hold blue, green and red.
    EXPECT_EQ(view->row(2)[36], pixel.blue());
    EXPECT_EQ(view->row(2)[37], pixel.green());
    EXPECT_EQ(view->row(2)[38], pixel.red());
}

TEST(PixelAccess, OnlyBgr888ImagesCanBeLocked) {
    QImage null;
    QImage argb(4, 4, QImage::Format_ARGB32);
    argb.fill(Qt::red);
    EXPECT_FALSE(LockPixels(null, PixelAccess::Read));
    EXPECT_FALSE(ReadPixels(null));
    // A valid size does not help: an ARGB32 image is refused for both read and write, because only
    // BGR888 has the layout these views describe.
    EXPECT_FALSE(LockPixels(argb, PixelAccess::ReadWrite));
    EXPECT_FALSE(ReadPixels(argb));
}

TEST(PixelAccess, WritingThroughALockNeverShowsInASharedCopy) {
    QImage image = UniformImage(5, 5, 10, 20, 30);
    const QImage shared = image; // implicitly shared pixels
    const std::optional<PixelView> view = LockPixels(image, PixelAccess::Write);
    ASSERT_TRUE(view);
    // The write lock has to detach the shared data before it hands out the pointer; otherwise this
    // byte would also appear in shared.
    view->row(0)[0] = 99;
    EXPECT_EQ(shared.constScanLine(0)[0], 10);
    EXPECT_EQ(image.constScanLine(0)[0], 99);
}

TEST(PixelAccess, CopyImageIsDeepAndConvertsOtherFormats) {
    QImage image = RandomImage(7, 3, 2);
    QImage copy = CopyImage(image);
    ASSERT_EQ(copy.format(), QImage::Format_BGR888);
    EXPECT_TRUE(SamePixels(copy, image));
    EXPECT_NE(copy.constBits(), image.constBits());

    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(10, 20, 30, 255));
    argb.setPixel(1, 0, qRgba(200, 100, 50, 255));
    const QImage converted = CopyImage(argb);
    ASSERT_EQ(converted.format(), QImage::Format_BGR888);
    const uint8_t* row = converted.constScanLine(0);
    // ARGB (10, 20, 30) becomes the bytes 30, 20, 10: blue comes first and alpha is dropped.
    EXPECT_EQ((std::vector<int>{row[0], row[1], row[2], row[3], row[4], row[5]}),
              (std::vector<int>{30, 20, 10, 50, 100, 200}));
    EXPECT_TRUE(CopyImage(QImage()).isNull());
}

TEST(PixelAccess, NewImageRefusesEmptySizes) {
    EXPECT_TRUE(NewImage(0, 5).isNull());
    EXPECT_TRUE(NewImage(5, -1).isNull());
    const QImage image = NewImage(13, 2);
    EXPECT_EQ(image.format(), QImage::Format_BGR888);
    EXPECT_EQ(image.size(), QSize(13, 2));
}

struct LumaCase {
    int red, green, blue, grey;
};

TEST(PixelAccess, LumaGreyTruncatesTheWeightedSum) {
    // The expected values imply weights of 222, 707 and 71 per thousand, which sum to 1000, so
    // white stays 255 and (1, 1, 1) stays 1 despite truncation.
    for (const LumaCase& c : {LumaCase{255, 255, 255, 255}, LumaCase{0, 0, 0, 0},
                              LumaCase{255, 0, 0, 56},      // 222 * 255 / 1000 = 56.61
                              LumaCase{0, 255, 0, 180},     // 180.285
                              LumaCase{0, 0, 255, 18},      // 18.105
                              LumaCase{100, 150, 200, 142}, // 22.2 + 106.05 + 14.2
                              LumaCase{1, 1, 1, 1}}) {
        EXPECT_EQ(LumaGrey(static_cast<uint8_t>(c.red), static_cast<uint8_t>(c.green),
                           static_cast<uint8_t>(c.blue)),
                  c.grey)
            << c.red << "," << c.green << "," << c.blue;
    }
}

TEST(PixelAccess, GreyBufferRoundTripTouchesNoPadding) {
    QImage image = RandomImage(13, 4, 3);
    const std::optional<ConstPixelView> source = ReadPixels(image);
    ASSERT_TRUE(source);
    GreyBuffer grey = ExtractFirstByte(*source);
    // The buffer holds one byte per pixel with no row padding, so 13 * 4 = 52 bytes.
    ASSERT_EQ(grey.bytes.size(), 13u * 4u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(grey.row(y)[x], image.constScanLine(y)[3 * x]) << x << "," << y;

    for (uint8_t& b : grey.bytes)
        b = static_cast<uint8_t>(255 - b);
    const std::optional<PixelView> target = LockPixels(image, PixelAccess::Write);
    ASSERT_TRUE(target);
    // Each inverted grey value goes into all three channels, while the padding byte at the end of
    // each 40-byte row must keep its value.
    ASSERT_TRUE(WriteGreyBuffer(*target, grey));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 13; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(image.constScanLine(y)[3 * x + c], grey.row(y)[x]);
    EXPECT_TRUE(PaddingIntact(image));
}

TEST(PixelAccess, AGreyBufferOfAnotherSizeIsNotWritten) {
    QImage image = UniformImage(4, 4, 1, 2, 3);
    const QImage before = image.copy();
    // A height of 3 does not match the 4 x 4 view, so the write is refused.
    GreyBuffer grey{4, 3, std::vector<uint8_t>(12, 200)};
    const std::optional<PixelView> target = LockPixels(image, PixelAccess::Write);
    ASSERT_TRUE(target);
    EXPECT_FALSE(WriteGreyBuffer(*target, grey));
    grey = GreyBuffer{4, 4, std::vector<uint8_t>(3, 200)}; // claims more than it holds
    EXPECT_FALSE(WriteGreyBuffer(*target, grey));
    // Neither refused write may have changed any byte of the image.
    EXPECT_TRUE(SamePixels(image, before));
}

} // namespace
