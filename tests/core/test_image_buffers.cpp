// Spare pixel buffers: a buffer comes back only once nothing uses it, the
// spares stay within their limits, and images made from them behave as
// QImage's own.
#include "model/image_buffers.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <thread>

namespace {

// 2000 x 1000 BGR888: 6 MB, large enough to be kept.
constexpr int Width = 2000;
constexpr int Height = 1000;

class ImageBuffersTest : public testing::Test {
protected:
    void SetUp() override { ReleaseSpareImageBuffers(); }
    void TearDown() override { ReleaseSpareImageBuffers(); }
};

TEST_F(ImageBuffersTest, ABufferIsReusedOnlyAfterEveryImageSharingItIsGone) {
    QImage first = PooledImage(Width, Height, QImage::Format_BGR888);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.bytesPerLine(), QImage(Width, 1, QImage::Format_BGR888).bytesPerLine());
    const uchar* firstPixels = first.constBits();

    QImage sharing = first; // implicit sharing keeps the buffer in use
    first = QImage();
    EXPECT_EQ(SpareImageBufferBytes(), 0u);
    const QImage second = PooledImage(Width, Height, QImage::Format_BGR888);
    EXPECT_NE(second.constBits(), firstPixels);

    sharing = QImage();
    EXPECT_GT(SpareImageBufferBytes(), 0u);
    const QImage third = PooledImage(Width, Height, QImage::Format_BGR888);
    EXPECT_EQ(third.constBits(), firstPixels);
    EXPECT_EQ(SpareImageBufferBytes(), 0u);
}

TEST_F(ImageBuffersTest, AnImageOnASpareIsWrittenWithoutDetachingAndCopiesLikeAnyOther) {
    QImage image = PooledImage(Width, Height, QImage::Format_BGR888);
    ASSERT_FALSE(image.isNull());
    const uchar* pixels = image.constBits();
    image.fill(QColor(10, 20, 30));
    EXPECT_EQ(image.constBits(), pixels); // written in place
    image.setPixelColor(5, 7, QColor(200, 100, 50));

    QImage copy = image;
    copy.setPixelColor(0, 0, QColor(1, 2, 3)); // detaches onto a buffer of its own
    EXPECT_NE(copy.constBits(), image.constBits());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(image.pixelColor(5, 7), QColor(200, 100, 50));
    EXPECT_EQ(copy.pixelColor(5, 7), QColor(200, 100, 50));
}

TEST_F(ImageBuffersTest, SpareBuffersStayWithinTheirLimits) {
    // Six buffers of 6 MB let go: at most four are kept.
    std::vector<QImage> images;
    for (int i = 0; i < 6; ++i)
        images.push_back(PooledImage(Width, Height, QImage::Format_BGR888));
    images.clear();
    const std::size_t one = static_cast<std::size_t>(QImage(Width, Height, QImage::Format_BGR888)
                                                         .sizeInBytes());
    EXPECT_EQ(SpareImageBufferBytes(), 4 * one);

    // Small buffers are never kept; one beyond the byte limit neither.
    TakePixelBuffer(1000).reset();
    EXPECT_EQ(SpareImageBufferBytes(), 4 * one);
    {
        const PixelBuffer huge = TakePixelBuffer(std::size_t{600} << 20);
        ASSERT_TRUE(huge);
        huge.get()[0] = 1; // usable
    }
    EXPECT_EQ(SpareImageBufferBytes(), 4 * one);

    ReleaseSpareImageBuffers();
    EXPECT_EQ(SpareImageBufferBytes(), 0u);
}

TEST_F(ImageBuffersTest, ASpareGoesOnlyToABufferOfItsOwnSize) {
    constexpr std::size_t layerBytes = std::size_t{5} << 20;
    PixelBuffer layer = TakePixelBuffer(layerBytes);
    ASSERT_TRUE(layer);
    const uint8_t* const spare = layer.get();
    layer.reset();

    const QImage grey = PooledImage(4000, 1500, QImage::Format_Grayscale8); // 6 MB
    ASSERT_FALSE(grey.isNull());
    EXPECT_NE(grey.constBits(), spare);
    EXPECT_EQ(grey.bytesPerLine(), 4000);
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(TakePixelBuffer(layerBytes).get(), spare);
}

TEST_F(ImageBuffersTest, AnImageLetGoOnAnotherThreadReturnsItsBuffer) {
    QImage image = PooledImage(Width, Height, QImage::Format_BGR888);
    const uchar* pixels = image.constBits();
    std::thread([moved = std::move(image)]() mutable { moved = QImage(); }).join();
    EXPECT_EQ(PooledImage(Width, Height, QImage::Format_BGR888).constBits(), pixels);
}

} // namespace
