// Metafiles written by LibreOffice (see fixtures/README.md), played and
// compared with an independent renderer: ImageMagick's libwmf rendering of
// the same WMF, kept beside it as a PNG.
#include "formats/metafile_player.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>

#include <array>
#include <climits>
#include <cmath>

namespace {

QString FixturePath(const char* name) {
    return QStringLiteral(ORVALIS_SOURCE_DIR "/tests/files/fixtures/") + QLatin1String(name);
}

QByteArray Fixture(const char* name) {
    QFile file(FixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QImage Play(const char* name) {
    QImage image;
    QString error;
    EXPECT_TRUE(PlayMetafile(Fixture(name), image, &error)) << name << ": " << error.toStdString();
    return image;
}

// The drawing's colours: white paper, a red rectangle, a blue ellipse, a green
// polyline and black text.
enum class Ink { White, Red, Blue, Green, Black };

Ink Classify(QColor c) {
    struct Reference {
        Ink ink;
        int r, g, b;
    };
    static constexpr std::array<Reference, 5> References = {{{Ink::White, 255, 255, 255},
                                                             {Ink::Red, 255, 0, 0},
                                                             {Ink::Blue, 0, 0, 255},
                                                             {Ink::Green, 0, 160, 0},
                                                             {Ink::Black, 0, 0, 0}}};
    Ink best = Ink::White;
    int bestDistance = INT_MAX;
    for (const Reference& ref : References) {
        const int d = (c.red() - ref.r) * (c.red() - ref.r) +
                      (c.green() - ref.g) * (c.green() - ref.g) +
                      (c.blue() - ref.b) * (c.blue() - ref.b);
        if (d < bestDistance) {
            bestDistance = d;
            best = ref.ink;
        }
    }
    return best;
}

TEST(MetafileFixtures, SizeFollowsTheHeaders) {
    struct Case {
        const char* name;
        QSize size;
    };
    // WMF: bounds 9856 x 7210 at 2540 units per inch; EMF: frame 9855 x 7209
    // hundredths of a millimetre; both at 96 dpi.
    for (const Case& c :
         {Case{"metafile-shapes.wmf", {373, 273}}, Case{"metafile-shapes.emf", {372, 272}},
          Case{"metafile-bitmap.wmf", {220, 220}}, Case{"metafile-bitmap.emf", {220, 220}}}) {
        SCOPED_TRACE(c.name);
        const QImage image = Play(c.name);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), QImage::Format_BGR888);
    }
}

// The smallest rectangle holding every pixel of an ink.
QRect InkBox(const QImage& image, Ink ink) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Classify(image.pixelColor(x, y)) == ink)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(MetafileFixtures, RectangleLandsWhereTheFileUnitsSay) {
    // The red rectangle spans 165 to 3340 by 165 to 2282 units of 2540 per
    // inch. In the WMF the bounds, 9856 x 7210 units, become 373 x 273 pixels
    // (96 dpi, rounded). The EMF
    // maps 2540 units to 96 pixels of a reference device of 96.68 x 96.31 dpi
    // (373 x 273 pixels on 98 x 72 mm), whose frame of 98.55 x 72.09 mm then
    // shrinks into 372 x 272 pixels.
    struct Case {
        const char* name;
        QRectF edges; // output pixels
    };
    for (const Case& c :
         {Case{"metafile-shapes.wmf", QRectF(QPointF(6.24, 6.25), QPointF(126.4, 86.4))},
          Case{"metafile-shapes.emf", QRectF(QPointF(6.18, 6.21), QPointF(125.2, 85.83))}}) {
        SCOPED_TRACE(c.name);
        const QRect box = InkBox(Play(c.name), Ink::Red);
        EXPECT_NEAR(box.left(), c.edges.left(), 1);
        EXPECT_NEAR(box.right() + 1, c.edges.right(), 1);
        EXPECT_NEAR(box.top(), c.edges.top(), 1);
        EXPECT_NEAR(box.bottom() + 1, c.edges.bottom(), 1);
    }
}

