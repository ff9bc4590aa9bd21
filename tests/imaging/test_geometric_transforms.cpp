// Quarter turns, flips, crop and resize of the document: image, binary
// layer, frame corners, origin and objects move together, and one undo step
// brings everything back.
#include "document/undo_command.h"
#include "imaging/crop_image.h"
#include "imaging/neighbourhood_buffers.h"
#include "imaging/resize_image.h"
#include "imaging/rotate_flip.h"
#include "measure/object_transforms.h"

#include "transform_test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <QImage>

#include <cmath>
#include <string>
#include <vector>

using namespace imaging_test;

namespace {

constexpr TransformKind Right = TransformKind::RotateRight;
constexpr TransformKind Left = TransformKind::RotateLeft;
constexpr TransformKind Horizontal = TransformKind::FlipHorizontal;
constexpr TransformKind Vertical = TransformKind::FlipVertical;

// OpenCV's turn or flip of the same pixels, the oracle for the image.
QImage OpenCvTransformed(const QImage& image, TransformKind kind) {
    // The QImage's own bytes are wrapped without a copy, with bytesPerLine as the row step so any
    // padding at the end of each row is skipped; CV_8UC3 makes OpenCV read three bytes per pixel,
    // and the const_cast is only there because the cv::Mat constructor takes a non-const pointer,
    // since the source is only read.
    const cv::Mat source(image.height(), image.width(), CV_8UC3,
                         const_cast<uchar*>(image.constBits()),
                         static_cast<std::size_t>(image.bytesPerLine()));
    // cv::rotate and cv::flip allocate their own output here, so its packed rows are copied into a
    // fresh QImage below.
    cv::Mat result;
    // The case labels compile only because the aliases above are constexpr; any kind other than
    // the first three takes the vertical flip, and this test file passes only the four turn and
    // flip kinds.
    switch (kind) {
    case Right:
        cv::rotate(source, result, cv::ROTATE_90_CLOCKWISE);
        break;
    case Left:
        cv::rotate(source, result, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    case Horizontal:
        // Flip code 1 mirrors the columns, so pixel (x, y) goes to (width - 1 - x, y).
        cv::flip(source, result, 1);
        break;
    default:
        // Flip code 0 mirrors the rows, so pixel (x, y) goes to (x, height - 1 - y).
        cv::flip(source, result, 0);
        break;
    }
    // Qt pads each scanline to a multiple of four bytes while the OpenCV result is packed, so rows
    // are copied one at a time, cols * 3 bytes each: for a width of 13 that is 39 bytes into a
    // 40-byte line.
    QImage out(result.cols, result.rows, QImage::Format_BGR888);
    for (int y = 0; y < result.rows; ++y)
        std::memcpy(out.scanLine(y), result.ptr(y), static_cast<std::size_t>(result.cols) * 3);
    return out;
}

class GeometricTransformTest : public TransformTest {};

// Every sequence below composes to the identity, so the whole document state must match exactly,
// not approximately, which also catches fractional points that drift by rounding.
TEST_F(GeometricTransformTest, TurnsAndFlipsThatCancelRestoreEverythingExactly) {
    struct Case {
        const char* name;
        std::vector<TransformKind> kinds;
    };
    const Case cases[] = {
        {"four right turns", {Right, Right, Right, Right}},
        {"four left turns", {Left, Left, Left, Left}},
        {"right then left", {Right, Left}},
        {"left then right", {Left, Right}},
        {"two horizontal flips", {Horizontal, Horizontal}},
        {"two vertical flips", {Vertical, Vertical}},
        {"both flips twice", {Horizontal, Vertical, Horizontal, Vertical}},
        {"a turned flip undone by the other flip", {Right, Horizontal, Left, Vertical}},
    };
    // Each case runs twice, once with a unit line in the document, so that object must also come
    // back unchanged.
    for (const bool unitLine : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (unitLine ? ", with a unit line" : ""));
            // A 13 x 7 image is not square, so every turn swaps unequal sides and a wrong width or
            // height shows at once.
            OpenDocument(13, 7, unitLine);
            const DocumentState before = DocumentState::Of(document());
            for (const TransformKind kind : c.kinds)
                ASSERT_TRUE(RotateFlip(kind));
            ExpectSameState(DocumentState::Of(document()), before);
            // The document counts as modified even though its content ended where it began,
            // because each transform marks it.
            EXPECT_TRUE(document().modified);
            // The undo stack and the object list are emptied so every case starts from the same
            // state.
            ClearUndo();
            document().objects.clear();
        }
}

// Each pixel moves where TransformPoint sends its index, with its layer
// byte, and an object point on a pixel stays on that pixel.
TEST_F(GeometricTransformTest, PixelsLayerAndPointsMoveTogether) {
    for (const TransformKind kind : {Right, Left, Horizontal, Vertical}) {
        SCOPED_TRACE(static_cast<int>(kind));
        OpenDocument(13, 7);
        // copy() keeps a separate pixel buffer, so the old pixels survive when RotateFlip replaces
        // or rewrites the document image.
        const QImage before = document().image.copy();
        Draw(tool::Marker2, {QPointF(4, 2)});
        ASSERT_TRUE(RotateFlip(kind));

        // The OpenCV result of the same turn or flip is the reference for every pixel.
        EXPECT_TRUE(SamePixels(document().image, OpenCvTransformed(before, kind)));
        // The binary layer must equal the layer computed from the moved pixels, so it moved
        // together with them.
        EXPECT_EQ(document().binaryLayer.pixels, LayerOfPixels(document().image));
        EXPECT_EQ(document().width, document().image.width());
        EXPECT_EQ(document().height, document().image.height());

        const QPointF moved = Listed(tool::Marker2).points[0];
        // QuarterTurnOrFlip is given the size after the change, read from the document once
        // RotateFlip has run: 7 x 13 after a turn of this 13 x 7 image.
        EXPECT_EQ(moved, TransformPoint(QPointF(4, 2), QuarterTurnOrFlip(kind, document().width,
                                                                         document().height)));
        // The three bytes under the moved point must be those of old pixel (4, 2), so the point
        // still sits on the pixel it marked.
        EXPECT_EQ(std::memcmp(document().image.constScanLine(int(moved.y())) + 3 * int(moved.x()),
                              before.constScanLine(2) + 3 * 4, 3),
                  0);
        ClearUndo();
        document().objects.clear();
    }
}

TEST_F(GeometricTransformTest, PointMappingOfTheTable) {
    // A 100 x 50 image is 50 x 100 after a turn.
    struct Case {
        TransformKind kind;
        QPointF from, to;
    };
    // The rows follow one mapping: a right turn sends (x, y) to (49 - y, x), a left turn to (y, 99
    // - x), the horizontal flip to (99 - x, y) and the vertical flip to (x, 49 - y); the last row
    // shows that fractional points use the same formula, 49 - 20.25 = 28.75.
    const Case cases[] = {
        {Right, {0, 0}, {49, 0}},
        {Right, {99, 49}, {0, 99}},
        {Left, {0, 0}, {0, 99}},
        {Left, {99, 49}, {49, 0}},
        {Horizontal, {0, 7}, {99, 7}},
        {Vertical, {3, 0}, {3, 49}},
        {Right, {10.5, 20.25}, {28.75, 10.5}},
    };
    for (const Case& c : cases) {
        const bool turn = c.kind == Right || c.kind == Left;
        // The size passed is the image's size after the change: 50 x 100 for a turn, 100 x 50
        // unchanged for a flip.
        const PointTransform t = QuarterTurnOrFlip(c.kind, turn ? 50 : 100, turn ? 100 : 50);
        EXPECT_EQ(TransformPoint(c.from, t), c.to) << static_cast<int>(c.kind);
    }
}

TEST_F(GeometricTransformTest, RectangleKeepsItsFirstCornerTopLeftThroughTurns) {
    for (const TransformKind kind : {Right, Left}) {
        OpenDocument(13, 7);
        ASSERT_TRUE(RotateFlip(kind));
        // After a turn the four corners are listed again starting at the top-left and going
        // clockwise, which the six checks below pin down.
        const std::vector<QPointF>& p = Listed(tool::Rectangle).points;
        ASSERT_EQ(p.size(), 4u);
        // Top-left, top-right, bottom-right, bottom-left.
        EXPECT_EQ(p[0].y(), p[1].y());
        EXPECT_LT(p[0].x(), p[1].x());
        EXPECT_EQ(p[1].x(), p[2].x());
        EXPECT_LT(p[1].y(), p[2].y());
        EXPECT_EQ(p[3].x(), p[0].x());
        EXPECT_EQ(p[3].y(), p[2].y());
        // Turned, the 5.5 x 2.5 rectangle is 2.5 x 5.5 pixels.
        EXPECT_DOUBLE_EQ(Listed(tool::Rectangle).measures[slot::Width], 2.5);
        EXPECT_DOUBLE_EQ(Listed(tool::Rectangle).measures[slot::Height], 5.5);
        ClearUndo();
        document().objects.clear();
    }
}

TEST_F(GeometricTransformTest, DefaultOriginStaysAtTheBottomLeftCorner) {
    for (const TransformKind kind : {Right, Left, Horizontal, Vertical}) {
        OpenDocument(13, 7);
        // On a 13 x 7 image (0, 7) is the bottom-left corner, with y equal to the height, not
        // height - 1.
        document().origin = QPointF(0, 7);
        ASSERT_TRUE(RotateFlip(kind));
        // The origin does not follow the point mapping: by the table above, a right turn would
        // send (0, 7) to (6 - 7, 0) = (-1, 0), while here it must end at (0, 13).
        EXPECT_EQ(document().origin, QPointF(0, document().height)) << static_cast<int>(kind);
        ClearUndo();
        document().objects.clear();
    }
}

TEST_F(GeometricTransformTest, UndoRestoresEverythingInOneStep) {
    struct Case {
        const char* name;
        std::function<bool()> change;
    };
    // The crop reaches three pixels past the left edge and seven past the right, and the resize
    // doubles the width while shrinking the height.
    const Case cases[] = {
        {"rotate right", [] { return RotateFlip(Right); }},
        {"flip vertical", [] { return RotateFlip(Vertical); }},
        {"crop", [] { return CropImage(-3, 2, 20, 4); }},
        {"resize", [] { return ResizeImage(26, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDocument(13, 7);
        const DocumentState before = DocumentState::Of(document());
        ASSERT_TRUE(c.change());
        // Exactly one entry: each change, with everything it moves, must be undone in a single
        // step.
        ASSERT_EQ(UndoDepth(), 1);
        EXPECT_EQ(UndoEntries().front().kind, UndoKind::EverythingChange);
        Undo();
        ExpectSameState(DocumentState::Of(document()), before);
        ClearUndo();
        document().objects.clear();
    }
}

TEST_F(GeometricTransformTest, ScriptCallsRecordNoUndoEntry) {
    OpenDocument(13, 7);
    // Each script call works on the result of the previous one: the turn gives 7 x 13, the crop
    // cuts 4 x 4 out of it, and the resize makes that 8 x 8.
    ASSERT_TRUE(RotateFlip(Right, TransformCaller::Script));
    ASSERT_TRUE(CropImage(1, 1, 4, 4, TransformCaller::Script));
    ASSERT_TRUE(ResizeImage(8, 8, TransformCaller::Script));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_EQ(document().image.size(), QSize(8, 8));
}

TEST_F(GeometricTransformTest, RefusedRequestsChangeNothing) {
    OpenDocument(13, 7);
    const DocumentState before = DocumentState::Of(document());
    // Refused requests: a kind that is no quarter turn or flip, a zero side, a side of 16001, and
    // an x offset where 2147483000 + 1000 = 2147484000 would pass the int maximum of 2147483647.
    EXPECT_FALSE(RotateFlip(TransformKind::Rotation));
    EXPECT_FALSE(ResizeImage(0, 7));
    EXPECT_FALSE(ResizeImage(13, 16001));
    EXPECT_FALSE(CropImage(0, 0, 0, 5));
    EXPECT_FALSE(CropImage(0, 0, 5, 16001));
    EXPECT_FALSE(CropImage(2147483000, 0, 1000, 5));
    // A refused request leaves the state untouched, adds no undo entry and does not mark the
    // document modified.
    ExpectSameState(DocumentState::Of(document()), before);
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);

    // With a null image every request is refused whatever its arguments.
    document().image = QImage();
    EXPECT_FALSE(RotateFlip(Right));
    EXPECT_FALSE(ResizeImage(5, 5));
    EXPECT_FALSE(CropImage(0, 0, 5, 5));
}

// --- Crop ------------------------------------------------------------------

TEST_F(GeometricTransformTest, CropKeepsThePixelsInsideAndFillsTheRestGrey) {
    // Each new pixel (x, y) comes from old pixel (x + left, y + top) when that lies inside the 13
    // x 7 image and is grey otherwise; for the second rectangle new (10, 10) reads old (0, 0).
    const QRect rectangles[] = {
        {2, 1, 5, 4},       // inside
        {-10, -10, 20, 15}, // from above and left: old (0, 0) lands at (10, 10)
        {9, 4, 10, 6},      // past the right and bottom edges
        {-3, -2, 19, 11},   // around the whole image
        {20, 20, 4, 3},     // outside altogether
        {0, 0, 1, 1},
    };
    for (const QRect& r : rectangles) {
        SCOPED_TRACE(testing::Message()
                     << r.x() << "," << r.y() << " " << r.width() << "x" << r.height());
        OpenDocument(13, 7);
        const DocumentState before = DocumentState::Of(document());
        // A path being drawn moves too.
        MeasureObject drawing = CreateObject(PointsToFinish(tool::Path));
        drawing.points = {QPointF(2.5, 3), QPointF(4, 1.25)};
        document().objectUnderConstruction = drawing;
        ASSERT_TRUE(CropImage(r.x(), r.y(), r.width(), r.height()));
        ASSERT_TRUE(document().objectUnderConstruction);
        EXPECT_EQ(document().objectUnderConstruction->points[1],
                  QPointF(4, 1.25) + QPointF(-r.x(), -r.y()));
        // The new image has the rectangle's size even when the rectangle lies partly or wholly
        // outside the old image.
        ASSERT_EQ(document().image.size(), r.size());
        EXPECT_EQ(document().width, r.width());
        EXPECT_EQ(document().height, r.height());
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const int ox = x + r.x(), oy = y + r.y();
                // Inside or outside is judged against the old 13 x 7 image, in old pixel
                // coordinates.
                const bool inside = ox >= 0 && oy >= 0 && ox < 13 && oy < 7;
                const uint8_t* pixel = document().image.constScanLine(y) + 3 * x;
                const uint8_t grey[3] = {160, 160, 160};
                const uint8_t* expected = inside ? before.image.constScanLine(oy) + 3 * ox : grey;
                ASSERT_EQ(std::memcmp(pixel, expected, 3), 0) << x << "," << y;
                // The layer is stored row by row with the new width as stride; outside the old
                // image it is 0.
                ASSERT_EQ(document().binaryLayer.pixels[y * r.width() + x],
                          inside ? before.layer[oy * 13 + ox] : 0);
            }
        // Every position in the document moves by minus the rectangle's top-left corner.
        const QPointF shift(-r.x(), -r.y());
        EXPECT_EQ(document().origin, before.origin + shift);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(document().frameCorners[i], before.frameCorners[i] + shift);
        // The iterator walks the old objects in step with the new ones, so the test relies on the
        // crop keeping every object in its order.
        auto old = before.objects.begin();
        for (const MeasureObject& object : document().objects) {
            for (std::size_t i = 0; i < object.points.size(); ++i)
                EXPECT_EQ(object.points[i], old->points[i] + shift);
            // The info box text must still be set after the crop, and its anchor moves by the same
            // shift as the points.
            ASSERT_FALSE(object.infoBoxText.isNull());
            EXPECT_EQ(QPointF(object.infoAnchorX, object.infoAnchorY),
                      QPointF(old->infoAnchorX, old->infoAnchorY) + shift);
            // The aux point is compared only when an object has one, it is set to something other
            // than NoCentroid, and the object is not an area.
            if (object.hasAuxPoint() && object.auxX != NoCentroid &&
                object.toolType != tool::Area) {
                EXPECT_EQ(QPointF(object.auxX, object.auxY), QPointF(old->auxX, old->auxY) + shift);
            }
            // Lengths and areas do not change with the place.
            EXPECT_DOUBLE_EQ(object.measures[slot::Length], old->measures[slot::Length]);
            EXPECT_DOUBLE_EQ(object.measures[slot::Area], old->measures[slot::Area]);
            ++old;
        }
        ClearUndo();
        document().objects.clear();
    }
}

TEST_F(GeometricTransformTest, CropDialogOkCutsAtTheRectangleAndRemovesIt) {
    OpenDocument(13, 7);
    const DocumentState before = DocumentState::Of(document());
    // Dragged from the bottom right to above and left of the image.
    Draw(tool::CropRectangle, {QPointF(9.8, 5.3), QPointF(-2.4, -1.7)});
    ASSERT_EQ(document().objects.front().toolType, tool::CropRectangle);
    // The crop tool is made current so the test can see OK switch back to the selection tool.
    document().currentTool = tool::CropRectangle;

    // The dialog passes the width and height, 12 x 7, while the top-left comes from the rectangle.
    ASSERT_TRUE(AcceptCropRectangle(12, 7));
    EXPECT_EQ(document().currentTool, tool::Selection);
    // The crop rectangle is removed, so the count is back to the number of objects from before it
    // was drawn.
    EXPECT_EQ(document().objects.size(), before.objects.size()); // the rectangle is gone
    EXPECT_EQ(document().image.size(), QSize(12, 7));
    // Top-left (-2, -1): the old pixel (0, 0) is at (2, 1).
    EXPECT_EQ(
        std::memcmp(document().image.constScanLine(1) + 3 * 2, before.image.constScanLine(0), 3),
        0);
    // The shift is minus the top-left (-2, -1), that is (2, 1).
    EXPECT_EQ(document().origin, before.origin + QPointF(2, 1));
    // Only one entry exists after OK, and undoing it gives the state from before the rectangle was
    // drawn.
    ASSERT_EQ(UndoDepth(), 1);
    Undo();
    ExpectSameState(DocumentState::Of(document()), before);
}

TEST_F(GeometricTransformTest, CropDialogCancelOnlyRemovesTheRectangle) {
    OpenDocument(13, 7);
    const DocumentState before = DocumentState::Of(document());
    Draw(tool::CropRectangle, {QPointF(1, 1), QPointF(5, 5)});
    // The flag is cleared after drawing so the check below shows that discarding the rectangle
    // does not mark the document modified.
    document().modified = false;
    DiscardCropRectangle();
    ExpectSameState(DocumentState::Of(document()), before);
    EXPECT_EQ(document().currentTool, tool::Selection);
    EXPECT_FALSE(document().modified);
    EXPECT_FALSE(AcceptCropRectangle(4, 4)); // no rectangle left
    EXPECT_EQ(document().image.size(), QSize(13, 7));
}

TEST(CropDialog, TopLeftAndAcceptedSizes) {
    MeasureObject rectangle;
    rectangle.toolType = tool::CropRectangle;
    // Dragged from bottom right to top left: corners (x0, y0), (x2, y0),
    // (x2, y2), (x0, y2).
    rectangle.points = {QPointF(30.7, 20.9), QPointF(10.2, 20.9), QPointF(10.2, 5.5),
                        QPointF(30.7, 5.5)};
    // The top-left is the smallest x and smallest y of the corners, (10.2, 5.5), truncated to (10,
    // 5).
    EXPECT_EQ(CropRectangleTopLeft(rectangle), QPoint(10, 5));
    // Two points are enough, and negative values truncate toward zero: -4.5 becomes -4 where floor
    // would give -5.
    rectangle.points = {QPointF(-4.5, 8), QPointF(3, -2.5)};
    EXPECT_EQ(CropRectangleTopLeft(rectangle), QPoint(-4, -2)); // truncated toward zero
    // A side of 1 is refused in either direction while 2 x 2 is accepted.
    EXPECT_FALSE(CropSizeAccepted(1, 50));
    EXPECT_FALSE(CropSizeAccepted(50, 1));
    EXPECT_TRUE(CropSizeAccepted(2, 2));
}

// --- Resize ----------------------------------------------------------------

TEST_F(GeometricTransformTest, ResizeScalesObjectsAndKeepsCalibratedLengthsWithAUnitLine) {
    struct Case {
        int width, height;
        bool unitLine;
    };
    // 26 x 14 doubles both sides, 7 x 3 shrinks them by different factors, and 39 x 7 triples only
    // the width.
    for (const Case c : {Case{26, 14, true}, Case{26, 14, false}, Case{7, 3, true},
                         Case{7, 3, false}, Case{39, 7, true}}) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << (c.unitLine ? " with unit line" : ""));
        OpenDocument(13, 7, c.unitLine);
        const DocumentState before = DocumentState::Of(document());
        ASSERT_TRUE(ResizeImage(c.width, c.height));
        // The per-axis factors, for example fx = 2 and fy = 2 for 26 x 14, or fx = 3 and fy = 1
        // for 39 x 7.
        const double fx = c.width / 13.0, fy = c.height / 7.0;
        EXPECT_EQ(document().image.size(), QSize(c.width, c.height));
        EXPECT_EQ(document().image.format(), QImage::Format_BGR888);
        // Origin and frame corners scale by each axis's factor and are compared exactly.
        EXPECT_EQ(document().origin, QPointF(before.origin.x() * fx, before.origin.y() * fy));
        EXPECT_EQ(document().frameCorners[3],
                  QPointF(before.frameCorners[3].x() * fx, before.frameCorners[3].y() * fy));

        // The layer by nearest neighbour with integer divisions.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(document().binaryLayer.pixels[y * c.width + x],
                          before.layer[(y * 7 / c.height) * 13 + x * 13 / c.width]);

