// Analyze Objects on random and real layers against OpenCV's contours: every
// region's outer boundary, the regions nested in others, the holes, the
// filled layer, and the order of the objects.
#include "binary/analyze_objects.h"
#include "binary/boundary_simplify.h"
#include "binary/test_analyze_objects_support.h"
#include "core/document_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace analysis_test;

namespace {

struct OracleLayer {
    const char* name;
    cv::Mat layer;
};

std::vector<OracleLayer> OracleLayers() {
    // The outer one-pixel frame is cleared: the scan never starts there, and
    // regions reaching column 0 have their own table of cases.
    return {
        {"blobs 157 x 101", WithClearFrame(SmoothRandomLayer(157, 101, 11, 1.3))},
        {"fine grain 211 x 90", WithClearFrame(SmoothRandomLayer(211, 90, 12, 0.8))},
        {"large blobs 120 x 180", WithClearFrame(SmoothRandomLayer(120, 180, 13, 3.0))},
        {"micrograph", WithClearFrame(MicrographLayer())},
    };
}

using PixelKey = std::pair<int, int>; // (y, x): raster order

PixelKey KeyOf(QPointF p) {
    return {static_cast<int>(p.y()), static_cast<int>(p.x())};
}

std::vector<QPointF> ExpectedVertices(const std::vector<cv::Point>& contour) {
    std::vector<QPoint> vertices;
    SimplifyBoundary(ExpectedTrace(contour), vertices);
    return std::vector<QPointF>(vertices.begin(), vertices.end());
}

// Depth of a contour in OpenCV's tree: even for outer boundaries, odd for
// holes.
int Depth(const std::vector<cv::Vec4i>& hierarchy, int index) {
    int depth = 0;
    for (int parent = hierarchy[index][3]; parent >= 0; parent = hierarchy[parent][3])
        ++depth;
    return depth;
}

class AnalyzeObjectsOracleTest : public DocumentTest {
protected:
    // Runs the analysis and returns the objects by their first vertex, after
    // checking that they were made in raster order of those vertices.
    std::map<PixelKey, const MeasureObject*> Analyze(const cv::Mat& layer,
                                                     const AnalysisSettings& settings) {
        ResetProcessDocument();
        OpenImage(layer.cols, layer.rows);
        document().binaryLayer.pixels = Bytes(layer);
        const int made = AnalyzeObjects(tool::Area, settings);
        EXPECT_EQ(made, static_cast<int>(document().objects.size()));
        std::map<PixelKey, const MeasureObject*> byStart;
        std::optional<PixelKey> later;
        for (const MeasureObject& object : document().objects) { // newest first
            const PixelKey key = KeyOf(object.points.front());
            if (later) {
                EXPECT_LT(key, *later) << "objects out of scan order";
            }
            later = key;
            EXPECT_TRUE(byStart.emplace(key, &object).second) << "two objects start at one pixel";
        }
        return byStart;
    }

