// Analyze Objects on layers whose answer is known: the scan's start and
// border rules, nesting, size limits, Circle fitting, the order of the
// objects, undo, and the dialog's checks.
#include "binary/analysis_settings.h"
#include "binary/analyze_objects.h"
#include "binary/binary_display.h"
#include "binary/test_analyze_objects_support.h"
#include "core/document_fixture.h"
#include "document/undo_command.h"
#include "measure/center_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <random>
#include <variant>
#include <vector>

using namespace analysis_test;

namespace {

// Helpers move cv::Mat layers into and out of the document's binary layer, one byte per pixel, row
// by row.
class AnalyzeObjectsTest : public DocumentTest {
protected:
    // An image of the layer's size with the layer installed.
    static void InstallLayer(const cv::Mat& layer) {
        // The image is opened at the layer's size first; a layer of any other size makes
        // AnalyzeObjects do nothing.
        OpenImage(layer.cols, layer.rows);
        document().binaryLayer.pixels = Bytes(layer);
    }

    // Assumes the document's pixel vector holds exactly width * height bytes.
    static cv::Mat CurrentLayer() {
        const Document& d = document();
        cv::Mat layer(d.height, d.width, CV_8U);
        std::copy(d.binaryLayer.pixels.begin(), d.binaryLayer.pixels.end(), layer.data);
        return layer.clone();
    }

