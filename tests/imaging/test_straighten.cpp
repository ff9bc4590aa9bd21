// Straighten Image: the correction angle, the rotated image with its grey
// corners and rebuilt layer, objects that follow the image, and undo.
#include "document/undo_command.h"
#include "imaging/display_image.h"
#include "imaging/neighbourhood_buffers.h"
#include "imaging/straighten_image.h"
#include "measure/geometry.h"
#include "model/image_messages.h"
#include "model/tool_names.h"

#include "transform_test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <array>
#include <cmath>
#include <numbers>

using namespace imaging_test;

namespace {

constexpr double Degree = std::numbers::pi / 180;

// Halves away from zero, as the program rounds sizes.
int Round(double value) {
    return static_cast<int>(std::lround(value));
}

TEST(StraightenCorrection, TurnsToTheNearestOfHorizontalAndVertical) {
    struct Case {
        double line, correction; // degrees
    };
    for (const Case c :
         {Case{10, -10}, Case{80, 10}, Case{170, 10}, Case{100, -10}, Case{44, -44}, Case{45, 45},
          Case{134, -44}, Case{135, 45}, Case{0, 0}, Case{90, 0}, Case{180, 0}})
        EXPECT_NEAR(StraightenCorrection(c.line * Degree), c.correction * Degree, 1e-12) << c.line;
}

class StraightenTest : public TransformTest {
protected:
    static constexpr int W = 60, H = 40;

    // A coloured image with a white square around (20, 12) and the layer of
    // the light grey levels, a Length object along the straighten line, a
    // Rectangle and the origin at (7, 33).
    void OpenScene(double lineDegrees) {
        OpenImage(W, H);
        QImage image = UniformImage(W, H, 150, 100, 50);
        for (int y = 7; y < 17; ++y)
            for (int x = 15; x < 25; ++x)
                std::fill_n(image.scanLine(y) + 3 * x, 3, uint8_t(255));
        document().image = image;
        RefreshDisplayImage();
        document().binaryLayer.lowerThreshold = 200;
        document().binaryLayer.upperThreshold = 255;
        document().binaryLayer.pixels = Thresholded(image, 200, 255);
        document().origin = QPointF(7, 33);
        const double e = lineDegrees * Degree;
        // Up and to the right on screen for angles below 90 degrees.
        line = {QPointF(30, 30), QPointF(30 + 20 * std::cos(e), 30 - 20 * std::sin(e))};
        Draw(tool::Length, {line[0], line[1]});
        Draw(tool::Rectangle, {QPointF(35, 5), QPointF(50, 15)});
        ClearUndo();
        document().modified = false;
    }

    static std::vector<uint8_t> Thresholded(const QImage& image, int lower, int upper) {
        std::vector<uint8_t> layer;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const uint8_t* p = image.constScanLine(y) + 3 * x;
                const int grey = (222 * p[2] + 707 * p[1] + 71 * p[0]) / 1000;
                layer.push_back(grey >= lower && grey <= upper ? 255 : 0);
            }
        return layer;
    }

    // The rotation by d about the centre followed by the shift to the
    // extremes of the rotated corners, written out.
    static QPointF Rotated(QPointF p, double d) {
        auto r = [d](double x, double y) {
            const double dx = x - W / 2.0, dy = y - H / 2.0;
            return QPointF(dx * std::cos(d) + dy * std::sin(d) + W / 2.0,
                           dy * std::cos(d) - dx * std::sin(d) + H / 2.0);
        };
        double minX = 1e9, minY = 1e9;
        for (const QPointF c : {r(0, 0), r(W, 0), r(0, H), r(W, H)}) {
            minX = std::min(minX, c.x());
            minY = std::min(minY, c.y());
        }
        return r(p.x(), p.y()) - QPointF(minX, minY);
    }

    std::array<QPointF, 2> line;
};

