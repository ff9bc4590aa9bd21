// Sharpen's worked example, and Emboss against a walk over its definition
// (grey relief from the first byte, light vector, normals, shade).
#include "imaging/neighbourhood_filter.h"
#include "imaging/sharpen_emboss.h"

#include "imaging_test_support.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

using namespace imaging_test;

namespace {

// A single pixel of 200 in a field of 100, intensity 100 and n = 3: the pixel
// has window sum 1000 and D = 1000 - 1800 = -800, so it becomes
// clamp(200 + 800) = 255; its eight neighbours have D = 1000 - 900 = 100 and
// become 0; pixels further away see a uniform window and stay 100.
TEST(Sharpen, APeakInAFlatField) {
    QImage image = UniformImage(7, 7, 100, 100, 100);
    std::fill_n(image.scanLine(3) + 3 * 3, 3, uint8_t(200));
    QImage result = RandomImage(7, 7, 1);
    ASSERT_TRUE(Sharpen(*ReadPixels(image), *LockPixels(result, PixelAccess::Write), 3, 1.0));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const int distance = std::max(std::abs(x - 3), std::abs(y - 3));
            const int expected = distance == 0 ? 255 : distance == 1 ? 0 : 100;
            EXPECT_EQ(result.pixel(x, y), qRgb(expected, expected, expected)) << x << "," << y;
        }
    EXPECT_TRUE(PaddingIntact(result));
}

// Truncation toward zero of c - x D: with a field of 100 and a peak of 101
// the neighbours get D = 1 and 100 - x; intensities that do not give whole
// numbers truncate (99.5 -> 99, 99.99 -> 99), and the peak gets
// 101 + 8 x, truncated.
TEST(Sharpen, ResultsTruncateTowardZero) {
    QImage image = UniformImage(5, 5, 100, 100, 100);
    std::fill_n(image.scanLine(2) + 3 * 2, 3, uint8_t(101));
    struct Case {
        int percent;
        int neighbour;
        int peak;
    };
    const Case cases[] = {{1, 99, 101}, {50, 99, 105}, {100, 99, 109}, {13, 99, 102}};
    for (const Case& c : cases) {
        QImage result = RandomImage(5, 5, 2);
        ASSERT_TRUE(Sharpen(*ReadPixels(image), *LockPixels(result, PixelAccess::Write), 3,
                            c.percent / 100.0));
        EXPECT_EQ(qBlue(result.pixel(1, 1)), c.neighbour) << c.percent;
        EXPECT_EQ(qBlue(result.pixel(2, 2)), c.peak) << c.percent;
        EXPECT_EQ(qBlue(result.pixel(0, 0)), 100) << c.percent; // window without the peak
    }
}

TEST(Emboss, TheLightVector) {
    const EmbossLight light = EmbossLightVector();
    EXPECT_EQ(light.x, -127);
    EXPECT_EQ(light.y, 128);
    EXPECT_EQ(light.z, 180);
}

// Emboss from its definition, one pixel at a time, on the image `into`.
void ReferenceEmboss(const QImage& source, QImage& into, int n, bool colour) {
    const GreyBuffer grey = ExtractFirstByte(*ReadPixels(source));
    const double azimuth = 2.355, elevation = 0.785;
    const long lx = long(std::cos(azimuth) * std::cos(elevation) * 255.9);
    const long ly = long(std::sin(azimuth) * std::cos(elevation) * 255.9);
    const long lz = long(std::sin(elevation) * 255.9);
    n |= 1;
    const long nz = 1530 / n;
    auto g = [&](int x, int y) { return long(grey.row(y)[x]); };
    for (int y = 1; y + 1 < source.height(); ++y)
        for (int x = 1; x + 1 < source.width(); ++x) {
            const long nx = (g(x - 1, y - 1) + g(x - 1, y) + g(x - 1, y + 1)) -
                            (g(x + 1, y - 1) + g(x + 1, y) + g(x + 1, y + 1));
            const long ny = (g(x - 1, y + 1) + g(x, y + 1) + g(x + 1, y + 1)) -
                            (g(x - 1, y - 1) + g(x, y - 1) + g(x + 1, y - 1));
            long shade;
            if (nx == 0 && ny == 0) {
                shade = lz;
            } else {
                const long d = nx * lx + ny * ly + nz * lz;
                shade = d < 0 ? 0 : long(d / std::sqrt(double(nx * nx + ny * ny + nz * nz)));
            }
            for (int c = 0; c < 3; ++c) {
                const int v = source.constScanLine(y)[3 * x + c];
                into.scanLine(y)[3 * x + c] = uint8_t(colour ? v * shade / 256 : shade);
            }
        }
}