    // The objects in the order the run made them (the list is newest first).
    static std::vector<const MeasureObject*> InCreationOrder() {
        std::vector<const MeasureObject*> objects;
        for (const MeasureObject& object : document().objects)
            objects.insert(objects.begin(), &object);
        return objects;
    }
};

bool SameLayer(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && cv::countNonZero(a != b) == 0;
}

// One row of the edge-case table. The vertices are pixel centres, and layerAfter is given only
// when the run changes the layer, which happens when holes are filled without nesting.
struct EdgeCase {
    const char* name;
    cv::Mat layer;
    void (*adjust)(AnalysisSettings&);                // null: default settings
    std::vector<std::vector<QPointF>> objects;        // Area vertices, in creation order
    std::optional<cv::Mat> layerAfter = std::nullopt; // empty: the layer comes back unchanged
};

cv::Mat Blank(int width, int height) {
    // cv::Mat takes rows first, so the height comes before the width.
    return cv::Mat(height, width, CV_8U, cv::Scalar(0));
}

// cv::Rect is x, y, width, height. Passing a Mat by value copies only its header, so the pixels
// that are set are shared with the caller's Mat.
cv::Mat WithRect(cv::Mat layer, cv::Rect rect, uint8_t value = 255) {
    layer(rect).setTo(value);
    return layer;
}

// A 7 x 7 square at (2, 2) with a 3 x 3 hole at (4, 4): a ring two pixels wide, 49 - 9 = 40 pixels
// set.
cv::Mat Ring() {
    return WithRect(WithRect(Blank(12, 12), cv::Rect(2, 2, 7, 7)), cv::Rect(4, 4, 3, 3), 0);
}

const std::vector<QPointF> RingOutside = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
// The hole's boundary runs along the ring's pixels next to it, starting right
// of the hole's first row.
const std::vector<QPointF> RingHole = {{7, 4}, {6, 3}, {4, 3}, {3, 4},
                                       {3, 6}, {4, 7}, {6, 7}, {7, 6}};
// The 10 x 10 square at (5, 4) covers x 5 to 14 and y 4 to 13, so a trace through pixel centres
// has corners at those values.
const std::vector<QPointF> Square10 = {{5, 4}, {14, 4}, {14, 13}, {5, 13}};

TEST_F(AnalyzeObjectsTest, EdgeCasesOfTheScanNestingAndLimits) {
    // '#' is set and '.' is clear, rows top to bottom. The region touches row 0 in columns 2 to 4.
    // The table shows that scans start only from row 1 and column 1 on, so this region is found at
    // (1, 1), and its outline still passes through (2, 0). A region lying wholly in row 0 or
    // starting in column 0 gives nothing.
    const cv::Mat rowZeroRegion = LayerFromArt({"..###...", ".####...", ".####...", "........"});
    // Each case runs Area on a fresh document. With excludeBorderObjects, regions touching row 0
    // or the last column are dropped, while one a pixel inside the edge is kept. Without nesting,
    // a ring's hole and any island in it are filled instead of being made into objects.
    const EdgeCase cases[] = {
        {"10 x 10 square", WithRect(Blank(20, 20), cv::Rect(5, 4, 10, 10)), nullptr, {Square10}},
        {"single pixel", WithRect(Blank(5, 5), cv::Rect(2, 2, 1, 1)), nullptr, {{{2, 2}}}},
        {"single pixel under a minimum area",
         WithRect(Blank(5, 5), cv::Rect(2, 2, 1, 1)),
         [](AnalysisSettings& s) {
             // A lone pixel's polygon has a single vertex and so no area, which is why even 0.001
             // drops it.
             s.minimumAreaOn = true;
             s.minimumArea = 0.001;
         },
         {}},
        {"horizontal pair",
         WithRect(Blank(6, 5), cv::Rect(2, 2, 2, 1)),
         nullptr,
         {{{2, 2}, {3, 2}}}},
        {"rectangle from column 0", WithRect(Blank(10, 10), cv::Rect(0, 2, 4, 5)), nullptr, {}},
        {"region lying in row 0 only", WithRect(Blank(10, 10), cv::Rect(2, 0, 5, 1)), nullptr, {}},
        {"region reaching row 0",
         rowZeroRegion,
         nullptr,
         {{{1, 1}, {2, 0}, {4, 0}, {4, 2}, {1, 2}}}},
        {"region reaching row 0, border excluded",
         rowZeroRegion,
         [](AnalysisSettings& s) { s.excludeBorderObjects = true; },
         {}},
        {"region reaching the last column, border excluded",
         WithRect(Blank(10, 10), cv::Rect(5, 3, 5, 3)),
         [](AnalysisSettings& s) { s.excludeBorderObjects = true; },
         {}},
        {"region one pixel inside the edge, border excluded",
         WithRect(Blank(10, 10), cv::Rect(1, 1, 8, 8)),
         [](AnalysisSettings& s) { s.excludeBorderObjects = true; },
         {{{1, 1}, {8, 1}, {8, 8}, {1, 8}}}},
        {"ring with nesting", Ring(), nullptr, {RingOutside, RingHole}},
        {"ring without nesting",
         Ring(),
         [](AnalysisSettings& s) { s.objectsContainObjects = false; },
         {RingOutside},
         WithRect(Blank(12, 12), cv::Rect(2, 2, 7, 7))},
        {"island in a ring without nesting",
         WithRect(
             WithRect(WithRect(Blank(14, 14), cv::Rect(2, 2, 10, 10)), cv::Rect(4, 4, 6, 6), 0),
             cv::Rect(6, 6, 2, 2)),
         [](AnalysisSettings& s) { s.objectsContainObjects = false; },
         {{{2, 2}, {11, 2}, {11, 11}, {2, 11}}},
         WithRect(Blank(14, 14), cv::Rect(2, 2, 10, 10))},
        {"area exactly the minimum",
         WithRect(Blank(20, 20), cv::Rect(3, 3, 11, 11)),
         [](AnalysisSettings& s) {
             // An 11 x 11 square traced through pixel centres is a polygon 10 on a side, area 100.
             // It passes a minimum or maximum of exactly 100, so both limits are inclusive, but it
             // fails a minimum of 100.001.
             s.minimumAreaOn = true;
             s.minimumArea = 100;
         },
         {{{3, 3}, {13, 3}, {13, 13}, {3, 13}}}},
        {"area exactly the maximum",
         WithRect(Blank(20, 20), cv::Rect(3, 3, 11, 11)),
         [](AnalysisSettings& s) {
             s.maximumAreaOn = true;
             s.maximumArea = 100;
         },
         {{{3, 3}, {13, 3}, {13, 13}, {3, 13}}}},
        {"area just under the minimum",
         WithRect(Blank(20, 20), cv::Rect(3, 3, 11, 11)),
         [](AnalysisSettings& s) {
             s.minimumAreaOn = true;
             s.minimumArea = 100.001;
         },
         {}},
        {"length within both limits",
         WithRect(Blank(20, 20), cv::Rect(5, 4, 10, 10)),
         [](AnalysisSettings& s) {
             // Square10's Length is sqrt(162), about 12.7279. That lies inside 12.72 to 12.73 and
             // above a maximum of 12.72.
             s.minimumLengthOn = s.maximumLengthOn = true;
             s.minimumLength = 12.72;
             s.maximumLength = 12.73;
         },
         {Square10}},
        {"length above the maximum",
         WithRect(Blank(20, 20), cv::Rect(5, 4, 10, 10)),
         [](AnalysisSettings& s) {
             s.maximumLengthOn = true;
             s.maximumLength = 12.72;
         },
         {}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProcessDocument();
        InstallLayer(c.layer);
        AnalysisSettings settings;
        if (c.adjust)
            c.adjust(settings);

        // The return value is the number of objects made.
        EXPECT_EQ(AnalyzeObjects(tool::Area, settings), static_cast<int>(c.objects.size()));
        const auto made = InCreationOrder();
        ASSERT_EQ(made.size(), c.objects.size());
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i]->toolType, tool::Area);
            EXPECT_EQ(made[i]->label, QStringLiteral("Area"));
            EXPECT_EQ(made[i]->pointsToFinish, -1);
            EXPECT_EQ(made[i]->points, c.objects[i]) << "object " << i;
        }
        // Cases with no layerAfter must leave the layer exactly as it was installed.
        EXPECT_TRUE(SameLayer(CurrentLayer(), c.layerAfter.value_or(c.layer)));
    }
}

