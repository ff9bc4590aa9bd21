// The corner-keeping trace against the whole trace simplified afterwards:
// every boundary of random layers, traced in scan order on two copies of the
// layer, gives the same vertices and leaves the same marks; an abandoned
// trace's vertices bound every pixel it marked.
#include "binary/boundary_simplify.h"
#include "binary/boundary_tracer.h"
#include "binary/test_analyze_objects_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace analysis_test;

namespace {

struct TracerLayer {
    const char* name;
    cv::Mat layer;
};

// The layers mix smoothed random blobs, a fine grain that reaches every edge, hand-drawn lone
// pixels and pairs, and the thresholded micrograph.
std::vector<TracerLayer> TracerLayers() {
    return {
        {"blobs", SmoothRandomLayer(131, 97, 51, 1.2)},
        {"fine grain reaching every edge", SmoothRandomLayer(77, 59, 52, 0.6)},
        {"large blobs", SmoothRandomLayer(150, 120, 53, 2.8)},
        {"lone pixels and pairs",
         LayerFromArt({"#.#..##", "...#...", "#......", "..##..#", "......#"})},
        {"micrograph", MicrographLayer()},
    };
}

// Both tracers start from the same pixels in the same scan order, each on its own copy of the
// layer. Their vertices must match at every start, and both copies must end up with identical
// marks.
TEST(TraceBoundaryCorners, EqualsTheSimplifiedTraceOnEveryBoundary) {
    for (const TracerLayer& c : TracerLayers()) {
        SCOPED_TRACE(c.name);
        // The corners copy starts equal to the whole copy; each tracer then marks only its own
        // copy.
        std::vector<uint8_t> whole = Bytes(c.layer), corners = whole;
        const int width = c.layer.cols, height = c.layer.rows;
        const LayerPixels wholeLayer{whole, width, height};
        const LayerPixels cornersLayer{corners, width, height};
        const std::size_t limit = MaxBoundaryPoints(width, height);
        std::vector<QPoint> boundary, expected, actual;
        int traces = 0;
        // Every set pixel with a clear left neighbour (or at column 0) starts
        // a trace, marks and all, as the analysis would.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Marks left by earlier traces stop a pixel from starting a trace, and also stop
                // the pixel to its right. So each boundary is traced once, as the analysis would.
                if (wholeLayer.row(y)[x] != 255 || (x > 0 && wholeLayer.row(y)[x - 1] != 0))
                    continue;
                ++traces;
                ASSERT_TRUE(TraceBoundary(wholeLayer, QPoint(x, y), boundary, limit));
                SimplifyBoundary(boundary, expected);
                ASSERT_TRUE(TraceBoundaryCorners(cornersLayer, QPoint(x, y), actual, limit));
                ASSERT_EQ(actual, expected) << "start " << x << "," << y;
            }
        // More than two traces are required, so the comparison is not settled by a layer with
        // almost nothing in it.
        EXPECT_GT(traces, 2);
        // The whole copy and the corners copy must hold identical marks, so the two tracers marked
        // the same pixels.
        EXPECT_EQ(corners, whole);
    }
}

// Limits of 2, 7 and 40 points force many boundaries to be abandoned part way.
TEST(TraceBoundaryCorners, AnAbandonedTraceIsBoundedByItsVertices) {
    const cv::Mat layer = SmoothRandomLayer(120, 90, 54, 2.0);
    const int width = layer.cols, height = layer.rows;
    for (const std::size_t limit : {std::size_t(2), std::size_t(7), std::size_t(40)}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        std::vector<uint8_t> bytes = Bytes(layer), untouched = bytes;
        const LayerPixels pixels{bytes, width, height};
        std::vector<QPoint> boundary, vertices;
        int abandoned = 0;
        // Here x starts at 1, so column 0 never starts a trace and the left-neighbour test needs
        // no bounds check.
        for (int y = 0; y < height; ++y)
            for (int x = 1; x < width; ++x) {
                if (pixels.row(y)[x] != 255 || pixels.row(y)[x - 1] != 0)
                    continue;
                // The whole trace on a copy says whether this one runs out.
                std::vector<uint8_t> copy = bytes;
                const bool complete =
                    TraceBoundary(LayerPixels{copy, width, height}, QPoint(x, y), boundary, limit);
                // This snapshot is taken before the corner-keeping trace, so any byte that differs
                // afterwards was marked by that trace alone.
                const std::vector<uint8_t> before = bytes;
                // The corner-keeping trace must give up exactly when the full trace would run past
                // the same limit.
                EXPECT_EQ(TraceBoundaryCorners(pixels, QPoint(x, y), vertices, limit), complete);
                if (complete)
                    continue;
                ++abandoned;
                ASSERT_FALSE(vertices.empty());
                // The box spans the smallest and largest x and y of the vertices returned so far.
                int left = vertices[0].x(), right = left, top = vertices[0].y(), bottom = top;
                for (const QPoint& v : vertices) {
                    left = std::min(left, v.x());
                    right = std::max(right, v.x());
                    top = std::min(top, v.y());
                    bottom = std::max(bottom, v.y());
                }
                for (int my = 0; my < height; ++my)
                    for (int mx = 0; mx < width; ++mx) {
                        const std::size_t i = static_cast<std::size_t>(my) * width + mx;
                        // Every byte this trace changed must lie inside the box spanned by its
                        // vertices.
                        if (bytes[i] != before[i]) {
                            ASSERT_TRUE(mx >= left && mx <= right && my >= top && my <= bottom)
                                << "mark at " << mx << "," << my << " outside the vertices' box";
                        }
                    }
            }
        // Each limit must abandon at least one trace and leave marks behind, so the bounding
        // checks are actually exercised.
        EXPECT_GT(abandoned, 0);
        EXPECT_NE(bytes, untouched);
    }
}

} // namespace
