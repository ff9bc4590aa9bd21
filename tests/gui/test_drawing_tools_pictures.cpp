// What the user sees while drawing: the rubber band inverts the pixels under
// it, over the picture the view paints (a Length being drawn, an Angle with
// two points, a selection rectangle, a circle with and without its
// quadrants).
#include "test_drawing_tools_support.h"

#include "measure/rubber_band_overlay.h"
#include "model/measure_column.h"
#include "model/settings.h"

namespace {

class DrawingPictures : public DrawingToolsTest {
protected:
    QImage grabView() const {
        return viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Every pixel of the band's shapes shows the inverse of the picture
    // without the band; pixels away from it are unchanged.
    void expectBandInverts(const QImage& without, const QImage& with, QPoint onBand,
                           QPoint awayFromBand) const {
        const QRgb before = without.pixel(onBand), after = with.pixel(onBand);
        EXPECT_EQ(qRed(after), 255 - qRed(before));
        EXPECT_EQ(qGreen(after), 255 - qGreen(before));
        EXPECT_EQ(qBlue(after), 255 - qBlue(before));
        EXPECT_EQ(with.pixel(awayFromBand), without.pixel(awayFromBand));
    }
};

TEST_F(DrawingPictures, LengthBandAngleWithTwoPointsAndSelectionRectangle) {
    // The picture without any band, for comparison.
    const QImage plain = grabView();

    choose(tool::Length);
    click({100, 150});
    move({300, 150});
    const QImage length = grabView();
    expectBandInverts(plain, length, {200, 150}, {200, 160});
    QTest::keyClick(&view(), Qt::Key_Escape);
    EXPECT_EQ(grabView(), plain);

    choose(tool::Angle);
    click({150, 350});
    click({250, 250});
    move({380, 300});
    const QImage angle = grabView();
    // The first arm is drawn as part of the object, the band runs on from
    // the vertex to the pointer.
    const auto band = view().interaction().rubberBand();
    ASSERT_TRUE(band);
    EXPECT_EQ(band->from, QPoint(250, 250));
    expectBandInverts(plain, angle, {380, 300}, {380, 310});
    QTest::keyClick(&view(), Qt::Key_Escape);
    QTest::keyClick(&view(), Qt::Key_Escape);

    addLength({120, 420}, {220, 440});
    addObject(tool::Circle, {{330, 430}, {300, 430}});
    choose(tool::Selection);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(90, 390));
    move({270, 470}, Qt::LeftButton);
    const QImage rectangle = grabView();
    const QRect drawn = RubberBandBounds(*view().interaction().rubberBand());
    EXPECT_EQ(drawn, QRect(QPoint(90, 390), QPoint(270, 470)));
    expectBandInverts(plain, rectangle, {180, 390}, {180, 395});
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(270, 470));
    // The Length lies inside, the circle reaches out.
    EXPECT_TRUE(TheDocument().objects.back().selected);
    EXPECT_FALSE(TheDocument().objects.front().selected);
}

} // namespace

namespace {

TEST_F(DrawingPictures, TheCircleBandIsTheCircleTheClicksWillMake) {
    const QImage plain = grabView();
    for (const bool quadrants : {false, true}) {
        SCOPED_TRACE(quadrants);
        TheSettings().showCircleQuadrants = quadrants;
        choose(tool::Circle);
        // A point on the circle, then the pointer at the centre to be.
        click({216, 168});
        move({240, 200});
        const QImage band = grabView();
        // The radius from the first point to the pointer.
        expectBandInverts(plain, band, {228, 184}, {225, 210});
        // The circle around the pointer passes its top 40 pixels above it.
        int invertedAtTop = 0;
        for (int y = 158; y <= 162; ++y) {
            const QRgb before = plain.pixel(240, y), after = band.pixel(240, y);
            invertedAtTop += qRed(after) == 255 - qRed(before) &&
                             qGreen(after) == 255 - qGreen(before) &&
                             qBlue(after) == 255 - qBlue(before);
        }
        EXPECT_GE(invertedAtTop, 1);
        // The vertical diameter shows only with the quadrants.
        const QPoint onDiameter(240, 180);
        if (quadrants)
            expectBandInverts(plain, band, onDiameter, {245, 180});
        else
            EXPECT_EQ(band.pixel(onDiameter), plain.pixel(onDiameter));
        click({240, 200});
        const MeasureObject& circle = TheDocument().objects.front();
        EXPECT_EQ(circle.points, (std::vector<QPointF>{{216, 168}, {240, 200}}));
        EXPECT_DOUBLE_EQ(circle.measure(column::Radius), 40);
        TheDocument().objects.clear();
    }
}

} // namespace