// A 10 x 10 block of pixels traced through its pixel centres is a 9 x 9 polygon: area 81,
// perimeter 36, and Length sqrt(162), its diagonal.
TEST_F(AnalyzeObjectsTest, SquareIsMeasuredAsAnArea) {
    InstallLayer(WithRect(Blank(20, 20), cv::Rect(5, 4, 10, 10)));
    ASSERT_EQ(AnalyzeObjects(tool::Area, AnalysisSettings()), 1);
    const MeasureObject& square = document().objects.front();
    EXPECT_DOUBLE_EQ(square.measures[slot::Area], 81.0);
    EXPECT_DOUBLE_EQ(square.measures[slot::Length], std::sqrt(162.0));
    EXPECT_DOUBLE_EQ(square.measures[slot::Perimeter], 36.0);
}

TEST_F(AnalyzeObjectsTest, CalibratedDiscBecomesACircle) {
    cv::Mat layer = Blank(100, 90);
    cv::circle(layer, cv::Point(47, 41), 20, cv::Scalar(255), cv::FILLED);
    InstallLayer(layer);
    // At 10 pixels per unit, a drawn radius of 20 pixels gives a Radius measure near 2.
    document().calibration.pixelsPerUnit = 10;

    ASSERT_EQ(AnalyzeObjects(tool::Circle, AnalysisSettings()), 1);
    const MeasureObject& circle = document().objects.front();
    EXPECT_EQ(circle.toolType, tool::Circle);
    EXPECT_EQ(circle.label, QStringLiteral("Circle"));
    ASSERT_EQ(circle.points.size(), 2u);
    // points[0] lies on the circle and points[1] is its centre.
    const QPointF onCircle = circle.points[0], center = circle.points[1];
    EXPECT_NEAR(center.x(), 47, 0.5);
    EXPECT_NEAR(center.y(), 41, 0.5);
    EXPECT_EQ(onCircle.x(), center.x()); // straight above the center
    EXPECT_NEAR(center.y() - onCircle.y(), 20, 1.0);
    EXPECT_NEAR(circle.measures[slot::Radius], 2.0, 0.1);
    // The fitted radius is the mean distance to the outline's pixels, a
    // little under the drawn 20 pixels; the measures follow from it.
    const double radius = circle.measures[slot::Radius];
    // The Radius measure is the pixel distance between the two points divided by pixelsPerUnit,
    // and Area is pi r squared in the same units.
    EXPECT_DOUBLE_EQ(radius, std::hypot(onCircle.x() - center.x(), onCircle.y() - center.y()) / 10);
    EXPECT_NEAR(circle.measures[slot::Area], std::numbers::pi * radius * radius, 1e-9);
}

