// Analyze Objects against a plain transcription of its rules: a pixel-by-
// pixel scan that finalises every accepted region at once through
// CreateObject and FinaliseObject and restores the marks in one pass at the
// end. The analysis itself scans many bytes at a time, restores marks behind
// the scan, measures regions in batches (on several threads) and draws its
// own identifiers; none of that may show in the objects, the layer, the undo
// entries or the notifications.
#include "binary/analyze_objects.h"
#include "binary/boundary_fill.h"
#include "binary/boundary_simplify.h"
#include "binary/boundary_tracer.h"
#include "binary/test_analyze_objects_support.h"
#include "core/document_fixture.h"
#include "measure/polygon_measures.h"
#include "model/settings.h"
#include "support/random_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

using namespace analysis_test;

namespace {

bool OnImageEdge(const std::vector<QPoint>& vertices, int width, int height) {
    for (const QPoint& v : vertices)
        if (v.x() == 0 || v.y() == 0 || v.x() == width - 1 || v.y() == height - 1)
            return true;
    return false;
}

bool WithinLimits(const std::vector<QPointF>& polygon, const AnalysisSettings& s,
                  double pixelsPerUnit) {
    const PolygonResult measures = PolygonMeasures(polygon, pixelsPerUnit);
    return !(s.minimumAreaOn && measures.area < s.minimumArea) &&
           !(s.maximumAreaOn && measures.area > s.maximumArea) &&
           !(s.minimumLengthOn && measures.length < s.minimumLength) &&
           !(s.maximumLengthOn && measures.length > s.maximumLength);
}

// Area analysis, one pixel and one object at a time.
int ReferenceAnalysis(const AnalysisSettings& settings) {
    Document& document = TheDocument();
    const int width = document.width, height = document.height;
    LayerPixels layer{std::span<uint8_t>(document.binaryLayer.pixels), width, height};
    std::vector<QPoint> boundary, vertices;
    PolygonFillScratch fill;
    bool attempted = false;
    int made = 0;
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            if (layer.row(y)[x] != 255 || layer.row(y)[x - 1] != 0)
                continue;
            if (!TraceBoundary(layer, QPoint(x, y), boundary, MaxBoundaryPoints(width, height)))
                continue;
            SimplifyBoundary(boundary, vertices);
            if (settings.excludeBorderObjects && OnImageEdge(vertices, width, height))
                continue;
            const std::vector<QPointF> polygon(vertices.begin(), vertices.end());
            if (!WithinLimits(polygon, settings, document.calibration.pixelsPerUnit))
                continue;
            MeasureObject object = CreateObject(-1);
            object.toolType = tool::Area;
            object.points = polygon;
            document.objectUnderConstruction = std::move(object);
            if (FinaliseObject(!attempted))
                ++made;
            attempted = true;
            if (!settings.objectsContainObjects && vertices.size() > 2)
                MarkPolygonInterior(layer, vertices, BoundaryMark, fill);
        }
    }
    for (uint8_t& byte : document.binaryLayer.pixels)
        if (byte == BoundaryMark)
            byte = 255;
    if (made > 0)
        NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
    return made;
}

// A tall hole whose right wall is one pixel thin at the top: the outer trace
// marks that wall, so the hole's trace starts far below the hole's top row
// and marks rows the scan has long passed.
cv::Mat LateHoleLayer() {
    cv::Mat layer(40, 30, CV_8U, cv::Scalar(0));
    layer(cv::Rect(3, 3, 12, 30)).setTo(255);
    layer(cv::Rect(5, 5, 9, 25)).setTo(0);     // the hole, wall at x = 14 one pixel thin
    layer(cv::Rect(14, 20, 6, 13)).setTo(255); // thicker wall further down
    layer(cv::Rect(11, 20, 3, 10)).setTo(255); // closing the hole's lower right part
    layer(cv::Rect(7, 10, 3, 3)).setTo(255);   // an island in the hole
    return layer;
}

struct Outcome {
    int made = 0;
    std::vector<MeasureObject> objects; // list order, newest first
    std::vector<uint8_t> layer;
    std::vector<UndoKind> undoKinds;
    std::vector<std::size_t> undoObjectCounts;
    std::vector<std::size_t> rowsChanged; // list positions of the rows notified, in order
    std::vector<bool> statisticsRefreshes;
    int viewInvalidations = 0;
    int totalAreaChanges = 0;
    std::vector<ToolType> tools;
};

