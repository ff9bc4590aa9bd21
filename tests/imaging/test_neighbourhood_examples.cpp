// The neighbourhood filters on small images whose results follow from the
// definitions by hand: uniform images, a single pixel, padded rows and the
// worked windows.
#include "imaging/neighbourhood_filter.h"

#include "imaging_test_support.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace imaging_test;

namespace {

struct KindCase {
    FilterKind kind;
    int integer;
    double real;
    const char* name;
};

// Every kind with the parameters its dialog starts with, and a few more.
const KindCase AllKinds[] = {
    {FilterKind::ArithmeticMean, 0, 0, "mean"},
    {FilterKind::GeometricMean, 0, 0, "geometric"},
    {FilterKind::HarmonicMean, 0, 0, "harmonic"},
    {FilterKind::ContraharmonicMean, 0, 1, "contraharmonic 1"},
    {FilterKind::ContraharmonicMean, 0, -3, "contraharmonic -3"},
    {FilterKind::ContraharmonicMean, 0, 3, "contraharmonic 3"},
    {FilterKind::Median, 0, 0, "median"},
    {FilterKind::Maximum, 0, 0, "maximum"},
    {FilterKind::Minimum, 0, 0, "minimum"},
    {FilterKind::Midpoint, 0, 0, "midpoint"},
    {FilterKind::Range, 0, 0, "range"},
    {FilterKind::YpMean, 1, 0, "yp 1"},
    {FilterKind::YpMean, 3, 0, "yp 3"},
    {FilterKind::YpMean, -5, 0, "yp -5"},
    {FilterKind::YpMean, 100, 0, "yp 100"},
    {FilterKind::Sharpen, 0, 0.5, "sharpen"},
};

QImage Apply(const KindCase& c, const QImage& source, int n, QImage destination = QImage()) {
    if (destination.isNull())
        destination = RandomImage(source.width(), source.height(), 5);
    EXPECT_TRUE(NeighbourhoodFilter(c.kind, *ReadPixels(source),
                                    *LockPixels(destination, PixelAccess::Write), n, c.integer,
                                    c.real))
        << c.name;
    return destination;
}

// A uniform image comes back unchanged from every kind except range (0
// everywhere: no spread) and Yp with power 0 (1 everywhere) — including
// the real-valued means, whose powers and roots of 125 or 3 are not exact in
// floating point.
TEST(NeighbourhoodFilterExamples, UniformImagesComeBackUnchanged) {
    for (const auto& [blue, green, red] :
         {std::tuple{0, 0, 0}, {3, 125, 255}, {1, 200, 27}, {255, 255, 255}}) {
        const QImage uniform = UniformImage(9, 7, blue, green, red);
        for (const KindCase& c : AllKinds)
            for (int n : {3, 5, 15}) {
                const QImage result = Apply(c, uniform, n);
                const QImage expected =
                    c.kind == FilterKind::Range ? UniformImage(9, 7, 0, 0, 0) : uniform;
                EXPECT_TRUE(SamePixels(result, expected))
                    << c.name << " n=" << n << " on " << blue << "," << green << "," << red;
            }
        const QImage ones = Apply({FilterKind::YpMean, 0, 0, "yp 0"}, uniform, 3);
        EXPECT_TRUE(SamePixels(ones, UniformImage(9, 7, 1, 1, 1)));
    }
}

// A 1 x 1 image: every sample of every window is the pixel itself.
TEST(NeighbourhoodFilterExamples, ASinglePixelIsItsOwnWindow) {
    const QImage pixel = UniformImage(1, 1, 10, 100, 250);
    for (const KindCase& c : AllKinds)
        for (int n : {3, 99}) {
            const QImage result = Apply(c, pixel, n);
            EXPECT_TRUE(PaddingIntact(result));
            if (c.kind == FilterKind::Range)
                EXPECT_TRUE(SamePixels(result, UniformImage(1, 1, 0, 0, 0))) << c.name;
            else
                EXPECT_TRUE(SamePixels(result, pixel)) << c.name << " n=" << n;
        }
}

// 13 pixels make 39 bytes in a 40-byte row: the byte after each row keeps
// its sentinel in the destination, for every kind.
TEST(NeighbourhoodFilterExamples, RowPaddingIsNeverWritten) {
    const QImage source = RandomImage(13, 6, 8);
    ASSERT_EQ(source.bytesPerLine(), 40);
    for (const KindCase& c : AllKinds)
        for (int n : {3, 7}) {
            const QImage result = Apply(c, source, n, RandomImage(13, 6, 9));
            EXPECT_TRUE(PaddingIntact(result)) << c.name;
        }
    QImage result = RandomImage(13, 6, 9);
    ASSERT_TRUE(Emboss(*ReadPixels(source), *LockPixels(result, PixelAccess::Write), 3, true));
    EXPECT_TRUE(PaddingIntact(result));
}

// A grey 3 x 3 image with the values 1 .. 9 (row by row).
QImage OneToNine() {
    QImage image = UniformImage(3, 3, 0, 0, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            std::fill_n(image.scanLine(y) + 3 * x, 3, uint8_t(1 + 3 * y + x));
    return image;
}

// The centre window of 1 .. 9, and the top-left window, which repeats the
// corner 4 times, its right and lower neighbours twice each and the diagonal
// once: samples 1 1 2 1 1 2 4 4 5 (sorted 1 1 1 1 2 2 4 4 5).
TEST(NeighbourhoodFilterExamples, WindowsOfOneToNine) {
    struct Case {
        KindCase kind;
        int centre;
        int topLeft;
    };
    const Case cases[] = {
        {{FilterKind::Median, 0, 0, "median"}, 5, 2},
        {{FilterKind::Maximum, 0, 0, "maximum"}, 9, 5},
        {{FilterKind::Minimum, 0, 0, "minimum"}, 1, 1},
        {{FilterKind::Midpoint, 0, 0, "midpoint"}, 5, 3},
        {{FilterKind::Range, 0, 0, "range"}, 8, 4},
        // (4 x 1 + 2 x 2 + 2 x 4 + 5) / 9 = 21 / 9, truncated.
        {{FilterKind::ArithmeticMean, 0, 0, "mean"}, 5, 2},
        // 9 / (4 + 2/2 + 2/4 + 1/5) = 1.5789..., rounded.
        {{FilterKind::HarmonicMean, 0, 0, "harmonic"}, 3, 2},
        // (1 x 2 x ... x 9)^(1/9) = 4.147...; (2^2 x 4^2 x 5)^(1/9) = 1.898...
        {{FilterKind::GeometricMean, 0, 0, "geometric"}, 4, 1},
        // Order 1: sum of squares / sum = 285 / 45 = 6.33; 69 / 21 = 3.29.
        {{FilterKind::ContraharmonicMean, 0, 1, "contraharmonic 1"}, 6, 3},
        // Power 2: sqrt(285 / 9) = 5.627; sqrt(69 / 9) = 2.769.
        {{FilterKind::YpMean, 2, 0, "yp 2"}, 5, 2},
    };
    const QImage image = OneToNine();
    for (const Case& c : cases) {
        const QImage result = Apply(c.kind, image, 3);
        EXPECT_EQ(result.pixel(1, 1), qRgb(c.centre, c.centre, c.centre)) << c.kind.name;
        EXPECT_EQ(result.pixel(0, 0), qRgb(c.topLeft, c.topLeft, c.topLeft)) << c.kind.name;
    }
}

// One 0 in a window makes the harmonic mean, and the contraharmonic and Yp
// means of negative order, 0; the positive orders are not affected.
TEST(NeighbourhoodFilterExamples, AZeroInTheWindow) {
    QImage image = UniformImage(5, 5, 100, 100, 100);
    std::fill_n(image.scanLine(2) + 3 * 2, 3, uint8_t(0));
    struct Case {
        KindCase kind;
        int nearZero; // at (1, 1), whose 3 x 3 window holds the 0
    };
    const Case cases[] = {
        {{FilterKind::HarmonicMean, 0, 0, "harmonic"}, 0},
        {{FilterKind::GeometricMean, 0, 0, "geometric"}, 0},
        {{FilterKind::ContraharmonicMean, 0, -1, "contraharmonic -1"}, 0},
        {{FilterKind::ContraharmonicMean, 0, -3, "contraharmonic -3"}, 0},
        {{FilterKind::YpMean, -1, 0, "yp -1"}, 0},
        {{FilterKind::ContraharmonicMean, 0, 1, "contraharmonic 1"}, 100}, // 80000 / 800
        {{FilterKind::YpMean, 1, 0, "yp 1"}, 88},                          // 800 / 9
    };
    for (const Case& c : cases) {
        const QImage result = Apply(c.kind, image, 3);
        EXPECT_EQ(qBlue(result.pixel(1, 1)), c.nearZero) << c.kind.name;
        EXPECT_EQ(qBlue(result.pixel(4, 4)), 100) << c.kind.name; // no 0 in its window
    }
}

TEST(NeighbourhoodFilterExamples, ViewsOfDifferentSizesAreRefused) {
    const QImage source = RandomImage(6, 5, 1);
    QImage destination = RandomImage(6, 4, 2);
    const QImage before = destination.copy();
    for (const KindCase& c : AllKinds)
        EXPECT_FALSE(NeighbourhoodFilter(c.kind, *ReadPixels(source),
                                         *LockPixels(destination, PixelAccess::Write), 3, c.integer,
                                         c.real))
            << c.name;
    EXPECT_FALSE(
        Emboss(*ReadPixels(source), *LockPixels(destination, PixelAccess::Write), 3, false));
    EXPECT_TRUE(SamePixels(destination, before));
}

} // namespace