TEST_F(AnalyzeObjectsTest, DiscsOfEverySizeGiveTheirCentersAndRadii) {
    struct Disc {
        cv::Point center;
        int radius;
    };
    // In scan order of their top pixels.
    const Disc discs[] = {{{20, 10}, 5},  {{110, 30}, 21}, {{70, 12}, 2},
                          {{30, 40}, 13}, {{60, 45}, 8},   {{15, 62}, 3}};
    cv::Mat layer = Blank(140, 70);
    for (const Disc& d : discs)
        cv::circle(layer, d.center, d.radius, cv::Scalar(255), cv::FILLED);
    InstallLayer(layer);
    // At 2.5 pixels per unit, each Radius measure is the pixel radius divided by 2.5.
    document().calibration.pixelsPerUnit = 2.5;
    ASSERT_EQ(AnalyzeObjects(tool::Circle, AnalysisSettings()), 6);
    const auto made = InCreationOrder();
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(discs[i].radius);
        const QPointF onCircle = made[i]->points[0], center = made[i]->points[1];
        EXPECT_NEAR(center.x(), discs[i].center.x, 0.5);
        EXPECT_NEAR(center.y(), discs[i].center.y, 0.5);
        // The outline's pixels lie up to one pixel inside the drawn radius.
        const double radius = center.y() - onCircle.y();
        EXPECT_LE(radius, discs[i].radius + 0.5);
        // The fitted radius must lie between the drawn radius - 1 and the drawn radius + 0.5.
        EXPECT_GE(radius, discs[i].radius - 1.0);
        EXPECT_DOUBLE_EQ(made[i]->measures[slot::Radius], radius / 2.5);
    }
}

TEST_F(AnalyzeObjectsTest, CircleFitFailureMakesNoObject) {
    // A lone pixel and a straight line cannot be fitted; the disc can.
    cv::Mat layer = Blank(60, 40);
    // The lone pixel at (3, 3) comes first in scan order, ahead of the line along row 3 from x =
    // 10 to 29 and the disc of radius 8 at (30, 22).
    layer.at<uint8_t>(3, 3) = 255;
    layer(cv::Rect(10, 3, 20, 1)).setTo(255);
    cv::circle(layer, cv::Point(30, 22), 8, cv::Scalar(255), cv::FILLED);
    InstallLayer(layer);
    EXPECT_EQ(AnalyzeObjects(tool::Circle, AnalysisSettings()), 1);
    ASSERT_EQ(document().objects.size(), 1u);
    EXPECT_NEAR(document().objects.front().points[1].x(), 30, 0.5);
    EXPECT_NEAR(document().objects.front().points[1].y(), 22, 0.5);
    // The lone pixel was the run's first attempt: it asked for the undo
    // entry, made nothing, and no later object records one.
    for (const UndoEntry& entry : UndoEntries())
        EXPECT_NE(entry.kind, UndoKind::ObjectAdded);
}

