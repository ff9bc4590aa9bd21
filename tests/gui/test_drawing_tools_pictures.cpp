// What the user sees while drawing: the rubber band inverts the pixels under
// it, over the picture the view paints. Pictures of a Length being drawn, an
// Angle with two points and a selection rectangle go into the screenshots
// folder (`make screenshots`).
#include "test_drawing_tools_support.h"

#include "document/rubber_band_overlay.h"

#include <QDir>

namespace {

class DrawingPictures : public DrawingToolsTest {
protected:
    void SetUp() override {
        DrawingToolsTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVALIS_SCREENSHOT_DIR)));
    }

    QImage grabView() const {
        return viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static void Save(const QImage& picture, const char* name) {
        const QString path = QStringLiteral(ORVALIS_SCREENSHOT_DIR "/") + QLatin1String(name);
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32),
                  picture.convertToFormat(QImage::Format_RGB32));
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
    Save(window_->grab().toImage(), "drawing-length-band.png");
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
    Save(view().grab().toImage(), "drawing-angle-two-points.png");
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
    Save(view().grab().toImage(), "drawing-selection-rectangle.png");
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(270, 470));
    // The Length lies inside, the circle reaches out.
    EXPECT_TRUE(TheDocument().objects.back().selected);
    EXPECT_FALSE(TheDocument().objects.front().selected);
}

} // namespace