    static cv::Mat LayerNow() {
        const Document& d = document();
        cv::Mat now(d.height, d.width, CV_8U);
        std::copy(d.binaryLayer.pixels.begin(), d.binaryLayer.pixels.end(), now.data);
        return now;
    }
};

TEST_F(AnalyzeObjectsOracleTest, WithoutNestingEveryTopRegionIsOneFilledObject) {
    AnalysisSettings settings;
    settings.objectsContainObjects = false;
    for (const OracleLayer& l : OracleLayers()) {
        SCOPED_TRACE(l.name);
        std::vector<cv::Vec4i> hierarchy;
        const auto contours = Contours(l.layer, cv::RETR_TREE, &hierarchy);
        const auto objects = Analyze(l.layer, settings);

        cv::Mat filledClean(l.layer.size(), CV_8U, cv::Scalar(0));
        cv::Mat filledAny(l.layer.size(), CV_8U, cv::Scalar(0));
        size_t topRegions = 0, clean = 0;
        bool allClean = true;
        for (size_t i = 0; i < contours.size(); ++i) {
            if (hierarchy[i][3] >= 0)
                continue;
            ++topRegions;
            // The first object of every region is its outer boundary, cut
            // short where the trace comes back to its start early.
            const auto found =
                objects.find(KeyOf(QPointF(contours[i].front().x, contours[i].front().y)));
            ASSERT_NE(found, objects.end()) << "no object at " << contours[i].front();
            EXPECT_EQ(found->second->points, ExpectedVertices(contours[i]));
            cv::drawContours(filledAny, contours, static_cast<int>(i), cv::Scalar(255), cv::FILLED);
            // A boundary cut short fills only part of its region, and the
            // rest may start objects of its own: nothing more is predicted.
            if (!StartPassedOnce(contours[i])) {
                allClean = false;
                continue;
            }
            ++clean;
            cv::drawContours(filledClean, contours, static_cast<int>(i), cv::Scalar(255),
                             cv::FILLED);
            // What lies in its holes was filled over and never traced.
            for (size_t k = 0; k < contours.size(); ++k) {
                int ancestor = hierarchy[k][3];
                while (ancestor >= 0 && hierarchy[ancestor][3] >= 0)
                    ancestor = hierarchy[ancestor][3];
                if (ancestor == static_cast<int>(i) &&
                    Depth(hierarchy, static_cast<int>(k)) % 2 == 0) {
                    EXPECT_EQ(
                        objects.count(KeyOf(QPointF(contours[k].front().x, contours[k].front().y))),
                        0u);
                }
            }
        }
        EXPECT_GT(clean, topRegions * 9 / 10);
        if (allClean) {
            EXPECT_EQ(objects.size(), topRegions);
        }

        // Accepted regions stay filled, holes and islands included; outside
        // every region nothing changed.
        const cv::Mat after = LayerNow();
        EXPECT_EQ(cv::countNonZero(filledClean & (after != 255)), 0);
        EXPECT_EQ(cv::countNonZero(~filledAny & (after != l.layer)), 0);
    }
}

TEST_F(AnalyzeObjectsOracleTest, WithNestingRegionsAndHolesAreObjectsAndTheLayerComesBack) {
    const AnalysisSettings settings; // objects can contain objects
    for (const OracleLayer& l : OracleLayers()) {
        SCOPED_TRACE(l.name);
        std::vector<cv::Vec4i> hierarchy;
        const auto contours = Contours(l.layer, cv::RETR_TREE, &hierarchy);
        const auto objects = Analyze(l.layer, settings);

        // Pixels of hole boundaries, and the clear pixels inside holes (the
        // background not connected to the image's edge).
        cv::Mat holeBoundary(l.layer.size(), CV_8U, cv::Scalar(0));
        cv::Mat regions;
        cv::connectedComponents(l.layer, regions, 8, CV_32S);
        std::map<int, bool> regionCutShort;
        size_t outerRegions = 0, clean = 0;
        std::map<PixelKey, bool> outerStarts;
        for (size_t i = 0; i < contours.size(); ++i) {
            if (Depth(hierarchy, static_cast<int>(i)) % 2 == 1) {
                for (const cv::Point& p : contours[i])
                    holeBoundary.at<uint8_t>(p) = 255;
                continue;
            }
            ++outerRegions;
            const PixelKey start = KeyOf(QPointF(contours[i].front().x, contours[i].front().y));
            outerStarts[start] = true;
            const auto found = objects.find(start);
            ASSERT_NE(found, objects.end()) << "no object at " << contours[i].front();
            EXPECT_EQ(found->second->points, ExpectedVertices(contours[i]));
            const bool cutShort = !StartPassedOnce(contours[i]);
            regionCutShort[regions.at<int>(contours[i].front())] = cutShort;
            clean += !cutShort;
        }
        EXPECT_GT(clean, outerRegions * 9 / 10);

        cv::Mat background;
        cv::copyMakeBorder(l.layer == 0, background, 1, 1, 1, 1, cv::BORDER_CONSTANT,
                           cv::Scalar(255));
        cv::Mat labels;
        cv::connectedComponents(background, labels, 4, CV_32S);
        const int outside = labels.at<int>(0, 0);
        size_t holeObjects = 0;
        for (const auto& [start, object] : objects) {
            const QPointF first = object->points.front();
            const int x = static_cast<int>(first.x()), y = static_cast<int>(first.y());
            // Leftovers of a boundary cut short are not predicted.
            if (outerStarts.count(start) || regionCutShort[regions.at<int>(y, x)])
                continue;
            ++holeObjects;
            // Started right of a hole, and runs along that hole's boundary.
            EXPECT_NE(labels.at<int>(y + 1, x), outside) << "at " << x << "," << y;
            for (const QPointF& v : object->points)
                EXPECT_EQ(
                    holeBoundary.at<uint8_t>(static_cast<int>(v.y()), static_cast<int>(v.x())), 255)
                    << "vertex " << v.x() << "," << v.y();
        }
        EXPECT_GT(holeObjects, 0u);
        EXPECT_EQ(cv::countNonZero(LayerNow() != l.layer), 0);
    }
}

} // namespace