// Regions with up to 200 vertices are fitted to their own vertices: the
// circle is exactly FitCenter's on the polygon an Area run gives. Larger
// outlines are fitted to 200 points spread evenly along them, so a ragged
// outline of a thousand vertices (a billion triples otherwise) takes moments
// and still finds its disc.
TEST_F(AnalyzeObjectsTest, CircleFitUsesEveryVertexUpToTheCapAndEvenPointsBeyond) {
    // overCap says whether the traced Area polygon is expected to have more than 200 vertices.
    struct CapCase {
        const char* name;
        int radius;
        double bumps; // amplitude of the outline's wobble, pixels
        bool overCap;
    };
    const CapCase cases[] = {
        {"small disc", 9, 0, false},
        {"mid-size disc", 45, 0, false},
        {"large disc", 160, 0, true},
        {"ragged disc of a thousand vertices", 200, 6, true},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Point center(c.radius + 40, c.radius + 30);
        cv::Mat layer = Blank(2 * c.radius + 80, 2 * c.radius + 70);
        std::vector<cv::Point> outline;
        // A star-shaped outline (one radius per direction) never crosses itself.
        const int corners = 4 * c.radius;
        for (int k = 0; k < corners; ++k) {
            const double t = 2 * std::numbers::pi * k / corners;
            // The wobble is the mean of three sines times bumps, so the radius stays within bumps
            // pixels of c.radius.
            const double r =
                c.radius +
                c.bumps * (std::sin(23 * t) + std::sin(71 * t + 1) + std::sin(157 * t + 2)) / 3;
            outline.emplace_back(int(std::lround(center.x + r * std::cos(t))),
                                 int(std::lround(center.y + r * std::sin(t))));
        }
        cv::fillPoly(layer, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
        InstallLayer(layer);
        document().calibration.pixelsPerUnit = 2;

        // The layer is first analysed as Area to obtain the outline's vertices, then cleared of
        // objects and analysed again as Circle.
        ASSERT_EQ(AnalyzeObjects(tool::Area, AnalysisSettings()), 1);
        MeasureObject vertices = document().objects.front();
        ASSERT_EQ(vertices.points.size() > 200, c.overCap) << vertices.points.size();
        DeleteAll();
        ASSERT_EQ(AnalyzeObjects(tool::Circle, AnalysisSettings()), 1);
        const MeasureObject& circle = document().objects.front();
        const QPointF onCircle = circle.points[0], fitted = circle.points[1];
        const double radius = fitted.y() - onCircle.y();
        EXPECT_DOUBLE_EQ(circle.measures[slot::Radius], radius / 2);
        // Below the cap, the circle must match FitCenter on the Area polygon exactly: the same
        // centre, and a pixel radius equal to its Radius measure times pixelsPerUnit 2.
        if (!c.overCap) {
            ASSERT_TRUE(FitCenter(vertices, 2));
            EXPECT_EQ(fitted, QPointF(vertices.auxX, vertices.auxY));
            EXPECT_DOUBLE_EQ(radius, vertices.measures[slot::Radius] * 2);
        }
        // Tolerances grow with the wobble. The ragged disc's centre may be off by 2 pixels, and
        // its radius may be up to 4 pixels from 199.5.
        EXPECT_NEAR(fitted.x(), center.x, 0.5 + c.bumps / 4);
        EXPECT_NEAR(fitted.y(), center.y, 0.5 + c.bumps / 4);
        // The fitted radius is expected about half a pixel under the drawn one.
        EXPECT_NEAR(radius, c.radius - 0.5, 1.0 + c.bumps / 2);
        DeleteAll();
    }
}

TEST_F(AnalyzeObjectsTest, ObjectsAreMadeInScanOrderAndListedNewestFirst) {
    cv::Mat layer = Blank(40, 30);
    // Each start is the top-left pixel of a 3 x 2 block. They are listed in scan order, by row and
    // then by column, and each object's first vertex must be its block's start.
    const std::vector<QPointF> starts = {{20, 2}, {3, 5}, {30, 5}, {8, 12}, {1, 20}, {25, 20}};
    for (const QPointF& s : starts)
        layer(cv::Rect(static_cast<int>(s.x()), static_cast<int>(s.y()), 3, 2)).setTo(255);
    InstallLayer(layer);
    ASSERT_EQ(AnalyzeObjects(tool::Area, AnalysisSettings()), 6);
    const auto made = InCreationOrder();
    ASSERT_EQ(made.size(), starts.size());
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i]->points.front(), starts[i]) << i;
}

// A Path with two points is being drawn when the run begins. It must still be under construction
// afterwards with the same GUID, and the new Area object goes to the front of the list.
TEST_F(AnalyzeObjectsTest, AnObjectBeingDrawnSurvivesTheRun) {
    InstallLayer(WithRect(Blank(20, 20), cv::Rect(5, 4, 10, 10)));
    document().currentTool = tool::Path;
    MeasureObject path = CreateObject(PointsToFinish(tool::Path));
    path.points = {{1, 1}, {3, 2}};
    const QUuid guid = path.guid;
    document().objectUnderConstruction = std::move(path);
    ASSERT_EQ(AnalyzeObjects(tool::Area, AnalysisSettings()), 1);
    ASSERT_TRUE(document().objectUnderConstruction.has_value());
    EXPECT_EQ(document().objectUnderConstruction->guid, guid);
    EXPECT_EQ(document().objectUnderConstruction->points.size(), 2u);
    EXPECT_EQ(document().objects.front().toolType, tool::Area);
}