bool SameBits(const MeasureValues& a, const MeasureValues& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

void ExpectSameObject(const MeasureObject& a, const MeasureObject& b) {
    EXPECT_EQ(a.toolType, b.toolType);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.infoText, b.infoText);
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_TRUE(SameBits(a.measures, b.measures));
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.pointsToFinish, b.pointsToFinish);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(std::memcmp(&a.auxX, &b.auxX, sizeof a.auxX), 0);
    EXPECT_EQ(std::memcmp(&a.auxY, &b.auxY, sizeof a.auxY), 0);
    EXPECT_EQ(a.centerFound, b.centerFound);
    EXPECT_EQ(a.infoBoxVisible, b.infoBoxVisible);
    EXPECT_EQ(a.infoBoxText, b.infoBoxText);
    EXPECT_EQ(a.infoBoxText.isNull(), b.infoBoxText.isNull());
    EXPECT_EQ(a.infoAnchorX, b.infoAnchorX);
    EXPECT_EQ(a.infoAnchorY, b.infoAnchorY);
    EXPECT_EQ(a.infoTextSize, b.infoTextSize);
    EXPECT_EQ(a.infoBoxRect, b.infoBoxRect);
    EXPECT_EQ(a.selected, b.selected);
    EXPECT_EQ(a.deleted, b.deleted);
    EXPECT_EQ(a.keepInfoText, b.keepInfoText);
}

// Two runs made the same objects, layer, undo entries and notifications.
void ExpectSameOutcome(const Outcome& actual, const Outcome& expected) {
    EXPECT_EQ(actual.made, expected.made);
    ASSERT_EQ(actual.objects.size(), expected.objects.size());
    for (std::size_t i = 0; i < actual.objects.size(); ++i) {
        SCOPED_TRACE("object " + std::to_string(i));
        ExpectSameObject(actual.objects[i], expected.objects[i]);
    }
    EXPECT_EQ(actual.layer, expected.layer);
    EXPECT_EQ(actual.undoKinds, expected.undoKinds);
    EXPECT_EQ(actual.undoObjectCounts, expected.undoObjectCounts);
    EXPECT_EQ(actual.rowsChanged, expected.rowsChanged);
    EXPECT_EQ(actual.statisticsRefreshes, expected.statisticsRefreshes);
    EXPECT_EQ(actual.viewInvalidations, expected.viewInvalidations);
    EXPECT_EQ(actual.totalAreaChanges, expected.totalAreaChanges);
    EXPECT_EQ(actual.tools, expected.tools);
}

class AnalyzeObjectsReferenceTest : public DocumentTest {
protected:
    // Runs `analysis` on a fresh calibrated document showing `image` with
    // `layer`, and collects everything it changed.
    template <typename Run>
    Outcome Collect(const cv::Mat& layer, const QImage& image, Run analysis) {
        ResetProcessDocument();
        ClearUndo();
        OpenImage(layer.cols, layer.rows);
        Document& d = document();
        d.displayImage = image;
        d.calibration.pixelsPerUnit = 2.5;
        d.calibration.unitAbbreviation = QStringLiteral(" mm");
        d.origin = QPointF(3, layer.rows - 7);
        d.drawingColor = MakeColorRef(10, 200, 30);
        d.binaryLayer.pixels = Bytes(layer);
        observer.clear();

        Outcome outcome;
        outcome.made = analysis();
        outcome.objects.assign(d.objects.begin(), d.objects.end());
        outcome.layer = d.binaryLayer.pixels;
        for (const UndoEntry& entry : UndoEntries()) {
            outcome.undoKinds.push_back(entry.kind);
            outcome.undoObjectCounts.push_back(entry.objects.size());
        }
        for (const QUuid& guid : observer.rowsChanged) {
            std::size_t position = 0;
            while (position < outcome.objects.size() && outcome.objects[position].guid != guid)
                ++position;
            outcome.rowsChanged.push_back(position);
        }
        outcome.statisticsRefreshes = observer.statisticsRefreshes;
        outcome.viewInvalidations = observer.viewInvalidations;
        outcome.totalAreaChanges = observer.totalAreaChanges;
        outcome.tools = observer.tools;
        return outcome;
    }
};

struct SettingsCase {
    const char* name;
    void (*adjust)(AnalysisSettings&);
};