        const MeasureObject& length = Listed(tool::Length);
        // The length object is matched by guid, not by its position in the list.
        const MeasureObject& old =
            *std::find_if(before.objects.begin(), before.objects.end(),
                          [&](const MeasureObject& o) { return o.guid == length.guid; });
        EXPECT_EQ(length.points[1], QPointF(old.points[1].x() * fx, old.points[1].y() * fy));
        if (c.unitLine) {
            // The unit line is 8 pixels high: its new length decides.
            EXPECT_DOUBLE_EQ(document().calibration.pixelsPerUnit, 8 * fy / 2.0);
            // Lengths are compared only when both axes scale alike, which among these cases holds
            // just for 26 x 14.
            if (fx == fy) {
                EXPECT_NEAR(length.measures[slot::Length], old.measures[slot::Length], 1e-12);
            }
        } else {
            // Without a unit line the calibration stays at one pixel per unit, so a length in
            // units grows with the image: doubled at 26 x 14.
            EXPECT_EQ(document().calibration.pixelsPerUnit, 1.0);
            if (fx == fy) {
                EXPECT_NEAR(length.measures[slot::Length], old.measures[slot::Length] * fx, 1e-12);
            }
        }
        ClearUndo();
        document().objects.clear();
        // The hook is cleared so nothing carries into the next case.
        SetUnitDialogHook(nullptr);
    }
}

