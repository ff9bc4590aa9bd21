// The boundary tracer and the simplification: small shapes worked out by
// hand, and every outer contour of random and real layers against OpenCV's
// border following.
#include "binary/boundary_simplify.h"
#include "binary/boundary_tracer.h"
#include "binary/test_analyze_objects_support.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace analysis_test;

namespace {

// The view points at the byte copy, not at the Mat, so the tracer's marks land in the bytes while
// the Mat stays untouched as the reference.
LayerPixels ViewOf(std::vector<uint8_t>& bytes, const cv::Mat& layer) {
    return LayerPixels{std::span<uint8_t>(bytes), layer.cols, layer.rows};
}

// The trace lists the start first and last, so a closed boundary of n pixels gives n + 1 points.
struct TraceCase {
    const char* name;
    std::initializer_list<const char*> art;
    QPoint start;
    std::vector<QPoint> trace;    // P0 ... Pm
    std::vector<QPoint> vertices; // after simplification
};

TEST(BoundaryTracer, SmallShapesFollowTheTracingRule) {
    // A lone pixel gives {start, start}, the shortest closed trace, and simplifies to the one
    // point. A pair or a diagonal line is walked out and back, so its middle points repeat.
    const TraceCase cases[] = {
        {"single pixel stays put", {".....", "..#..", "....."}, {2, 1}, {{2, 1}, {2, 1}}, {{2, 1}}},
        {"horizontal pair goes east and back",
         {".....", ".##..", "....."},
         {1, 1},
         {{1, 1}, {2, 1}, {1, 1}},
         {{1, 1}, {2, 1}}},
        {"vertical pair goes south and back",
         {"...", ".#.", ".#.", "..."},
         {1, 1},
         {{1, 1}, {1, 2}, {1, 1}},
         {{1, 1}, {1, 2}}},
        {"diagonal line keeps its two ends",
         {"......", ".#....", "..#...", "...#..", "......"},
         {1, 1},
         {{1, 1}, {2, 2}, {3, 3}, {2, 2}, {1, 1}},
         {{1, 1}, {3, 3}}},
        {"3 x 3 square keeps its corners, clockwise",
         {".....", ".###.", ".###.", ".###.", "....."},
         {1, 1},
         {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}},
         {{1, 1}, {3, 1}, {3, 3}, {1, 3}}},
        {"trace reaches row 0 and column 0 of the image",
         {"##...", ".##..", "....."},
         {1, 1},
         {{1, 1}, {0, 0}, {1, 0}, {2, 1}, {1, 1}},
         {{1, 1}, {0, 0}, {1, 0}, {2, 1}}},
        {"start joining two lobes by a corner ends after the first",
         {"......", "..#...", ".#.#..", "......"},
         {2, 1},
         {{2, 1}, {3, 2}, {2, 1}},
         {{2, 1}, {3, 2}}},
    };
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat layer = LayerFromArt(c.art);
        std::vector<uint8_t> bytes = Bytes(layer);
        std::vector<QPoint> trace;
        // The limit of 1000 is far above any of these traces, so each one completes.
        ASSERT_TRUE(TraceBoundary(ViewOf(bytes, layer), c.start, trace, 1000));
        EXPECT_EQ(trace, c.trace);
        std::vector<QPoint> vertices;
        SimplifyBoundary(trace, vertices);
        EXPECT_EQ(vertices, c.vertices);
        // Every pixel stood on is marked, and nothing else changed.
        for (int y = 0; y < layer.rows; ++y)
            for (int x = 0; x < layer.cols; ++x) {
                // This linear search is fine at these sizes; a pixel visited twice still counts
                // once.
                const bool onTrace =
                    std::find(trace.begin(), trace.end(), QPoint(x, y)) != trace.end();
                EXPECT_EQ(bytes[y * layer.cols + x],
                          onTrace ? BoundaryMark : layer.at<uint8_t>(y, x))
                    << x << "," << y;
            }
    }
}

