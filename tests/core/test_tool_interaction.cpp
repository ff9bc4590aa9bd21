// The tools' pure geometry: the Shift constraint's slope boundaries, the
// freehand spacing, the points that finish each tool, the perpendicular
// foot on its base segment, rectangle corner drags and a dragged point's
// neighbours.
#include "measure/tool_interaction.h"

#include "model/tool_type.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Table-driven and sweep tests check the interaction geometry the tools share, each function
// called with plain Qt points and compared with worked values. SnapToAxis is probed on both sides
// of the slope limits 0.414 and 2.414 and around an anchor away from the origin. FreehandPointDue
// is tried at distances on either side of 16, and PointsToFinish and IsDrawingTool over the whole
// tool list. FootOnSegment is tried at and past the segment ends, DragRectangleCorner on each
// corner, and NeighboursOf on open and closed point lists. No test relies on state left by
// another.
TEST(SnapToAxis, SlopeBoundariesChooseHorizontalDiagonalOrVertical) {
    const QPoint anchor(0, 0);
    // Worked diagonal: (1000, 415) gives (1000 + 415) / 2 = 707.5, truncated to 707 on both axes;
    // (1000, 2413) gives 3413 / 2 = 1706.
    const struct {
        QPoint point;
        QPoint snapped;
    } cases[] = {
        // |slope| up to 0.414: horizontal through the anchor.
        {{1000, 414}, {1000, 0}},
        {{1000, -414}, {1000, 0}},
        {{-10, 3}, {-10, 0}},
        // Just above 0.414: the diagonal, at the foot of the perpendicular
        // ((dx + dy) / 2 along it, whole pixels).
        {{1000, 415}, {707, 707}},
        {{1000, -415}, {707, -707}},
        {{-1000, 415}, {-707, 707}},
        {{-1000, -415}, {-707, -707}},
        // Just below 2.414: still the diagonal.
        {{1000, 2413}, {1706, 1706}},
        // From 2.414 on: vertical.
        {{1000, 2414}, {0, 2414}},
        {{-3, 100}, {0, 100}},
        // Straight above the anchor nothing changes.
        {{0, 57}, {0, 57}},
        {{0, -3}, {0, -3}},
    };
    for (const auto& c : cases) {
        // The streamed point names a failing row, since the table rows have no names.
        EXPECT_EQ(SnapToAxis(anchor, c.point), c.snapped) << c.point.x() << ", " << c.point.y();
    }
}

TEST(SnapToAxis, DiagonalPointsLieExactlyOnTheDiagonalAroundAnyAnchor) {
    // Odd sums (dx + dy) truncate the foot; both coordinates must move by
    // the same whole number of pixels.
    const QPoint anchor(137, 58);
    // The ±40 sweep reaches odd and even sums dx + dy in all four quadrants.
    for (int dx = -40; dx <= 40; ++dx) {
        for (int dy = -40; dy <= 40; ++dy) {
            // Skipped before the slope's division by zero.
            if (dx == 0)
                continue;
            const double steepness = std::abs(double(dy) / dx);
            // Only the open band strictly between the two limits is diagonal; the limits
            // themselves are rows in the table above.
            if (!(steepness > 0.414 && steepness < 2.414))
                continue;
            const QPoint d = SnapToAxis(anchor, anchor + QPoint(dx, dy)) - anchor;
            EXPECT_EQ(std::abs(d.x()), std::abs(d.y())) << dx << ", " << dy;
            // The snapped offset must keep the pointer's sign of dx·dy, so it points into the same
            // quadrant pair.
            EXPECT_EQ(d.x() * d.y() > 0, dx * dy > 0) << dx << ", " << dy;
        }
    }
}