TEST_F(AnalyzeObjectsReferenceTest, ObjectsLayerUndoAndNotificationsMatchThePlainScan) {
    struct LayerCase {
        const char* name;
        cv::Mat layer;
    };
    const LayerCase layers[] = {
        {"blobs 157 x 101", SmoothRandomLayer(157, 101, 21, 1.3)},
        {"fine grain 203 x 77", SmoothRandomLayer(203, 77, 22, 0.7)},
        {"large blobs 131 x 170", SmoothRandomLayer(131, 170, 23, 3.0)},
        {"hole traced from below its top", LateHoleLayer()},
        {"micrograph", MicrographLayer()},
    };
    const SettingsCase settingsCases[] = {
        {"default", nullptr},
        {"without nesting", [](AnalysisSettings& s) { s.objectsContainObjects = false; }},
        {"border excluded, area limits",
         [](AnalysisSettings& s) {
             s.excludeBorderObjects = true;
             s.minimumAreaOn = s.maximumAreaOn = true;
             s.minimumArea = 0.5;
             s.maximumArea = 60;
         }},
        {"length limits",
         [](AnalysisSettings& s) {
             s.minimumLengthOn = s.maximumLengthOn = true;
             s.minimumLength = 1;
             s.maximumLength = 12;
         }},
    };
    uint32_t seed = 1;
    for (const LayerCase& layerCase : layers) {
        const QImage image =
            test_support::RandomBgrImage(layerCase.layer.cols, layerCase.layer.rows, ++seed);
        for (const SettingsCase& settingsCase : settingsCases) {
            SCOPED_TRACE(std::string(layerCase.name) + ", " + settingsCase.name);
            AnalysisSettings settings;
            if (settingsCase.adjust)
                settingsCase.adjust(settings);
            const Outcome expected =
                Collect(layerCase.layer, image, [&] { return ReferenceAnalysis(settings); });
            const Outcome actual = Collect(layerCase.layer, image,
                                           [&] { return AnalyzeObjects(tool::Area, settings); });

            ASSERT_GT(expected.made, 0);
            ExpectSameOutcome(actual, expected);
        }
    }
}

// The measures are computed on other threads in batches of a few hundred
// regions; layers with thousands of them spread every batch over every
// thread and end with a partial one. Area runs must equal the plain scan;
// Circle runs (fitted off the scanning thread too) the one-thread run. The
// Circle layer is finer: a circle fit costs far more than an area.
TEST_F(AnalyzeObjectsReferenceTest, TheNumberOfMeasuringThreadsChangesNothing) {
    struct RunCase {
        const char* name;
        ToolType type;
        cv::Mat layer;
        void (*adjust)(AnalysisSettings&);
    };
    const auto withoutNesting = [](AnalysisSettings& s) { s.objectsContainObjects = false; };
    const RunCase cases[] = {
        {"areas", tool::Area, SmoothRandomLayer(420, 300, 41, 0.7), nullptr},
        {"areas without nesting", tool::Area, SmoothRandomLayer(420, 300, 41, 0.7), withoutNesting},
        {"circles", tool::Circle, SmoothRandomLayer(240, 160, 43, 0.5), nullptr},
    };
    const InfoBoxContent savedIncludes = TheSettings().infoBoxIncludes;
    // The label is part of the text the threads compose.
    TheSettings().infoBoxIncludes = InfoBoxContent::LabelAndMeasurements;
    for (const RunCase& run : cases) {
        AnalysisSettings settings;
        if (run.adjust)
            run.adjust(settings);
        const QImage image = test_support::RandomBgrImage(run.layer.cols, run.layer.rows, 42);
        const Outcome expected =
            run.type == tool::Area
                ? Collect(run.layer, image, [&] { return ReferenceAnalysis(settings); })
                : Collect(run.layer, image, [&] { return AnalyzeObjects(run.type, settings, 1); });
        ASSERT_GT(expected.made, 600) << run.name;
        for (const int threads : {1, 2, 4}) {
            SCOPED_TRACE(std::string(run.name) + ", " + std::to_string(threads) + " threads");
            const Outcome actual = Collect(
                run.layer, image, [&] { return AnalyzeObjects(run.type, settings, threads); });
            ExpectSameOutcome(actual, expected);
        }
    }
    TheSettings().infoBoxIncludes = savedIncludes;
}

TEST_F(AnalyzeObjectsReferenceTest, EveryObjectHasItsOwnRandomIdentifier) {
    const cv::Mat layer = SmoothRandomLayer(180, 120, 31, 1.0);
    std::set<QUuid> seen;
    for (int run = 0; run < 2; ++run) {
        ResetProcessDocument();
        OpenImage(layer.cols, layer.rows);
        document().binaryLayer.pixels = Bytes(layer);
        ASSERT_GT(AnalyzeObjects(tool::Area, AnalysisSettings()), 1);
        for (const MeasureObject& object : document().objects) {
            EXPECT_EQ(object.guid.version(), QUuid::Random);
            EXPECT_EQ(object.guid.variant(), QUuid::DCE);
            EXPECT_TRUE(seen.insert(object.guid).second) << "identifier given twice";
        }
    }
}

} // namespace