TEST_F(StraightenTest, RotatesImageLayerOriginAndObjectsTogether) {
    struct Case {
        double line, correction; // degrees
        bool horizontal;         // the line ends horizontal (else vertical)
    };
    for (const Case c : {Case{10, -10, true}, Case{80, 10, false}, Case{170, 10, true}}) {
        SCOPED_TRACE(testing::Message() << "line at " << c.line << " degrees");
        OpenScene(c.line);
        const DocumentState before = DocumentState::Of(document());
        const double d = c.correction * Degree;
        const double rectangleArea = Listed(tool::Rectangle).measures[slot::Area];
        const double length = Listed(tool::Length).measures[slot::Length];

        ASSERT_EQ(StraightenImage(c.line * Degree), StraightenResult::Straightened);

        // Size: the rotated image's bounding box, larger than the old image.
        const int w = Round(W * std::abs(std::cos(d)) + H * std::abs(std::sin(d)));
        const int h = Round(W * std::abs(std::sin(d)) + H * std::abs(std::cos(d)));
        const QImage& image = document().image;
        ASSERT_EQ(image.size(), QSize(w, h));
        EXPECT_EQ(image.format(), QImage::Format_BGR888);
        EXPECT_EQ(document().width, w);
        EXPECT_EQ(document().height, h);
        EXPECT_GT(w, W);
        EXPECT_GT(h, H);
        // The uncovered corners are grey.
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
            const uint8_t* p = image.constScanLine(corner.y()) + 3 * corner.x();
            EXPECT_EQ(p[0], 160);
            EXPECT_EQ(p[1], 160);
            EXPECT_EQ(p[2], 160);
        }
        // The white square turned with the pixels around it, and the layer
        // was made again from the new image with the same thresholds.
        const QPointF square = Rotated(QPointF(20, 12), d);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = int(square.x()) + dx, y = int(square.y()) + dy;
                EXPECT_GE(image.constScanLine(y)[3 * x], 250) << x << "," << y;
            }
        EXPECT_EQ(document().binaryLayer.pixels, Thresholded(image, 200, 255));
        EXPECT_EQ(document().binaryLayer.lowerThreshold, 200);
        EXPECT_EQ(document().binaryLayer.upperThreshold, 255);

        // Origin and frame corners turned the same way.
        const QPointF origin = Rotated(QPointF(7, 33), d);
        EXPECT_NEAR(document().origin.x(), origin.x(), 1e-9);
        EXPECT_NEAR(document().origin.y(), origin.y(), 1e-9);
        const QPointF corner = Rotated(QPointF(W, H), d);
        EXPECT_NEAR(document().frameCorners[3].x(), corner.x(), 1e-9);
        EXPECT_NEAR(document().frameCorners[3].y(), corner.y(), 1e-9);

        // The line drawn along the straighten line is now straight, and as
        // long as before.
        const MeasureObject& straightened = Listed(tool::Length);
        const QPointF a = straightened.points[0], b = straightened.points[1];
        EXPECT_NEAR(c.horizontal ? a.y() - b.y() : a.x() - b.x(), 0, 1e-9);
        EXPECT_NEAR(a.x(), Rotated(line[0], d).x(), 1e-9);
        EXPECT_NEAR(a.y(), Rotated(line[0], d).y(), 1e-9);
        EXPECT_NEAR(straightened.measures[slot::Length], length, 1e-9);

        // The rectangle is no longer axis-parallel: an Area of the same size.
        bool hasRectangle = false;
        for (const MeasureObject& object : document().objects)
            hasRectangle = hasRectangle || object.toolType == tool::Rectangle;
        EXPECT_FALSE(hasRectangle);
        const MeasureObject& area = document().objects.front(); // the rectangle was drawn last
        EXPECT_EQ(area.toolType, tool::Area);
        EXPECT_EQ(area.label, ToolName(tool::Area));
        EXPECT_NEAR(area.measures[slot::Area], rectangleArea, 1e-9 * rectangleArea);

        EXPECT_TRUE(document().modified);
        ASSERT_EQ(UndoDepth(), 1);
        EXPECT_EQ(UndoEntries().front().kind, UndoKind::EverythingChange);
        Undo();
        ExpectSameState(DocumentState::Of(document()), before);
        EXPECT_EQ(document().objects.front().toolType, tool::Rectangle);
    }
}

TEST_F(StraightenTest, AStraightLineOnlyWarns) {
    std::vector<QString> messages;
    SetImageMessageSink([&messages](const QString& text) { messages.push_back(text); });
    for (const double degrees : {0.0, 90.0, 180.0}) {
        OpenScene(degrees);
        const DocumentState before = DocumentState::Of(document());
        EXPECT_EQ(StraightenImage(degrees * Degree), StraightenResult::AlreadyStraight);
        ExpectSameState(DocumentState::Of(document()), before);
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_FALSE(document().modified);
    }
    SetImageMessageSink(nullptr);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], QStringLiteral("Image is straight.               \r "));
}