TEST(FreehandPointDue, MoreThanFifteenWholeClientPixels) {
    // 15.9 and 15.5 are not due and exactly 16 is; (11, 11) at 15.56 is not due and (12, 11) at
    // 16.28 is.
    const struct {
        QPointF last;
        QPointF pointer;
        bool due;
    } cases[] = {
        {{0, 0}, {15.9, 0}, false}, {{0, 0}, {16, 0}, true},
        {{0, 0}, {15, 0}, false},   {{0, 0}, {11, 11}, false}, // 15.56
        {{0, 0}, {12, 11}, true},                              // 16.28
        {{40, 40}, {24, 40}, true}, {{40, 40}, {40, 24.5}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreehandPointDue(c.last, c.pointer), c.due)
            << c.pointer.x() << ", " << c.pointer.y();
}

TEST(PointsToFinish, EveryDrawingTool) {
    // Zero marks a tool that draws nothing; Path, Area and Center have negative counts.
    const struct {
        ToolType tool;
        int points;
    } cases[] = {
        {tool::Unit, 2},          {tool::Length, 2},
        {tool::Middle, 2},        {tool::Angle, 3},
        {tool::Perpendicular, 3}, {tool::Path, -2},
        {tool::Area, -3},         {tool::Center, -3},
        {tool::Circle, 2},        {tool::Rectangle, 2},
        {tool::Marker1, 1},       {tool::Marker2, 1},
        {tool::Barcode, 2},       {tool::Ellipse, 3},
        {tool::Arc, 3},           {tool::StraightenLine, 2},
        {tool::CropRectangle, 2}, {tool::Selection, 0},
        {view_tool::ZoomIn, 0},   {view_tool::MagicContour, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PointsToFinish(c.tool), c.points) << c.tool;
        // IsDrawingTool must hold exactly when the count is nonzero, whatever its sign.
        EXPECT_EQ(IsDrawingTool(c.tool), c.points != 0) << c.tool;
    }
}

TEST(FootOnSegment, OnTheSegmentEndsIncludedOtherwiseNone) {
    // With a horizontal base from x 10 to 110, the foot keeps the point's x and takes y 10.
    const QPointF a(10, 10), b(110, 10);
    EXPECT_EQ(FootOnSegment(a, b, QPointF(40, 70)), QPointF(40, 10));
    EXPECT_EQ(FootOnSegment(a, b, QPointF(10, -30)), QPointF(10, 10));
    EXPECT_EQ(FootOnSegment(a, b, QPointF(110, 5)), QPointF(110, 10));
    // x 9.5 and 111 lie just past the ends, so there is no foot even though the point is off the
    // line.
    EXPECT_FALSE(FootOnSegment(a, b, QPointF(9.5, 40)));
    EXPECT_FALSE(FootOnSegment(a, b, QPointF(111, 40)));
    // A slanted base: the foot is the perpendicular's.
    const std::optional<QPointF> foot = FootOnSegment(QPointF(0, 0), QPointF(100, 100), {0, 100});
    // Projecting (0, 100) onto (0, 0)-(100, 100) gives t = 10000 / 20000 = 0.5, so the foot is
    // (50, 50).
    ASSERT_TRUE(foot);
    EXPECT_DOUBLE_EQ(foot->x(), 50);
    EXPECT_DOUBLE_EQ(foot->y(), 50);
    // No base line: no foot.
    EXPECT_FALSE(FootOnSegment(a, a, QPointF(40, 70)));
}

TEST(DragRectangleCorner, EveryCornerKeepsTheRectangleAxisParallel) {
    // Edges 0-1 and 2-3 share y, and edges 1-2 and 3-0 share x, which the checks below require
    // after every drag.
    const std::vector<QPointF> start = {{10, 20}, {90, 20}, {90, 70}, {10, 70}};
    const QPointF to(33.5, 81);
    for (int corner = 0; corner < 4; ++corner) {
        std::vector<QPointF> corners = start;
        DragRectangleCorner(corners, corner, to);
        EXPECT_EQ(corners[corner], to) << corner;
        EXPECT_EQ(corners[0].y(), corners[1].y()) << corner;
        EXPECT_EQ(corners[1].x(), corners[2].x()) << corner;
        EXPECT_EQ(corners[2].y(), corners[3].y()) << corner;
        EXPECT_EQ(corners[3].x(), corners[0].x()) << corner;
        // The opposite corner stays.
        EXPECT_EQ(corners[(corner + 2) % 4], start[(corner + 2) % 4]) << corner;
    }
    // With only two points, the drag leaves point 1 where it was.
    std::vector<QPointF> two = {{0, 0}, {5, 5}};
    DragRectangleCorner(two, 1, to);
    EXPECT_EQ(two[1], QPointF(5, 5));
}

TEST(NeighboursOf, AreasWrapAroundOtherPathsEnd) {
    MeasureObject path;
    path.toolType = tool::Path;
    path.points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    // The area is the same four points as the path, with only the tool type changed.
    MeasureObject area = path;
    area.toolType = tool::Area;
    const struct {
        const MeasureObject* object;
        int point;
        std::optional<int> previous;
        std::optional<int> next;
    } cases[] = {
        {&path, 0, std::nullopt, 1},
        {&path, 2, 1, 3},
        {&path, 3, 2, std::nullopt},
        {&area, 0, 3, 1},
        {&area, 3, 2, 0},
        {&path, 4, std::nullopt, std::nullopt},
    };
    // Index 4 is past the last point and has no neighbours; the area's ends 0 and 3 link to each
    // other, while the path's do not.
    for (const auto& c : cases) {
        const PointNeighbours neighbours = NeighboursOf(*c.object, c.point);
        EXPECT_EQ(neighbours.previous, c.previous) << c.object->toolType << " " << c.point;
        EXPECT_EQ(neighbours.next, c.next) << c.object->toolType << " " << c.point;
    }
}

} // namespace