// The square at (5, 4) has 10 * 4 - 4 = 36 edge pixels. Only the four corners survive
// simplification, listed clockwise from the start.
TEST(BoundaryTracer, TenByTenSquareHasItsFourCornersAsVertices) {
    cv::Mat layer(20, 20, CV_8U, cv::Scalar(0));
    layer(cv::Rect(5, 4, 10, 10)).setTo(255);
    std::vector<uint8_t> bytes = Bytes(layer);
    std::vector<QPoint> trace, vertices;
    ASSERT_TRUE(TraceBoundary(ViewOf(bytes, layer), QPoint(5, 4), trace, 1000));
    EXPECT_EQ(trace.size(), 37u); // 36 edge pixels, the start twice
    SimplifyBoundary(trace, vertices);
    EXPECT_EQ(vertices, (std::vector<QPoint>{{5, 4}, {14, 4}, {14, 13}, {5, 13}}));
}

// An 8 x 8 square has 28 edge pixels, plus the repeated start makes 29 points. A limit of 28 stops
// the trace one point short.
TEST(BoundaryTracer, BoundaryLongerThanTheLimitIsAbandoned) {
    cv::Mat layer(12, 12, CV_8U, cv::Scalar(0));
    layer(cv::Rect(2, 2, 8, 8)).setTo(255);
    std::vector<uint8_t> bytes = Bytes(layer);
    std::vector<QPoint> trace;
    EXPECT_FALSE(TraceBoundary(ViewOf(bytes, layer), QPoint(2, 2), trace, 28)); // needs 29
    // The abandoned trace has already marked pixels, so the layer is copied again before the
    // second attempt.
    bytes = Bytes(layer);
    EXPECT_TRUE(TraceBoundary(ViewOf(bytes, layer), QPoint(2, 2), trace, 29));
}

// Every outer contour OpenCV follows, traced by us from the same first
// pixel on an untouched copy of the layer.
void ExpectOuterContoursMatch(const cv::Mat& layer) {
    // RETR_EXTERNAL gives only outer contours, and each contour's first point is where the tracer
    // starts.
    const auto outer = Contours(layer, cv::RETR_EXTERNAL);
    ASSERT_FALSE(outer.empty());
    const std::vector<uint8_t> original = Bytes(layer);
    std::vector<uint8_t> bytes;
    std::vector<QPoint> trace;
    int mismatches = 0;
    for (const auto& contour : outer) {
        // Each contour is traced on a fresh copy, so marks left by earlier traces cannot change
        // this one.
        bytes = original;
        const QPoint start(contour.front().x, contour.front().y);
        ASSERT_TRUE(TraceBoundary(ViewOf(bytes, layer), start, trace,
                                  MaxBoundaryPoints(layer.cols, layer.rows)));
        // Every mismatch is counted, but only the first three are reported, to keep the output
        // short.
        if (trace != ExpectedTrace(contour) && ++mismatches <= 3)
            ADD_FAILURE() << "contour from " << start.x() << "," << start.y() << " of "
                          << contour.size() << " pixels traced as " << trace.size() << " points";
    }
    EXPECT_EQ(mismatches, 0) << "of " << outer.size() << " contours";
}

// Different sizes, seeds and blur amounts give blobs of different scales, including ones that
// touch the layer's edges.
TEST(BoundaryTracer, OuterContoursMatchOpenCvOnRandomLayers) {
    struct Layer {
        int width, height;
        uint32_t seed;
        double blur;
    };
    const Layer layers[] = {
        {157, 101, 1, 1.2}, {64, 200, 2, 2.5}, {301, 77, 3, 0.8}, {33, 35, 4, 1.0}};
    for (const Layer& l : layers) {
        SCOPED_TRACE(l.seed);
        ExpectOuterContoursMatch(SmoothRandomLayer(l.width, l.height, l.seed, l.blur));
    }
}

TEST(BoundaryTracer, OuterContoursMatchOpenCvOnTheMicrograph) {
    ExpectOuterContoursMatch(MicrographLayer());
}

} // namespace