// Three squares make three objects, yet only one undo entry is recorded, holding only the first
// object made.
TEST_F(AnalyzeObjectsTest, OnlyTheFirstObjectOfARunRecordsAnUndoEntry) {
    cv::Mat layer = Blank(30, 20);
    layer(cv::Rect(2, 2, 4, 4)).setTo(255);
    layer(cv::Rect(10, 2, 4, 4)).setTo(255);
    layer(cv::Rect(20, 8, 4, 4)).setTo(255);
    InstallLayer(layer);
    ASSERT_EQ(AnalyzeObjects(tool::Area, AnalysisSettings()), 3);
    ASSERT_EQ(UndoDepth(), 1);
    const UndoEntry& entry = UndoEntries().front();
    EXPECT_EQ(entry.kind, UndoKind::ObjectAdded);
    ASSERT_EQ(entry.objects.size(), 1u);
    EXPECT_EQ(entry.objects.front().guid, InCreationOrder().front()->guid);
}

// With no layer, and then with 19 * 20 bytes for a 20 x 20 image, nothing is made. The command
// returns false without calling the dialog, recording undo, or marking the document modified.
TEST_F(AnalyzeObjectsTest, NoLayerOrALayerOfAnotherSizeDoesNothing) {
    OpenImage(20, 20);
    EXPECT_EQ(AnalyzeObjects(tool::Area, AnalysisSettings()), 0);
    document().binaryLayer.pixels.assign(19 * 20, 255);
    EXPECT_EQ(AnalyzeObjects(tool::Area, AnalysisSettings()), 0);
    EXPECT_TRUE(document().objects.empty());
    bool asked = false;
    ResetProcessDocument();
    OpenImage(20, 20);
    EXPECT_FALSE(AnalyzeObjectsCommand([&](const AnalysisSettings&) {
        asked = true;
        return std::optional<AnalysisSettings>();
    }));
    EXPECT_FALSE(asked);
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);
}

// Here UndoEntries lists the newest entry first. The layer change recorded before the run sits at
// the back, and Undo removes the object before it restores the layer.
TEST_F(AnalyzeObjectsTest, CommandRecordsTheLayerFirstAndUndoRestoresIt) {
    InstallLayer(Ring());
    AnalysisSettings chosen;
    chosen.objectsContainObjects = false;
    chosen.minimumAreaOn = true;
    chosen.minimumArea = 2;
    // The dialog callback must be offered the stored settings, and the settings it returns become
    // the stored ones.
    const AnalysisSettings offered = TheSettings().analysis;
    ASSERT_TRUE(AnalyzeObjectsCommand([&](const AnalysisSettings& current) {
        EXPECT_EQ(current.objectType, offered.objectType);
        EXPECT_EQ(current.objectsContainObjects, offered.objectsContainObjects);
        return std::optional<AnalysisSettings>(chosen);
    }));
    EXPECT_FALSE(TheSettings().analysis.objectsContainObjects);
    EXPECT_TRUE(TheSettings().analysis.minimumAreaOn);
    EXPECT_TRUE(document().modified);
    ASSERT_EQ(document().objects.size(), 1u);
    EXPECT_TRUE(SameLayer(CurrentLayer(), WithRect(Blank(12, 12), cv::Rect(2, 2, 7, 7))));
    // The composite shows the filled hole in the overlay colour.
    ASSERT_FALSE(document().compositeImage.isNull());
    // Pixel (5, 5) lies inside the ring's hole, at x and y 4 to 6, which was filled because
    // nesting is off.
    EXPECT_EQ(document().compositeImage.pixel(5, 5), LayerColour);
    ASSERT_EQ(UndoDepth(), 2);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::ObjectAdded);
    EXPECT_EQ(UndoEntries().back().kind, UndoKind::BinaryLayerChange);

    Undo(); // the object
    EXPECT_TRUE(document().objects.empty());
    Undo(); // the filled hole
    EXPECT_TRUE(SameLayer(CurrentLayer(), Ring()));
}