TEST_F(StraightenTest, AFinishedStraightenLineStraightensTheImage) {
    InstallStraightenTool();
    OpenScene(10);
    const std::size_t objects = document().objects.size();
    Draw(tool::StraightenLine, {line[0], line[1]});
    EXPECT_EQ(document().objects.size(), objects); // the line itself is not kept
    EXPECT_EQ(document().currentTool, tool::Selection);
    EXPECT_EQ(document().image.width(),
              Round(W * std::cos(10 * Degree) + H * std::sin(10 * Degree)));
    const MeasureObject& straightened = Listed(tool::Length);
    EXPECT_NEAR(straightened.points[0].y(), straightened.points[1].y(), 1e-9);
}

TEST_F(StraightenTest, APixelImageFarFrameCornersAndNoImage) {
    OpenScene(10);
    document().image = UniformImage(1, 1, 9, 9, 9);
    document().width = document().height = 1;
    document().frameCorners = {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1)};
    document().binaryLayer.pixels.assign(1, 0);
    EXPECT_EQ(StraightenImage(30 * Degree), StraightenResult::Straightened);
    EXPECT_GE(document().image.width(), 1);
    EXPECT_EQ(document().binaryLayer.pixels.size(),
              static_cast<std::size_t>(document().image.width()) * document().image.height());

    // Frame corners far outside the image (a damaged file) would ask for an
    // image of a million pixels a side: refused, nothing changed.
    OpenScene(10);
    document().frameCorners[3] = QPointF(1e6, 1e6);
    const DocumentState before = DocumentState::Of(document());
    EXPECT_EQ(StraightenImage(30 * Degree), StraightenResult::Failed);
    ExpectSameState(DocumentState::Of(document()), before);
    EXPECT_EQ(UndoDepth(), 0);

    document().image = QImage();
    EXPECT_EQ(StraightenImage(30 * Degree), StraightenResult::NoImage);
}

} // namespace

namespace {

// Qt's painter drawing the image onto a 32-bit grey canvas with smooth
// resampling, converted to 24 bits: the pixels the straightened image must
// have.
QImage PaintedOnRgb32(const QImage& image, const StraightenGeometry& geometry) {
    QImage canvas(geometry.width, geometry.height, QImage::Format_RGB32);
    canvas.fill(
        QColor(StraightenBackgroundGrey, StraightenBackgroundGrey, StraightenBackgroundGrey));
    const auto rounded = [&](QPointF p) {
        const QPointF q = TransformPoint(p, geometry.transform);
        return QPointF(Round(q.x()), Round(q.y()));
    };
    const double w = image.width(), h = image.height();
    const QPointF topLeft = rounded({0, 0}), topRight = rounded({w, 0}),
                  bottomLeft = rounded({0, h});
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(QTransform((topRight.x() - topLeft.x()) / w,
                                    (topRight.y() - topLeft.y()) / w,
                                    (bottomLeft.x() - topLeft.x()) / h,
                                    (bottomLeft.y() - topLeft.y()) / h, topLeft.x(), topLeft.y()));
    painter.drawImage(QPointF(0, 0), image);
    painter.end();
    return canvas.convertToFormat(QImage::Format_BGR888);
}

} // namespace

// Random pixels show every rounding; square images give rotations without
// shear after the corners are rounded, others a slight shear; large images
// are painted in bands of rows on several threads.
TEST(StraightenedImage, EqualsThePainterOnA32BitCanvas) {
    struct Case {
        int w, h;
        double degrees;
    };
    const Case cases[] = {{1, 1, 10},     {2, 3, -7},      {17, 5, 30},    {5, 17, -44.9},
                          {40, 40, 10},   {41, 41, -3},    {64, 48, 0.3},  {33, 70, 45},
                          {300, 200, 12}, {257, 257, -20}, {1200, 900, 8}, {901, 1203, -1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " by " << c.degrees);
        const QImage image = RandomImage(c.w, c.h, static_cast<uint32_t>(c.w * 7 + c.h));
        const std::array<QPointF, 4> corners = {QPointF(0, 0), QPointF(c.w, 0), QPointF(c.w, c.h),
                                                QPointF(0, c.h)};
        const StraightenGeometry geometry =
            StraightenGeometryFor(c.degrees * Degree, c.w, c.h, corners);
        const QImage expected = PaintedOnRgb32(image, geometry);
        for (const int threads : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            SetFilterThreadCount(threads);
            const QImage straightened = StraightenedImage(image, geometry);
            ASSERT_EQ(straightened.format(), QImage::Format_BGR888);
            EXPECT_TRUE(SamePixels(straightened, expected));
        }
    }
    SetFilterThreadCount(0);
}
