// Objects rendered into images for thumbnails and flattened exports.
#include "drawing_test_support.h"

#include "measure/info_anchor.h"
#include "measure/object_drawing.h"
#include "model/document.h"

#include <QPainter>

using namespace drawing_test;

namespace {

// Pixels of the object's colour in one column between two rows.
int ColouredRun(const QImage& image, int x, int fromY, int toY) {
    // Both rows are included in the count. A one-pixel line at row 30 gives 1 for rows 20 to 40,
    // so when the run spans a line the count is the line's thickness.
    int count = 0;
    for (int y = fromY; y <= toY; ++y)
        count += PixelAt(image, QPoint(x, y)) == ObjectColour;
    return count;
}

// Every test starts with one Length object from (10, 30) to (110, 30), with a visible info box
// holding a fixed text, at the front of the document's list.
class Rendering : public DrawingFixture {
protected:
    void SetUp() override {
        DrawingFixture::SetUp();
        MeasureObject length = MakeObject(tool::Length, {{10, 30}, {110, 30}});
        length.infoBoxText = QStringLiteral("Length: 100.000 px");
        length.infoBoxVisible = true;
        // The anchor and text size are set on the local object before push_front copies it into
        // the document. The thumbnail test reads infoTextSize back from the document's copy to
        // place the box.
        UpdateInfoAnchor(length);
        InfoBoxSize(length);
        TheDocument().objects.push_front(length);
    }
};

TEST_F(Rendering, ThumbnailDrawsTheDocumentsObjectsIntoA24BitImage) {
    // The line runs along row 30. So (40, 30) lies on it, the ten rows above it carry none of its
    // colour, and row 60 is plain background.
    QImage image = Canvas(200, 100, QImage::Format_BGR888);
    RenderObjectsOnto(image, RenderVariant::Thumbnail);
    EXPECT_EQ(image.format(), QImage::Format_BGR888);
    EXPECT_EQ(PixelAt(image, QPoint(40, 30)), ObjectColour);
    EXPECT_EQ(ColouredRun(image, 40, 20, 29), 0);
    EXPECT_EQ(PixelAt(image, QPoint(40, 60)), Background);
    // The info box with its close box, as the view shows it.
    const MeasureObject& length = TheDocument().objects.front();
    // Built from corner points, the rectangle is inclusive: it reaches infoTextSize.right()
    // columns and infoTextSize.bottom() rows beyond (62, 30).
    const QRect box(QPoint(62, 30),
                    QPoint(62 + length.infoTextSize.right(), 30 + length.infoTextSize.bottom()));
    // A pixel just inside the bottom-left corner shows the box's fill. One near the top-right
    // shows the close box in the object's colour.
    EXPECT_EQ(PixelAt(image, QPoint(box.left() + 2, box.bottom() - 3)), InfoBoxBackground());
    EXPECT_EQ(PixelAt(image, QPoint(box.right() - 5, box.top() + 3)), ObjectColour);
}

TEST_F(Rendering, ExportThickensLinesWithTheEnlargedText) {
    struct WidthCase {
        int percent;
        int lineWidth;
    };
    // The table puts the thickness step between 299 and 300 percent. At 0, 100 and 299 the line is
    // one pixel, at 300 it is two and at 500 it is three, measured as the coloured run in column
    // 40 across row 30.
    for (const WidthCase c : {WidthCase{0, 1}, WidthCase{100, 1}, WidthCase{299, 1},
                              WidthCase{300, 2}, WidthCase{500, 3}}) {
        QImage image = Canvas(400, 200, QImage::Format_BGR888);
        RenderObjectsOnto(image, RenderVariant::Export, c.percent);
        // Streaming the percent names the failing case in the message.
        EXPECT_EQ(ColouredRun(image, 40, 20, 40), c.lineWidth) << c.percent << "%";
    }
}

TEST_F(Rendering, ExportTextGrowsWithThePercent) {
    // The box's bottom edge: the first row below the line that carries the
    // object's colour at the box's left edge.
    auto boxHeight = [](int percent) {
        // Each call renders onto a fresh canvas, so the two percentages never see each other's
        // drawing.
        QImage image = Canvas(600, 300, QImage::Format_RGB32);
        RenderObjectsOnto(image, RenderVariant::Export, percent);
        // The scan starts at row 32, below the line on row 30. Starting bottom at 31 makes a
        // column with no coloured pixel report a height of 1.
        int bottom = 31;
        for (int y = 32; y < image.height(); ++y)
            if (PixelAt(image, QPoint(62, y)) == ObjectColour)
                bottom = y;
        return bottom - 30;
    };
    const int normal = boxHeight(100);
    const int triple = boxHeight(300);
    EXPECT_GT(normal, 8);
    // The box at 300 percent must be more than twice as tall as at 100, not merely taller.
    EXPECT_GT(triple, 2 * normal);
}

TEST_F(Rendering, PaletteImagesBecomeRgb32AndEmptyListsChangeNothing) {
    QImage indexed(50, 50, QImage::Format_Indexed8);
    // A one-entry colour table filled with index 0 gives an all-background palette image that
    // cannot hold the object's colour. Rendering must first convert it to RGB32.
    indexed.setColorTable({Background.rgb()});
    indexed.fill(0);
    RenderObjectsOnto(indexed, RenderVariant::Thumbnail);
    EXPECT_EQ(indexed.format(), QImage::Format_RGB32);
    EXPECT_EQ(PixelAt(indexed, QPoint(20, 30)), ObjectColour);

    QImage untouched = Canvas(50, 50);
    const QImage before = untouched;
    // An empty object list must leave every pixel as it was, and a null image must stay null
    // rather than be allocated.
    RenderObjectsOnto(untouched, ObjectList{}, RenderVariant::Export);
    EXPECT_EQ(untouched, before);
    QImage null;
    RenderObjectsOnto(null, RenderVariant::Export);
    EXPECT_TRUE(null.isNull());
}

// Rubber-band drawing inverts what it covers and a second drawing restores
// the picture; hollow marks stay hollow and no info box appears.
TEST_F(Rendering, EraseModeInvertsAndDrawingTwiceRestores) {
    QImage image = Canvas(200, 100);
    // Row 50 gets a gradient with a different colour at every x, so each inverted pixel can be
    // checked against its own original.
    for (int x = 0; x < 200; ++x)
        image.setPixelColor(x, 50, QColor(x, 255 - x, 77));
    const QImage before = image;
    MeasureObject marker = MakeObject(tool::Marker2, {{150, 50}});
    MeasureObject& length = TheDocument().objects.front();
    // The fixture's Length object is moved onto row 50 and its anchor recomputed, so it crosses
    // the gradient.
    length.points = {{10, 50}, {110, 50}};
    UpdateInfoAnchor(length);
    QPainter painter(&image);
    // The default mapping and a zero offset make document coordinates equal image pixels.
    DrawObject(painter, length, DrawMode::Erase, QPointF(), ViewMapping{});
    DrawObject(painter, marker, DrawMode::Erase, QPointF(), ViewMapping{});
    painter.end();
    const QColor original = PixelAt(before, QPoint(40, 50));
    // Erase mode must give the per-channel complement: 255 minus each of red, green and blue.
    const QColor inverted(255 - original.red(), 255 - original.green(), 255 - original.blue());
    EXPECT_EQ(PixelAt(image, QPoint(40, 50)), inverted);
    EXPECT_EQ(PixelAt(image, QPoint(150, 50)), PixelAt(before, QPoint(150, 50)))
        << "the red dot stays hollow";
    // Three pixels above the marker's centre lies its outline, which is inverted.
    EXPECT_NE(PixelAt(image, QPoint(150, 47)), PixelAt(before, QPoint(150, 47)));
    EXPECT_EQ(PixelAt(image, QPoint(64, 60)), Background) << "no info box";

    // The same painter is reopened. Inverting twice returns every pixel to its first value, so the
    // whole image must equal the copy taken before drawing.
    painter.begin(&image);
    DrawObject(painter, length, DrawMode::Erase, QPointF(), ViewMapping{});
    DrawObject(painter, marker, DrawMode::Erase, QPointF(), ViewMapping{});
    painter.end();
    EXPECT_EQ(image, before);
}

} // namespace