// An empty optional from the dialog means cancel. The command still returns true, records the
// layer change and marks the document modified, but it makes no objects and leaves the settings
// and the layer unchanged.
TEST_F(AnalyzeObjectsTest, CancelledCommandStillRecordsAndMarksModified) {
    InstallLayer(Ring());
    const AnalysisSettings before = TheSettings().analysis;
    ASSERT_TRUE(AnalyzeObjectsCommand(
        [](const AnalysisSettings&) { return std::optional<AnalysisSettings>(); }));
    EXPECT_TRUE(document().objects.empty());
    EXPECT_TRUE(document().modified);
    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::BinaryLayerChange);
    EXPECT_EQ(TheSettings().analysis.objectType, before.objectType);
    EXPECT_TRUE(SameLayer(CurrentLayer(), Ring()));
}

// While a script runs, the command records no undo entry. The ring still gives two objects, its
// outside and its hole, as it does with nesting.
TEST_F(AnalyzeObjectsTest, CommandWhileAScriptRunsRecordsNothing) {
    InstallLayer(Ring());
    TheSettings().scriptRunning = true;
    ASSERT_TRUE(AnalyzeObjectsCommand(
        [](const AnalysisSettings& s) { return std::optional<AnalysisSettings>(s); }));
    EXPECT_EQ(document().objects.size(), 2u);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(AnalyzeObjectsTest, AnyBytesAndTinyLayersAreSafe) {
    // Layers from a damaged file may hold any byte: only 255 starts a
    // boundary, anything non-zero counts as set, a traced pixel and a stray
    // 32 end as 255 like every mark, and a clear pixel stays clear unless a
    // fill covers it. Layers too small to scan make nothing.
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {2, 5}, {3, 3}, {5, 2}, {64, 48}};
    // The fixed seed makes every run use the same layers.
    std::mt19937 random(5);
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        for (const bool nesting : {true, false}) {
            ResetProcessDocument();
            cv::Mat layer(size.height, size.width, CV_8U);
            for (int y = 0; y < layer.rows; ++y)
                for (int x = 0; x < layer.cols; ++x)
                    layer.at<uint8_t>(y, x) =
                        static_cast<uint8_t>(random() % 4 == 0 ? 255 : random());
            InstallLayer(layer);
            AnalysisSettings settings;
            settings.objectsContainObjects = nesting;
            const int made = AnalyzeObjects(tool::Area, settings);
            if (size.width < 3 || size.height < 3) {
                EXPECT_EQ(made, 0);
            }
            cv::Mat expected = layer.clone();
            // Every BoundaryMark byte in the input is expected to end as 255.
            expected.setTo(255, layer == BoundaryMark);
            const cv::Mat after = CurrentLayer();
            EXPECT_EQ(cv::countNonZero(after == BoundaryMark), 0);
            const cv::Mat changed = after != expected;
            // Any pixel that differs from the expectation must be 255 afterwards.
            EXPECT_EQ(cv::countNonZero(changed & (after != 255)), 0);
            if (nesting) {
                // With nesting, no clear pixel changes. Without it, hole fills may set clear
                // pixels.
                EXPECT_EQ(cv::countNonZero(changed & (layer == 0)), 0);
            }
        }
    }
}

struct ChoicesCase {
    const char* name;
    void (*fill)(AnalysisChoices&);
    // An empty field means the choices are accepted; otherwise text is the alert expected for that
    // field.
    std::optional<AnalysisField> field; // empty: accepted
    const char* text;
};