TEST_F(GeometricTransformTest, ResizeKeepsFlatAreasTheirColour) {
    OpenImage(40, 20);
    // Left half (10, 20, 30), right half 250 in every byte; the document stays 40 x 20 from
    // OpenImage while its pixels are replaced.
    QImage image = UniformImage(40, 20, 10, 20, 30);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            std::fill_n(image.scanLine(y) + 3 * x, 3, uint8_t(250));
    document().image = image;
    // Halving, doubling, and an odd size that enlarges one axis while shrinking the other.
    for (const QSize size : {QSize(20, 10), QSize(80, 40), QSize(41, 19)}) {
        ASSERT_TRUE(ResizeImage(size.width(), size.height()));
        const QImage& r = document().image;
        ASSERT_EQ(r.size(), size);
        // Well inside each half the colour stays.
        for (int y = 0; y < size.height(); ++y) {
            // The columns checked are an eighth and seven eighths across, far from the edge
            // between the halves: for a width of 41, columns 5 and 35.
            const uint8_t* left = r.constScanLine(y) + 3 * (size.width() / 8);
            const uint8_t* right = r.constScanLine(y) + 3 * (size.width() * 7 / 8);
            EXPECT_EQ(left[0], 10);
            EXPECT_EQ(left[1], 20);
            EXPECT_EQ(left[2], 30);
            EXPECT_EQ(right[0], 250);
        }
        // Image and size are reset so every size is scaled from the original 40 x 20 and not from
        // the last result.
        document().image = image;
        document().width = 40;
        document().height = 20;
    }
}