// Random images, a real one and relief depths that make Nz large, 0 and
// odd from even.
TEST(Emboss, EqualsItsDefinitionAndLeavesTheFrame) {
    const QImage micrograph =
        QImage(QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images/ihc-micrograph.jpg"))
            .convertToFormat(QImage::Format_BGR888)
            .copy(100, 100, 67, 45);
    ASSERT_FALSE(micrograph.isNull());
    const QImage images[] = {RandomImage(13, 9, 3), micrograph, RandomImage(3, 3, 4),
                             RandomImage(40, 2, 5)};
    for (const QImage& image : images)
        for (int n : {1, 3, 4, 5, 99, 765, 1531, 100001})
            for (bool colour : {false, true}) {
                QImage result = RandomImage(image.width(), image.height(), 6);
                QImage expected = result.copy(); // the frame keeps these bytes
                ReferenceEmboss(image, expected, n, colour);
                ASSERT_TRUE(
                    Emboss(*ReadPixels(image), *LockPixels(result, PixelAccess::Write), n, colour));
                EXPECT_TRUE(SamePixels(result, expected))
                    << image.width() << "x" << image.height() << " n=" << n << " colour=" << colour;
                EXPECT_TRUE(PaddingIntact(result));
            }
}

// A uniform image: every written pixel gets the shade Lz = 180 (or its
// colour scaled by 180 / 256); the outer frame keeps the destination's
// bytes, here the unfiltered image.
TEST(Emboss, AUniformImageTakesTheFlatShade) {
    const QImage uniform = UniformImage(6, 5, 40, 128, 255);
    for (bool colour : {false, true}) {
        QImage result = uniform.copy();
        ASSERT_TRUE(
            Emboss(*ReadPixels(uniform), *LockPixels(result, PixelAccess::Write), 3, colour));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool frame = x == 0 || y == 0 || x == 5 || y == 4;
                const QRgb expected = frame ? qRgb(255, 128, 40)
                                      : colour
                                          ? qRgb(255 * 180 / 256, 128 * 180 / 256, 40 * 180 / 256)
                                          : qRgb(180, 180, 180);
                EXPECT_EQ(result.pixel(x, y), expected) << x << "," << y << " " << colour;
            }
    }
}

TEST(Emboss, RefusesInvalidArguments) {
    const QImage source = RandomImage(5, 5, 1);
    QImage destination = RandomImage(5, 5, 2);
    const QImage before = destination.copy();
    for (int n : {0, -3})
        EXPECT_FALSE(
            Emboss(*ReadPixels(source), *LockPixels(destination, PixelAccess::Write), n, false));
    NeighbourhoodBuffers buffers =
        BuffersOf(*ReadPixels(source), *LockPixels(destination, PixelAccess::Write));
    buffers.bytesPerPixel = 9;
    EXPECT_FALSE(EmbossFilter(buffers, 3, false));
    buffers.bytesPerPixel = 3;
    buffers.source = nullptr;
    EXPECT_FALSE(EmbossFilter(buffers, 3, false));
    EXPECT_TRUE(SamePixels(destination, before));
    // Images without an inner pixel succeed and write nothing.
    for (const auto& [w, h] : {std::pair{1, 1}, {2, 9}, {9, 2}}) {
        const QImage small = RandomImage(w, h, 3);
        QImage out = RandomImage(w, h, 4);
        const QImage kept = out.copy();
        EXPECT_TRUE(Emboss(*ReadPixels(small), *LockPixels(out, PixelAccess::Write), 3, true));
        EXPECT_TRUE(SamePixels(out, kept));
    }
}

TEST(Sharpen, RefusesAFactorThatIsNotFinite) {
    const QImage source = RandomImage(5, 5, 1);
    QImage destination = RandomImage(5, 5, 2);
    const QImage before = destination.copy();
    for (double factor : {NAN, INFINITY, -INFINITY})
        EXPECT_FALSE(
            Sharpen(*ReadPixels(source), *LockPixels(destination, PixelAccess::Write), 3, factor));
    EXPECT_TRUE(SamePixels(destination, before));
}

} // namespace