TEST(AnalysisChoices, DialogChecksRunInOrderAndStopAtTheFirstFailure) {
    // The cases show that area is checked before length, that a maximum must be strictly above its
    // minimum, that rows left unticked are never read, and that zero is accepted.
    const ChoicesCase cases[] = {
        {"equal area limits",
         [](AnalysisChoices& c) {
             c.minimumAreaOn = c.maximumAreaOn = true;
             c.minimumArea = c.maximumArea = QStringLiteral("100");
         },
         AnalysisField::MaximumArea, AnalysisMaximumAboveMinimumText},
        {"minimum area not a number",
         [](AnalysisChoices& c) {
             c.minimumAreaOn = true;
             c.minimumArea = QStringLiteral("ten");
         },
         AnalysisField::MinimumArea, AnalysisEnterNumberText},
        {"negative maximum area",
         [](AnalysisChoices& c) {
             c.maximumAreaOn = true;
             c.maximumArea = QStringLiteral("-1");
         },
         AnalysisField::MaximumArea, AnalysisValueNotNegativeText},
        {"area checked before length",
         [](AnalysisChoices& c) {
             c.maximumAreaOn = c.minimumLengthOn = true;
             c.maximumArea = QStringLiteral("x");
             c.minimumLength = QStringLiteral("y");
         },
         AnalysisField::MaximumArea, AnalysisEnterNumberText},
        {"area order checked before the length values",
         [](AnalysisChoices& c) {
             c.minimumAreaOn = c.maximumAreaOn = c.minimumLengthOn = true;
             c.minimumArea = QStringLiteral("5");
             c.maximumArea = QStringLiteral("4");
             c.minimumLength = QStringLiteral("y");
         },
         AnalysisField::MaximumArea, AnalysisMaximumAboveMinimumText},
        {"maximum length below minimum",
         [](AnalysisChoices& c) {
             c.minimumLengthOn = c.maximumLengthOn = true;
             c.minimumLength = QStringLiteral("3");
             c.maximumLength = QStringLiteral("2.5");
         },
         AnalysisField::MaximumLength, AnalysisMaximumAboveMinimumText},
        {"rows not ticked are not read",
         [](AnalysisChoices& c) {
             c.minimumArea = c.maximumArea = QStringLiteral("junk");
             c.minimumLength = c.maximumLength = QStringLiteral("-4");
         },
         std::nullopt, nullptr},
        {"zero is allowed, one limit alone needs no order",
         [](AnalysisChoices& c) {
             c.minimumAreaOn = true;
             c.minimumArea = QStringLiteral("0");
             c.maximumLength = QStringLiteral("0");
         },
         std::nullopt, nullptr},
    };
    for (const ChoicesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the choices made from default settings.
        AnalysisChoices choices = AnalysisChoicesFromSettings(AnalysisSettings());
        c.fill(choices);
        const auto result = ReadAnalysisChoices(choices, AnalysisSettings());
        if (c.field) {
            ASSERT_TRUE(std::holds_alternative<AnalysisAlert>(result));
            EXPECT_EQ(std::get<AnalysisAlert>(result).field, *c.field);
            EXPECT_EQ(std::get<AnalysisAlert>(result).text, QString::fromLatin1(c.text));
        } else {
            EXPECT_TRUE(std::holds_alternative<AnalysisSettings>(result));
        }
    }
}

TEST(AnalysisChoices, AcceptedChoicesBecomeTheSettings) {
    AnalysisSettings current;
    current.maximumLength = 42;
    // Numbers become text for the dialog: 42 becomes "42", and the default minimum area becomes
    // "1".
    AnalysisChoices choices = AnalysisChoicesFromSettings(current);
    EXPECT_EQ(choices.maximumLength, QStringLiteral("42"));
    EXPECT_EQ(choices.minimumArea, QStringLiteral("1"));
    choices.minimumAreaOn = true;
    choices.minimumArea = QStringLiteral("2.5");
    // An unticked row keeps the current value whatever text it holds.
    choices.maximumLength = QStringLiteral("7"); // not ticked: stays 42
    choices.excludeBorderObjects = true;
    choices.objectsContainObjects = false;
    choices.objectsAreCircular = true;
    const auto result = ReadAnalysisChoices(choices, current);
    ASSERT_TRUE(std::holds_alternative<AnalysisSettings>(result));
    const AnalysisSettings& s = std::get<AnalysisSettings>(result);
    EXPECT_TRUE(s.minimumAreaOn);
    EXPECT_EQ(s.minimumArea, 2.5);
    EXPECT_FALSE(s.maximumLengthOn);
    EXPECT_EQ(s.maximumLength, 42);
    EXPECT_TRUE(s.excludeBorderObjects);
    EXPECT_FALSE(s.objectsContainObjects);
    // Ticking objectsAreCircular selects Circle as the object type; unticking it gives Area.
    EXPECT_EQ(s.objectType, tool::Circle);
    choices.objectsAreCircular = false;
    EXPECT_EQ(std::get<AnalysisSettings>(ReadAnalysisChoices(choices, current)).objectType,
              tool::Area);
}

} // namespace
