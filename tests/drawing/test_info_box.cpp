// Info boxes: their size follows the text, they sit at the anchor of their
// type, and only the screen shows their close box.
#include "drawing_test_support.h"

#include "measure/compute_measures.h"
#include "measure/info_anchor.h"
#include "measure/object_drawing.h"
#include "model/document.h"

#include <QFontMetrics>
#include <QPainter>

using namespace drawing_test;

namespace {

// Builds a visible Length with its info box ready to draw: the anchor is set first, then the
// one-argument InfoBoxSize stores the box size on the object, which later tests read back as
// length.infoTextSize.
MeasureObject LengthWithInfoBox(QPointF from, QPointF to, const QString& text) {
    MeasureObject length = MakeObject(tool::Length, {from, to});
    length.infoBoxText = text;
    length.infoBoxVisible = true;
    UpdateInfoAnchor(length);
    InfoBoxSize(length);
    return length;
}

// The three-argument InfoBoxSize returns a rect that starts at (0, 0). Wider text moves only its
// right edge, and a second line pushes the bottom down by at least half a line height.
TEST_F(DrawingFixture, InfoBoxSizeGrowsWithTheText) {
    const QFont font = InfoFont();
    const QRect shortText = InfoBoxSize(QStringLiteral("Length: 1"), font, 8);
    const QRect longText = InfoBoxSize(QStringLiteral("Length: 123456.789 mm"), font, 8);
    const QRect twoLines = InfoBoxSize(QStringLiteral("Length: 1\nWidth: 1"), font, 8);
    const QRect twoLinesWindows = InfoBoxSize(QStringLiteral("Length: 1\r\nWidth: 1"), font, 8);
    EXPECT_EQ(shortText.topLeft(), QPoint(0, 0));
    EXPECT_GT(longText.right(), shortText.right());
    EXPECT_EQ(longText.bottom(), shortText.bottom());
    EXPECT_GT(twoLines.bottom(), shortText.bottom() + QFontMetrics(font).height() / 2);
    // Comparing the whole rects means "\r" adds no width and no extra line.
    EXPECT_EQ(twoLinesWindows, twoLines) << "\\r\\n breaks a line like \\n";
    // The margins and the close box around the text.
    EXPECT_EQ(InfoBoxSize(QStringLiteral("Length: 1"), font, 20).right(), shortText.right() + 12);
    // Going from 8 to 20 moved the right edge by exactly 12, so the third argument widens the box
    // pixel for pixel; the height must hold one text line plus at least 6 pixels.
    EXPECT_GE(shortText.bottom(), QFontMetrics(font).height() + 6);
}

// ComputeMeasures must fill infoBoxText and store its size measured with InfoFont and 8. The
// object sits in the process document, which the fixture clears before and after each test.
TEST_F(DrawingFixture, ComputeMeasuresSizesTheInfoBox) {
    Document& document = TheDocument();
    document.objects.push_front(MakeObject(tool::Length, {{10, 10}, {50, 10}}));
    MeasureObject& length = document.objects.front();
    ComputeMeasures(length);
    ASSERT_FALSE(length.infoBoxText.isEmpty());
    EXPECT_EQ(length.infoTextSize, InfoBoxSize(length.infoBoxText, InfoFont(), 8));
    const QRect before = length.infoTextSize;
    // Including the label adds a longer line, so the second ComputeMeasures must measure again
    // rather than keep the old size, and the box grows on both axes.
    TheSettings().infoBoxIncludes = InfoBoxContent::LabelAndMeasurements;
    length.label = QStringLiteral("A much longer label than the measure");
    ComputeMeasures(length);
    EXPECT_GT(length.infoTextSize.right(), before.right());
    EXPECT_GT(length.infoTextSize.bottom(), before.bottom());
}

// A Length drawn from right to left: the box starts 2 pixels right of the
// midpoint, at its height.
TEST_F(DrawingFixture, InfoBoxSitsRightOfTheMidpointOfALength) {
    // The midpoint of (90, 20) and (10, 20) is (50, 20), so the expected left edge is 50 + 2 = 52
    // whatever the order of the points.
    const MeasureObject length =
        LengthWithInfoBox({90, 20}, {10, 20}, QStringLiteral("Length: 80.000 px"));
    QImage image = Canvas(200, 80);
    QRect box;
    {
        QPainter painter(&image);
        // DrawObject returns the client rect of the box it drew; the default ViewMapping maps
        // image pixels one to one, as the expected 52 shows.
        box = DrawObject(painter, length, DrawMode::Screen, QPointF(), ViewMapping{});
    }
    EXPECT_EQ(box.topLeft(), QPoint(52, 20));
    // infoTextSize is an inclusive QRect from (0, 0), so the drawn size is right() + 1 by bottom()
    // + 1.
    EXPECT_EQ(box.size(), QSize(length.infoTextSize.right() + 1, length.infoTextSize.bottom() + 1));
    // Outline in the object's colour over the pixels left .. right - 1.
    EXPECT_EQ(PixelAt(image, QPoint(52, 30)), ObjectColour);
    EXPECT_EQ(PixelAt(image, QPoint(box.right() - 1, 30)), ObjectColour);
    // The column at box.right() keeps the background, so the outline ends one pixel inside the
    // returned rect's right edge; the bottom row behaves the same.
    EXPECT_EQ(PixelAt(image, QPoint(box.right(), 30)), Background);
    EXPECT_EQ(PixelAt(image, QPoint(60, box.bottom() - 1)), ObjectColour);
    EXPECT_EQ(PixelAt(image, QPoint(60, box.bottom())), Background);
    // Filled with the tooltip colour inside, left of the text.
    EXPECT_EQ(PixelAt(image, QPoint(54, 30)), InfoBoxBackground());
    // The close box: an 8 x 8 square with both diagonals in the top-right corner.
    const int right = box.right(), top = box.top();
    // These probes are taken from the box's top-right corner, so they hold for any text width.
    EXPECT_EQ(PixelAt(image, QPoint(right - 8, top + 4)), ObjectColour);
    EXPECT_EQ(PixelAt(image, QPoint(right - 5, top + 3)), ObjectColour);
    EXPECT_EQ(PixelAt(image, QPoint(right - 4, top + 3)), ObjectColour);
    EXPECT_EQ(PixelAt(image, QPoint(right - 6, top + 3)), InfoBoxBackground());
    EXPECT_EQ(PixelAt(image, QPoint(right - 3, top + 7)), ObjectColour)
        << "bottom of the close box";
    EXPECT_EQ(PixelAt(image, QPoint(right - 3, top + 8)), InfoBoxBackground());
    // Some text was written in black.
    int dark = 0;
    // Counts dark pixels between the left margin and the close box; more than ten proves glyphs
    // were drawn without depending on the font's exact shapes.
    for (int y = top + 3; y < box.bottom() - 2; ++y)
        for (int x = box.left() + 7; x < right - 10; ++x)
            dark += PixelAt(image, QPoint(x, y)).lightness() < 100;
    EXPECT_GT(dark, 10);
    SaveScreenshot(image, QStringLiteral("info-box-of-a-length.png"));
}

// At zoom 200 with scroll (4, 6), an image point p maps to 2p minus the scroll. On top of that,
// each type adds its own client shift: +2 in x for Unit, Angle, Perpendicular, Ellipse and Area;
// -2 in y for Angle, Perpendicular and Ellipse; no shift for Circle, Rectangle and Marker1. The
// anchor is the Unit midpoint (20, 10), the Angle vertex, the aux point for Perpendicular and
// Ellipse, the first Area point, the second Circle point, the fourth Rectangle corner and the
// marker itself.
TEST_F(DrawingFixture, InfoBoxAnchorsShiftByType) {
    struct AnchorCase {
        ToolType type;
        std::vector<QPointF> points;
        std::optional<QPointF> aux;
        QPoint expected; // client top-left of the box at zoom 200, scrolled by (4, 6)
    };
    const std::vector<AnchorCase> cases{
        {tool::Unit, {{10, 10}, {30, 10}}, {}, {2 * 20 - 4 + 2, 2 * 10 - 6}},
        {tool::Angle, {{10, 30}, {20, 10}, {30, 30}}, {}, {2 * 20 - 4 + 2, 2 * 10 - 6 - 2}},
        {tool::Perpendicular,
         {{10, 10}, {50, 10}, {30, 30}},
         QPointF(30, 10),
         {2 * 30 - 4 + 2, 2 * 10 - 6 - 2}},
        {tool::Ellipse,
         {{10, 30}, {50, 30}, {30, 20}},
         QPointF(30, 30),
         {2 * 30 - 4 + 2, 2 * 30 - 6 - 2}},
        {tool::Area, {{10, 10}, {40, 10}, {40, 40}}, QPointF(30, 20), {2 * 10 - 4 + 2, 2 * 10 - 6}},
        {tool::Circle, {{50, 30}, {30, 30}}, {}, {2 * 30 - 4, 2 * 30 - 6}},
        {tool::Rectangle, {{10, 10}, {50, 10}, {50, 40}, {10, 40}}, {}, {2 * 10 - 4, 2 * 40 - 6}},
        {tool::Marker1, {{25, 35}}, {}, {2 * 25 - 4, 2 * 35 - 6}},
    };
    for (const AnchorCase& c : cases) {
        MeasureObject object = MakeObject(c.type, c.points, c.aux);
        // One character is enough, since only the top-left corner is checked.
        object.infoBoxText = QStringLiteral("x");
        object.infoBoxVisible = true;
        UpdateInfoAnchor(object);
        InfoBoxSize(object);
        QImage image = Canvas(200, 200);
        // A new painter for each case; it ends when the loop body ends.
        QPainter painter(&image);
        const QRect box =
            DrawObject(painter, object, DrawMode::Screen, QPointF(), ViewMapping{200.0, 4, 6});
        EXPECT_EQ(box.topLeft(), c.expected) << "type " << c.type;
    }
}

// Printing must ignore a stale infoTextSize, measure the text again, skip the close box, and
// return a null rect.
TEST_F(DrawingFixture, PrintedInfoBoxHasNoCloseBoxAndIsMeasuredAgain) {
    MeasureObject length = LengthWithInfoBox({10, 20}, {90, 20}, QStringLiteral("Length: 80"));
    length.infoTextSize = QRect(QPoint(0, 0), QPoint(150, 60)); // stale screen size
    // The text's width, from the screen size without its margins and close box.
    const int textWidth = InfoBoxSize(QStringLiteral("Length: 80"), InfoFont(), 0).right() - 14;
    QImage image = Canvas(200, 100);
    {
        QPainter painter(&image);
        const QRect box = DrawObject(painter, length, DrawMode::Print, QPointF(), ViewMapping{},
                                     ScreenDrawResources());
        EXPECT_TRUE(box.isNull()) << "the view keeps only boxes drawn on screen";
    }
    // Left edge at 52; the right edge follows the text, not the stale size.
    EXPECT_EQ(PixelAt(image, QPoint(52, 30)), ObjectColour);
    // With the stale 150-pixel width, this column and the one after it would both lie inside the
    // box.
    const int right = 52 + textWidth + 9; // exclusive
    EXPECT_EQ(PixelAt(image, QPoint(right - 1, 22)), ObjectColour);
    EXPECT_EQ(PixelAt(image, QPoint(right + 1, 22)), Background);
    // Row 23 is top + 3, where the screen draws the close box's diagonals; in print that spot is
    // plain fill.
    EXPECT_EQ(PixelAt(image, QPoint(right - 5, 23)), InfoBoxBackground()) << "no close box";
}

// A hidden flag and an empty text each suppress the box. (53, 25) lies where the box would start,
// below the line at y 20.
TEST_F(DrawingFixture, HiddenOrEmptyInfoBoxesAreNotDrawn) {
    MeasureObject hidden = LengthWithInfoBox({10, 20}, {90, 20}, QStringLiteral("Length: 80"));
    hidden.infoBoxVisible = false;
    MeasureObject empty = LengthWithInfoBox({10, 20}, {90, 20}, QString());
    QImage image = Canvas(200, 100);
    QPainter painter(&image);
    EXPECT_TRUE(DrawObject(painter, hidden, DrawMode::Screen, QPointF(), ViewMapping{}).isNull());
    EXPECT_TRUE(DrawObject(painter, empty, DrawMode::Screen, QPointF(), ViewMapping{}).isNull());
    // Ends the painter so its drawing is finished before the image is read, because the painter is
    // still in scope here.
    painter.end();
    EXPECT_EQ(PixelAt(image, QPoint(53, 25)), Background);
}

// A negative height gives the character pixel size. A positive one is the whole cell, so the
// glyphs come out smaller and the metrics height stays within 32..37. Huge negatives, including
// INT_MIN, whose negation overflows int, come out at 2000.
TEST_F(DrawingFixture, InfoFontHeights) {
    EXPECT_EQ(InfoFont().pixelSize(), 11);
    EXPECT_EQ(InfoFontForHeight(-30).pixelSize(), 30);
    // A positive height is the whole cell: the characters are smaller.
    const QFont cell = InfoFontForHeight(36);
    EXPECT_LT(cell.pixelSize(), 36);
    EXPECT_LE(QFontMetrics(cell).height(), 37);
    EXPECT_GE(QFontMetrics(cell).height(), 32);
    EXPECT_EQ(InfoFontForHeight(-2000000000).pixelSize(), 2000);
    EXPECT_EQ(InfoFontForHeight(std::numeric_limits<int>::min()).pixelSize(), 2000);
}

} // namespace
