// The Magic Contour tool through the view: a click or a dragged rectangle in
// a region of even brightness adds its outline as a finished Area.
#include "test_drawing_tools_support.h"

#include "model/measure_column.h"

namespace {

// A bright disc of radius 40 around (150, 150) on a dark 300 x 300 image.
QImage DiscImage() {
    QImage image(300, 300, QImage::Format_BGR888);
    image.fill(QColor(20, 20, 20));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((x - 150) * (x - 150) + (y - 150) * (y - 150) < 40 * 40)
                image.setPixelColor(x, y, QColor(220, 220, 220));
    return image;
}

TEST_F(DrawingToolsTest, MagicContourOutlinesTheRegionUnderAClickOrARectangle) {
    Document& document = TheDocument();
    const QImage disc = DiscImage();
    document.image = document.displayImage = document.compositeImage = disc;
    document.width = disc.width();
    document.height = disc.height();
    view().documentChanged();
    // The disc's pixels reach from column 111 to column 189.
    ASSERT_EQ(qRed(disc.pixel(111, 150)), 220);
    ASSERT_EQ(qRed(disc.pixel(110, 150)), 20);
    ASSERT_EQ(qRed(disc.pixel(189, 150)), 220);
    ASSERT_EQ(qRed(disc.pixel(190, 150)), 20);

    const struct {
        QPoint from;
        QPoint to;
    } gestures[] = {{{150, 150}, {150, 150}}, {{135, 140}, {165, 160}}};
    for (const auto& gesture : gestures) {
        const size_t before = document.objects.size();
        choose(3211);
        drag(gesture.from, gesture.to);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the wait cursor is gone
        ASSERT_EQ(document.objects.size(), before + 1);
        const MeasureObject& area = document.objects.front();
        EXPECT_EQ(area.toolType, tool::Area);
        // The outline runs half a pixel outside the disc's pixel centres.
        EXPECT_DOUBLE_EQ(area.measure(column::Left), 110.5);
        EXPECT_DOUBLE_EQ(area.measure(column::Right), 189.5);
        EXPECT_EQ(UndoEntries().front().kind, UndoKind::ObjectAdded);
    }
    // Finished without lock mode: the Select tool is back.
    EXPECT_EQ(document.currentTool, tool::Selection);
}

} // namespace