TEST(ResizeDialog, LockedAspectRatioInIntegerArithmetic) {
    struct Case {
        int currentWidth, currentHeight, typed, width, height;
    };
    // Integer division truncates: 33 * 100 / 200 gives 16, not 16.5, and 1 * 480 / 640 gives 0,
    // while 16000 stays 16000 for a 1 x 1 image.
    const Case cases[] = {
        {200, 100, 50, 50, 25}, // typed a width
        {200, 100, 33, 33, 16},
        {640, 480, 1, 1, 0},
        {1, 1, 16000, 16000, 16000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LockedHeightForWidth(c.currentWidth, c.currentHeight, c.typed), c.height);
        // Called with the sides swapped, the width function must give the same numbers as the
        // height function.
        EXPECT_EQ(LockedWidthForHeight(c.currentHeight, c.currentWidth, c.typed), c.height);
    }
    // The other way round: a height of 25 on 200 x 100 gives a width of 50.
    EXPECT_EQ(LockedWidthForHeight(200, 100, 25), 50);
}

} // namespace

// The pixels of a resize are those of Qt's smooth scaling of the image (an
// area average when shrinking, linear interpolation when enlarging), for
// every size, with every number of threads; a random image shows every
// rounding of every channel.
TEST(ScaledImage, EqualsQtSmoothScalingForEverySize) {
    struct Case {
        int w, h, newW, newH;
    };
    // The sizes cover 1 x 1, enlarging, shrinking, one axis kept while the other changes, one axis
    // growing while the other shrinks, and no change at all (33 x 19).
    const Case cases[] = {
        {1, 1, 1, 1},         {1, 1, 5, 3},          {2, 3, 4, 6},           {2, 3, 5, 7},
        {17, 5, 34, 10},      {17, 5, 40, 5},        {17, 5, 17, 23},        {3, 2, 1, 1},
        {5, 7, 3, 9},         {9, 4, 20, 2},         {33, 19, 33, 19},       {31, 27, 100, 71},
        {64, 48, 128, 96},    {640, 401, 1280, 802}, {601, 333, 1999, 1001}, {700, 500, 350, 250},
        {1000, 30, 3001, 31}, {2100, 9, 6301, 20},   {3, 3, 760, 700},       {3, 2, 769, 5},
        {97, 2, 224, 2},      {167, 28, 476, 30},    {79, 119, 127, 206},    {129, 257, 131, 700},
    };
    for (const Case& c : cases) {
        // The seed is derived from the size, so each case has its own random pixels and every run
        // has the same ones.
        const QImage image = RandomImage(c.w, c.h, static_cast<uint32_t>(c.w * 31 + c.h));
        // Qt's own smooth scaling, converted to BGR888, gives the expected pixels.
        const QImage expected =
            image.scaled(c.newW, c.newH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_BGR888);
        // One, two and three threads must all give the same bytes as Qt.
        for (const int threads : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.newW << "x"
                                            << c.newH << ", " << threads << " threads");
            SetFilterThreadCount(threads);
            const QImage scaled = ScaledImage(image, c.newW, c.newH);
            ASSERT_EQ(scaled.format(), QImage::Format_BGR888);
            ASSERT_EQ(scaled.size(), QSize(c.newW, c.newH));
            EXPECT_TRUE(SamePixels(scaled, expected));
        }
    }
    // Set back to 0 so later tests do not run with the three threads of the last case.
    SetFilterThreadCount(0);
}
