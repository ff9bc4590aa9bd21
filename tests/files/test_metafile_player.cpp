// The metafile player on files written record by record: exact pixels of
// bitmaps, lines and fills, mapping modes, clipping, paths, text and the
// object table.
#include "files/test_metafile_builder.h"
#include "formats/metafile_player.h"

#include <gtest/gtest.h>

#include <QColor>

#include <string>

namespace {

using namespace metafile_test;

// Colours here are COLORREF values, but At reports pixels as 0xRRGGBB, so Red is checked as
// 0xFF0000 and Blue as 0x0000FF.
constexpr uint32_t Red = 0x0000FF; // COLORREF 0x00BBGGRR
constexpr uint32_t Blue = 0xFF0000;

// PlayMetafile reports failure through its return value and the error text. EXPECT_TRUE records a
// failure with that text but lets the test go on with whatever image was left in out.
QImage Play(const QByteArray& bytes) {
    QImage out;
    QString error;
    EXPECT_TRUE(PlayMetafile(bytes, out, &error)) << error.toStdString();
    return out;
}

// Masks off the alpha byte so every check compares plain 0xRRGGBB values: opaque white reads
// 0xFFFFFF and black reads 0.
QRgb At(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).rgb() & 0xFFFFFF;
}

// Packs one point as two 16-bit halves, x low and y high, the way EMF 16-bit point records store
// them. A negative value keeps its low 16 bits, so (-1, 2) gives 0x0002FFFF.
int64_t Points16(int x, int y) {
    return (x & 0xFFFF) | (int64_t(y & 0xFFFF) << 16);
}

// A solid brush and a null pen selected, so fills show exactly where they go.
EmfBuilder FillingEmf(uint32_t color) {
    // The brush goes into object slot 1 with style 0, the solid style the brush cases below also
    // use, and hatch 0. It is selected before the stock pen, so later shapes are filled with the
    // colour and have no outline.
    EmfBuilder emf;
    emf.Record(emr::CREATEBRUSHINDIRECT, {1, 0, color, 0})
        .Record(emr::SELECTOBJECT, {1})
        .Record(emr::SELECTOBJECT, {0x80000008}); // NULL_PEN
    // Returned by value so each caller can append its own records before Build.
    return emf;
}