TEST(MetafileFixtures, ShapesMatchAnIndependentRenderer) {
    // libwmf frames a picture by the extent of what it draws rather than by
    // the header's bounds, so its pixels are mapped onto ours through the red
    // rectangle, found in both. The ellipse, the polyline and the paper must
    // then agree wherever the oracle's pixel and its neighbours within 2
    // pixels agree (away from edges, where antialiasing and rounding differ),
    // outside the text band at the bottom (fonts differ).
    QImage oracle(FixturePath("metafile-shapes-imagemagick.png"));
    ASSERT_FALSE(oracle.isNull());
    const QRect oracleRed = InkBox(oracle, Ink::Red);
    for (const char* name : {"metafile-shapes.wmf", "metafile-shapes.emf"}) {
        SCOPED_TRACE(name);
        const QImage image = Play(name);
        ASSERT_FALSE(image.isNull());
        const QRect red = InkBox(image, Ink::Red);
        const double scaleX = double(red.width()) / oracleRed.width();
        const double scaleY = double(red.height()) / oracleRed.height();
        int compared = 0;
        int differing = 0;
        std::array<int, 5> seen{};
        for (int y = 2; y < oracle.height() * 80 / 100; y += 2) {
            for (int x = 2; x < oracle.width() - 2; x += 2) {
                const Ink ink = Classify(oracle.pixelColor(x, y));
                bool uniform = true;
                for (int dy = -2; dy <= 2 && uniform; ++dy)
                    for (int dx = -2; dx <= 2 && uniform; ++dx)
                        uniform = Classify(oracle.pixelColor(x + dx, y + dy)) == ink;
                if (!uniform)
                    continue;
                const int ox =
                    static_cast<int>(std::lround(red.left() + (x - oracleRed.left()) * scaleX));
                const int oy =
                    static_cast<int>(std::lround(red.top() + (y - oracleRed.top()) * scaleY));
                if (ox < 0 || oy < 0 || ox >= image.width() || oy >= image.height())
                    continue;
                ++compared;
                ++seen[static_cast<size_t>(ink)];
                differing += Classify(image.pixelColor(ox, oy)) != ink;
            }
        }
        EXPECT_GT(compared, 5000);
        EXPECT_GT(seen[static_cast<size_t>(Ink::Blue)], 300);
        EXPECT_GT(seen[static_cast<size_t>(Ink::Green)], 20);
        EXPECT_LT(differing, compared / 200) << differing << " of " << compared;
    }
}

TEST(MetafileFixtures, TextIsDrawnInItsBox) {
    // "Orvalis" sits in the bottom-left band, black on white.
    for (const char* name : {"metafile-shapes.wmf", "metafile-shapes.emf"}) {
        SCOPED_TRACE(name);
        const QImage image = Play(name);
        ASSERT_FALSE(image.isNull());
        int dark = 0;
        int darkElsewhere = 0;
        for (int y = image.height() * 85 / 100; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool isDark = Classify(image.pixelColor(x, y)) == Ink::Black;
                (x < image.width() / 2 ? dark : darkElsewhere) += isDark;
            }
        EXPECT_GT(dark, 150);
        EXPECT_EQ(darkElsewhere, 0);
    }
}

TEST(MetafileFixtures, EmbeddedBitmapKeepsItsPixels) {
    // A 2 x 2 bitmap (red, green / blue, yellow) stretched over output pixels
    // 10 to 210: each quadrant one colour.
    for (const char* name : {"metafile-bitmap.wmf", "metafile-bitmap.emf"}) {
        SCOPED_TRACE(name);
        const QImage image = Play(name);
        ASSERT_EQ(image.size(), QSize(220, 220));
        struct Probe {
            int x, y;
            QRgb rgb;
        };
        for (const Probe& p :
             {Probe{20, 20, 0xFF0000}, Probe{105, 105, 0xFF0000}, Probe{115, 20, 0x00FF00},
              Probe{200, 105, 0x00FF00}, Probe{20, 115, 0x0000FF}, Probe{105, 200, 0x0000FF},
              Probe{115, 115, 0xFFFF00}, Probe{200, 200, 0xFFFF00}, Probe{5, 110, 0xFFFFFF},
              Probe{215, 110, 0xFFFFFF}})
            EXPECT_EQ(image.pixelColor(p.x, p.y).rgb() & 0xFFFFFF, p.rgb) << p.x << "," << p.y;
    }
}

} // namespace