TEST(MetafilePlayer, EmbeddedBitmapsArePlacedPixelExact) {
    // 3 x 2 bitmaps in four depths; drawn one to one at (5, 4).
    const QRgb expected[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFF00, 0x000000, 0x808080}};
    // Palette entries are 32-bit values read as 0x00RRGGBB, so index i draws expected colour i.
    const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF,
                                           0xFFFF00, 0x000000, 0x808080};
    struct Case {
        const char* name;
        int bitCount;
        std::vector<uint32_t> palette;
        std::vector<std::vector<uint8_t>> rows;
    };
    // 24-bit rows store each pixel as blue, green, red, so {0, 0, 255} is red. 32-bit rows add a
    // fourth zero byte per pixel. 4-bit rows pack two indices per byte, high nibble first, so
    // {0x01, 0x20} gives indices 0, 1, 2 with the last nibble as padding.
    const std::vector<Case> cases = {
        {"24-bit",
         24,
         {},
         {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {0, 255, 255, 0, 0, 0, 128, 128, 128}}},
        {"32-bit",
         32,
         {},
         {{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0},
          {0, 255, 255, 0, 0, 0, 0, 0, 128, 128, 128, 0}}},
        {"8-bit", 8, palette, {{0, 1, 2}, {3, 4, 5}}},
        {"4-bit", 4, palette, {{0x01, 0x20}, {0x34, 0x50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> dib = Dib(3, 2, c.bitCount, c.palette, c.rows);
        // The bitmap info is the 40-byte header plus 4 bytes per palette entry, which is 64 for
        // the six-colour palette. The pixel bits are whatever follows in the Dib output.
        const uint32_t infoSize = 40 + 4 * static_cast<uint32_t>(c.palette.size());
        const uint32_t bitsSize = static_cast<uint32_t>(dib.size()) - infoSize;

        EmfBuilder emf;
        // Offsets count from the record start. The 8 bytes of type and size plus these eighteen
        // 32-bit fields make 80, so the bitmap info sits right after the fixed part and the bits
        // right after the info. The destination is (5, 4) with size 3 x 2, and the source is 3 x 2
        // from (0, 0), so there is no stretching.
        emf.Record(emr::STRETCHDIBITS,
                   {0, 0, 47, 47, 5, 4, 0, 0, 3, 2, 80, infoSize, 80 + infoSize, bitsSize, 0,
                    0x00CC0020, 3, 2},
                   dib);
        WmfBuilder wmf;
        // WMF parameters are listed last to first: raster operation as low then high word, usage,
        // source height 2 and width 3, source y and x 0, destination height 2 and width 3,
        // destination y 4 and x 5. This is the same placement as the EMF record.
        wmf.Record(wmf::STRETCHDIB, {0x0020, 0x00CC, 0, 2, 3, 0, 0, 2, 3, 4, 5}, dib);
        // A placeable file 48 units wide at 96 units per inch becomes 48 pixels. Both files
        // therefore map one unit to one pixel and must give identical images.
        for (const QImage& image :
             {Play(emf.Build(48, 48)), Play(wmf.Placeable(0, 0, 48, 48, 96))}) {
            ASSERT_EQ(image.size(), QSize(48, 48));
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(At(image, 5 + x, 4 + y), expected[y][x]) << x << "," << y;
            // The pixels just left of, right of and below the bitmap stay white, so the bitmap is
            // neither shifted nor enlarged by a pixel.
            EXPECT_EQ(At(image, 4, 4), 0xFFFFFFu);
            EXPECT_EQ(At(image, 8, 5), 0xFFFFFFu);
            EXPECT_EQ(At(image, 5, 6), 0xFFFFFFu);
        }
    }
}

TEST(MetafilePlayer, StretchedBitmapScalesByNearestPixel) {
    // A 2 x 1 bitmap stretched to 20 x 10: two blocks of 10 x 10.
    const std::vector<uint8_t> dib = Dib(2, 1, 24, {}, {{0, 0, 255, 255, 0, 0}});
    WmfBuilder wmf;
    // The destination is 20 wide and 10 high at (0, 0), from a 2 x 1 source. Each source pixel
    // covers 10 columns, so column 9 still shows the first pixel and column 10 the second.
    wmf.Record(wmf::STRETCHDIB, {0x0020, 0x00CC, 0, 1, 2, 0, 0, 10, 20, 0, 0}, dib);
    const QImage image = Play(wmf.Placeable(0, 0, 24, 24, 96));
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(At(image, 0, y), 0xFF0000u);
        EXPECT_EQ(At(image, 9, y), 0xFF0000u);
        EXPECT_EQ(At(image, 10, y), 0x0000FFu);
        EXPECT_EQ(At(image, 19, y), 0x0000FFu);
    }
    // Column 20 and row 10 lie just outside the 20 x 10 destination and stay white.
    EXPECT_EQ(At(image, 20, 5), 0xFFFFFFu);
    EXPECT_EQ(At(image, 5, 10), 0xFFFFFFu);
}

TEST(MetafilePlayer, PolylineCoversItsPixels) {
    // An L-shaped one-pixel polyline from (4, 6) right to (40, 6), then down to (40, 30).
    WmfBuilder wmf;
    // The WMF record holds the point count, then x, y pairs. The EMF record holds bounds, the
    // count and packed 16-bit points.
    wmf.Record(wmf::POLYLINE, {3, 4, 6, 40, 6, 40, 30});
    EmfBuilder emf;
    emf.Record(emr::POLYLINE16,
               {0, 0, 47, 47, 3, Points16(4, 6), Points16(40, 6), Points16(40, 30)});
    for (const QImage& image : {Play(wmf.Placeable(0, 0, 48, 48, 96)), Play(emf.Build(48, 48))}) {
        // Only pixels strictly between the corners are checked, so end and corner pixels may
        // differ between the two players. The white neighbours on both sides show the line, drawn
        // with no pen selected, is black and exactly one pixel wide.
        for (int x = 5; x < 40; ++x) {
            EXPECT_EQ(At(image, x, 6), 0u) << x;
            EXPECT_EQ(At(image, x, 5), 0xFFFFFFu) << x;
            EXPECT_EQ(At(image, x, 7), 0xFFFFFFu) << x;
        }
        for (int y = 7; y < 30; ++y) {
            EXPECT_EQ(At(image, 40, y), 0u) << y;
            EXPECT_EQ(At(image, 39, y), 0xFFFFFFu) << y;
            EXPECT_EQ(At(image, 41, y), 0xFFFFFFu) << y;
        }
    }
}

TEST(MetafilePlayer, MappingModesScaleLogicalUnits) {
    // Each file fills the logical rectangle that should land on output pixels
    // (0, 0) to (far.x, far.y) of a 96 x 48 picture.
    struct Case {
        const char* name;
        QByteArray bytes;
        QPoint far;
    };
    // SETMAPMODE takes one value, the extent and origin records two, and SETWORLDTRANSFORM six.
    // The rectangle is recorded after all of them, so it is drawn with the final mapping.
    auto emf = [](std::initializer_list<std::pair<uint32_t, std::vector<int64_t>>> mapping,
                  std::vector<int64_t> rect) {
        EmfBuilder b = FillingEmf(Red);
        for (const auto& [type, values] : mapping) {
            if (values.size() == 1)
                b.Record(type, {values[0]});
            else if (values.size() == 2)
                b.Record(type, {values[0], values[1]});
            else
                b.Record(type, {values[0], values[1], values[2], values[3], values[4], values[5]});
        }
        b.Record(emr::RECTANGLE, {rect[0], rect[1], rect[2], rect[3]});
        return b.Build(96, 48);
    };
    // The world transform's entries are 32-bit floats, passed as the raw values Float returns.
    const uint32_t two = EmfBuilder::Float(2), zero = EmfBuilder::Float(0);
    const uint32_t four = EmfBuilder::Float(4);
    // A window of 2000 x 1000 over the 96 x 48 bounds scales by 0.048 both ways, so the
    // rectangle's right edge at 1000 and bottom at 500 land on (48, 24). The brush colour is split
    // into low and high 16-bit words.
    WmfBuilder anisotropicWmf;
    anisotropicWmf.Record(wmf::SETWINDOWORG, {0, 0})
        .Record(wmf::SETWINDOWEXT, {1000, 2000}) // y, x: 2000 x 1000 units over 96 x 48
        .Record(wmf::CREATEBRUSHINDIRECT, {0, Red & 0xFFFF, Red >> 16, 0})
        .Record(wmf::SELECTOBJECT, {0})
        .Record(wmf::CREATEPENINDIRECT, {5, 0, 0, 0, 0})
        .Record(wmf::SELECTOBJECT, {1})
        .Record(wmf::RECTANGLE, {500, 1000, 0, 0}); // bottom, right, top, left
    // Window 200 x 100 onto viewport 96 x 48 sends (100, 50) to (48, 24). Isotropic mode uses
    // min(0.96, 0.48) on both axes, so 50 maps to 24. High metric treats 635 units as 6.35 mm, a
    // quarter inch, which is 24 pixels at 96 per inch, with y negated. Viewport origin (10, 5)
    // moves (-10, -5) to (0, 0). The transform doubles x and quadruples y, so (20, 5) maps to (40,
    // 20).
    const std::vector<Case> cases = {
        {"placeable WMF window onto its bounds",
         anisotropicWmf.Placeable(0, 0, 96, 48, 96),
         {48, 24}},
        {"EMF text mode", emf({}, {0, 0, 30, 20}), {30, 20}},
        {"EMF anisotropic",
         emf({{emr::SETMAPMODE, {8}},
              {emr::SETWINDOWEXTEX, {200, 100}},
              {emr::SETVIEWPORTEXTEX, {96, 48}}},
             {0, 0, 100, 50}),
         {48, 24}},
        {"EMF isotropic takes the smaller scale",
         emf({{emr::SETMAPMODE, {7}},
              {emr::SETWINDOWEXTEX, {100, 100}},
              {emr::SETVIEWPORTEXTEX, {96, 48}}},
             {0, 0, 50, 50}),
         {24, 24}},
        {"EMF high metric counts y upwards",
         emf({{emr::SETMAPMODE, {3}}}, {0, 0, 635, -635}),
         {24, 24}},
        {"EMF viewport origin",
         emf({{emr::SETVIEWPORTORGEX, {10, 5}}}, {-10, -5, 20, 15}),
         {30, 20}},
        {"EMF world transform",
         emf({{emr::SETWORLDTRANSFORM, {two, zero, zero, four, zero, zero}}}, {0, 0, 20, 5}),
         {40, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = Play(c.bytes);
        ASSERT_EQ(image.size(), QSize(96, 48));
        // Each far point is checked two pixels inside and two pixels outside on each axis, which
        // leaves slack for rounding at the exact edge.
        EXPECT_EQ(At(image, 0, 0), 0xFF0000u);
        EXPECT_EQ(At(image, c.far.x() - 2, c.far.y() - 2), 0xFF0000u);
        EXPECT_EQ(At(image, c.far.x() + 2, c.far.y() - 2), 0xFFFFFFu);
        EXPECT_EQ(At(image, c.far.x() - 2, c.far.y() + 2), 0xFFFFFFu);
    }
}

TEST(MetafilePlayer, PensAndBrushes) {
    // Rectangle (8, 8) - (40, 40) with a black one-pixel pen and each brush.
    struct Case {
        const char* name;
        std::vector<int64_t> brush; // style, colour, hatch
        // Whether the interior must show white pixels, blue pixels, or both, as in the hatched
        // case.
        bool interiorWhite;
        bool interiorBlue;
    };
    const std::vector<Case> cases = {
        {"solid", {0, Blue, 0}, false, true},
        {"null", {1, Blue, 0}, true, false},
        {"hatched, transparent background", {2, Blue, 4}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder emf;
        // Background mode 1 is the transparent mode named by the hatched case, so the gaps between
        // hatch lines show the white picture. The pen in slot 2 has style 0, width 0 and colour 0,
        // so the outline is black.
        emf.Record(emr::SETBKMODE, {1})
            .Record(emr::CREATEBRUSHINDIRECT, {1, c.brush[0], c.brush[1], c.brush[2]})
            .Record(emr::SELECTOBJECT, {1})
            .Record(emr::CREATEPEN, {2, 0, 0, 0, 0})
            .Record(emr::SELECTOBJECT, {2})
            .Record(emr::RECTANGLE, {8, 8, 40, 40});
        const QImage image = Play(emf.Build(48, 48));
        // The interior is sampled from 12 to 35, four pixels clear of the outline, and every pixel
        // there must be white or blue.
        bool white = false, blue = false;
        for (int y = 12; y < 36; ++y)
            for (int x = 12; x < 36; ++x) {
                const QRgb rgb = At(image, x, y);
                white |= rgb == 0xFFFFFF;
                blue |= rgb == 0x0000FF;
                EXPECT_TRUE(rgb == 0xFFFFFF || rgb == 0x0000FF) << x << "," << y;
            }
        EXPECT_EQ(white, c.interiorWhite);
        EXPECT_EQ(blue, c.interiorBlue);
        EXPECT_EQ(At(image, 8, 20), 0u); // the pen's left edge
        EXPECT_EQ(At(image, 20, 8), 0u); // top edge
        EXPECT_EQ(At(image, 4, 20), 0xFFFFFFu);
    }
}

TEST(MetafilePlayer, ClipRectangleLimitsDrawing) {
    WmfBuilder wmf;
    // The clip rectangle is left 10, top 10, right 30, bottom 20. The checks at (28, 18), (32, 15)
    // and (15, 22) show that drawing stays inside it and is cut off to its right and below it. The
    // brush colour is split into low and high 16-bit words, so 0x0000FF gives 0x00FF and 0.
    wmf.Record(wmf::INTERSECTCLIPRECT, {20, 30, 10, 10}) // bottom, right, top, left
        .Record(wmf::CREATEBRUSHINDIRECT, {0, Red & 0xFFFF, Red >> 16, 0})
        .Record(wmf::SELECTOBJECT, {0})
        .Record(wmf::RECTANGLE, {48, 48, 0, 0});
    const QImage image = Play(wmf.Placeable(0, 0, 48, 48, 96));
    EXPECT_EQ(At(image, 12, 12), 0xFF0000u);
    EXPECT_EQ(At(image, 28, 18), 0xFF0000u);
    EXPECT_EQ(At(image, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(At(image, 32, 15), 0xFFFFFFu);
    EXPECT_EQ(At(image, 15, 22), 0xFFFFFFu);
}

TEST(MetafilePlayer, PathBracketFillsItsOutline) {
    // A triangle built from MoveTo and LineTo inside BeginPath/EndPath: nothing
    // is drawn until FillPath, which fills without the pen.
    EmfBuilder emf = FillingEmf(Red);
    // The triangle has corners (4, 4), (44, 4) and (4, 44), so its long edge is the line x + y =
    // 48.
    emf.Record(emr::BEGINPATH, {})
        .Record(emr::MOVETOEX, {4, 4})
        .Record(emr::LINETO, {44, 4})
        .Record(emr::LINETO, {4, 44})
        .Record(emr::ENDPATH, {});
    // The builder is reused. Build runs before and after FILLPATH is appended, so the second file
    // holds every earlier record plus the fill.
    const QImage unfilled = Play(emf.Build(48, 48));
    EXPECT_EQ(At(unfilled, 10, 10), 0xFFFFFFu);
    emf.Record(emr::FILLPATH, {0, 0, 47, 47});
    const QImage filled = Play(emf.Build(48, 48));
    // (10, 10) and (30, 8) have x + y below 48 and lie inside the triangle. (30, 30) sums to 60
    // and lies beyond the long edge.
    EXPECT_EQ(At(filled, 10, 10), 0xFF0000u);
    EXPECT_EQ(At(filled, 30, 8), 0xFF0000u);
    EXPECT_EQ(At(filled, 30, 30), 0xFFFFFFu);
}

TEST(MetafilePlayer, DeletedObjectSlotIsReusedByTheNextObject) {
    // WMF objects take the lowest free slot: after deleting slot 0, a blue
    // brush lands there and selecting 0 selects it.
    WmfBuilder wmf;
    // The red brush takes slot 0 and the pen slot 1, then slot 0 is freed. The blue check at (20,
    // 20) passes only if the new brush reuses that lowest free slot.
    wmf.Record(wmf::CREATEBRUSHINDIRECT, {0, Red & 0xFFFF, Red >> 16, 0})
        .Record(wmf::CREATEPENINDIRECT, {5, 0, 0, 0, 0})
        .Record(wmf::SELECTOBJECT, {1})
        .Record(wmf::DELETEOBJECT, {0})
        .Record(wmf::CREATEBRUSHINDIRECT, {0, Blue & 0xFFFF, Blue >> 16, 0})
        .Record(wmf::SELECTOBJECT, {0})
        .Record(wmf::RECTANGLE, {40, 40, 8, 8});
    const QImage image = Play(wmf.Placeable(0, 0, 48, 48, 96));
    EXPECT_EQ(At(image, 20, 20), 0x0000FFu);
}

// Dark pixels (all channels below 100) inside a rectangle.
int DarkPixels(const QImage& image, const QRect& box) {
    int count = 0;
    // QRect's right() and bottom() are inclusive (left + width - 1), so the loops cover exactly
    // width × height pixels.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison result adds as 0 or 1.
            count += c.red() < 100 && c.green() < 100 && c.blue() < 100;
        }
    return count;
}

// Returns exactly `units` code units, each written with Put16. The text is cut or padded with zero
// units, and a character outside the Basic Multilingual Plane counts as two units.
std::vector<uint8_t> Utf16(const std::u16string& text, size_t units) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < units; ++i) {
        const char16_t c = i < text.size() ? text[i] : 0;
        Put16(out, c);
    }
    return out;
}

TEST(MetafilePlayer, TextIsDrawnAtItsReferencePoint) {
    // "HH" with a 30-pixel font, top-left aligned at (10, 10); the opaque
    // rectangle of ExtTextOut is filled with the background colour.
    const std::vector<uint8_t> face = Utf16(u"DejaVu Sans", 32);
    EmfBuilder emf;
    // The font goes into slot 1 with height -30, weight 700 and the other fields zero. A negative
    // LOGFONT height asks for that character height.
    emf.Record(emr::EXTCREATEFONTINDIRECTW, {1, -30, 0, 0, 0, 700, 0, 0}, face)
        .Record(emr::SELECTOBJECT, {1})
        .Record(emr::SETBKMODE, {1})
        .Record(emr::SETBKCOLOR, {0x00FF00})
        .Record(emr::EXTTEXTOUTW, {0, 0, 95, 47, 1, 0, 0, 10, 10, 2, 76, 0x2, 60, 0, 96, 48, 0},
                Utf16(u"HH", 2));
    const QImage image = Play(emf.Build(96, 48));
    // The 40 x 30 box at the reference point must hold glyph pixels, and nothing dark may appear
    // above y = 9. Text placed with its baseline at y = 10 would fail the second check.
    EXPECT_GT(DarkPixels(image, QRect(10, 10, 40, 30)), 60);
    EXPECT_EQ(DarkPixels(image, QRect(0, 0, 96, 9)), 0);
    // (80, 30) lies inside the opaque rectangle but not under the text. (40, 5) is outside that
    // rectangle and stays white.
    EXPECT_EQ(At(image, 80, 30), 0x00FF00u); // inside the opaque rectangle
    EXPECT_EQ(At(image, 40, 5), 0xFFFFFFu);

    WmfBuilder wmf;
    std::vector<uint8_t> font; // height -30, width, escapement, orientation, weight
    for (int word : {-30, 0, 0, 0, 700})
        Put16(font, static_cast<uint32_t>(word) & 0xFFFF);
    // Eight one-byte fields follow the five words. The face name follows them: 11 characters plus
    // 21 zero bytes make a 32-byte name field.
    for (uint8_t b : {0, 0, 0, 0, 0, 0, 0, 0})
        font.push_back(b);
    for (char c : std::string("DejaVu Sans"))
        font.push_back(static_cast<uint8_t>(c));
    font.resize(font.size() + 21, 0);
    wmf.Record(wmf::CREATEFONTINDIRECT, {}, font)
        .Record(wmf::SELECTOBJECT, {0})
        .Record(wmf::TEXTOUT, {2, 'H' | 'H' << 8, 10, 10}); // length, "HH", y, x
    const QImage fromWmf = Play(wmf.Placeable(0, 0, 96, 48, 96));
    // The boxes are the same as in the EMF case, so the WMF text must land in the same place.
    EXPECT_GT(DarkPixels(fromWmf, QRect(10, 10, 40, 30)), 60);
    EXPECT_EQ(DarkPixels(fromWmf, QRect(0, 0, 96, 9)), 0);
}

// Fonts above a few hundred pixels are filled as outlines; the text must
// look the same as drawn text: a 500-pixel "H" covers its stems, and a
// colour emoji among the letters costs no more than its outline.
TEST(MetafilePlayer, TextInHugeFontsIsStillDrawn) {
    const std::vector<uint8_t> face = Utf16(u"DejaVu Sans", 32);
    // The second string is "H" followed by one character outside the Basic Multilingual Plane,
    // three UTF-16 units in all. Utf16 pads the 1- or 3-unit strings to 2 or 4 units, while the
    // character count field still says 1 or 3.
    for (const std::u16string& text : {std::u16string(u"H"), std::u16string(u"H\U0001F600")}) {
        SCOPED_TRACE(text.size());
        EmfBuilder emf;
        emf.Record(emr::EXTCREATEFONTINDIRECTW, {1, -500, 0, 0, 0, 400, 0, 0}, face)
            .Record(emr::SELECTOBJECT, {1})
            .Record(emr::EXTTEXTOUTW,
                    {0, 0, 0, 0, 1, 0, 0, 10, 10, uint32_t(text.size()), 76, 0, 0, 0, 0, 0, 0},
                    Utf16(text, text.size() + text.size() % 2));
        const QImage image = Play(emf.Build(600, 600));
        // The left stem of the H lies in its first fifth, over most of its height.
        EXPECT_GT(DarkPixels(image, QRect(10, 100, 120, 300)), 10000);
        EXPECT_EQ(DarkPixels(image, QRect(0, 0, 600, 8)), 0);
    }
}

TEST(MetafilePlayer, PictureSizeFollowsTheHeader) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize size;
    };
    WmfBuilder window;
    // WMF window extent parameters run y then x: 300 high, 400 wide.
    window.Record(wmf::SETWINDOWEXT, {300, 400});
    WmfBuilder hugeWindow;
    hugeWindow.Record(wmf::SETWINDOWEXT, {10000, 20000});
    // 1440 x 720 units at 1440 per inch is 1 x 0.5 inch, or 96 x 48 pixels. Reversed bounds from
    // 2540 to 0 at 2540 per inch still span one inch each way. The 20000 x 10000 window comes back
    // as 4096 x 2048, keeping its 2:1 shape. EMF Build(120, 72) keeps its frame size.
    const std::vector<Case> cases = {
        {"placeable at 1440 units per inch",
         WmfBuilder().Placeable(0, 0, 1440, 720, 1440),
         {96, 48}},
        {"placeable with reversed bounds",
         WmfBuilder().Placeable(2540, 2540, 0, 0, 2540),
         {96, 96}},
        {"plain WMF: window extent in pixels", window.Plain(), {400, 300}},
        {"plain WMF: large window scaled down", hugeWindow.Plain(), {4096, 2048}},
        {"EMF frame at 96 dpi", EmfBuilder().Build(120, 72), {120, 72}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MetafileImageSize(c.bytes), c.size);
        QImage image;
        ASSERT_TRUE(PlayMetafile(c.bytes, image, nullptr));
        EXPECT_EQ(image.size(), c.size);
        // Every played image is 24-bit BGR888, and a file with no drawing records plays to a white
        // picture.
        EXPECT_EQ(image.format(), QImage::Format_BGR888);
        EXPECT_EQ(At(image, c.size.width() / 2, c.size.height() / 2), 0xFFFFFFu);
    }
}

} // namespace
