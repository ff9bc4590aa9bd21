// Dilate, erode, open and close: the shapes the menu commands are known for,
// OpenCV's 3 x 3 morphology as the oracle on random and real layers, the
// frame rule, and the command's undo.
#include "test_binarize_support.h"

#include "binary/morphology.h"
#include "core/document_fixture.h"
#include "document/undo_command.h"

#include <opencv2/imgproc.hpp>

#include <functional>

namespace {

using namespace binary_test;

void Fill(Layer& layer, int left, int top, int width, int height, uint8_t value = 255) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            layer.at(x, y) = value;
}

// A list of the set pixels, so failures read as coordinates.
std::vector<std::pair<int, int>> SetPixels(const Layer& layer) {
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x)
            if (layer.at(x, y))
                set.emplace_back(x, y);
    return set;
}

struct ShapeCase {
    const char* name;
    MorphologyKind kind;
    std::function<void(Layer&)> draw;
    std::function<void(Layer&)> expected;
};

TEST(Morphology, KnownShapes) {
    const ShapeCase cases[] = {
        {"dilate single pixel", MorphologyKind::Dilate, [](Layer& l) { l.at(5, 5) = 255; },
         [](Layer& l) { Fill(l, 4, 4, 3, 3); }},
        {"erode single pixel", MorphologyKind::Erode, [](Layer& l) { l.at(5, 5) = 255; },
         [](Layer&) {}},
        {"erode 10 x 10 square", MorphologyKind::Erode, [](Layer& l) { Fill(l, 4, 3, 10, 10); },
         [](Layer& l) { Fill(l, 5, 4, 8, 8); }},
        {"dilate 10 x 10 square", MorphologyKind::Dilate, [](Layer& l) { Fill(l, 4, 3, 10, 10); },
         [](Layer& l) { Fill(l, 3, 2, 12, 12); }},
        {"open single pixel", MorphologyKind::Open, [](Layer& l) { l.at(9, 9) = 255; },
         [](Layer&) {}},
        {"open 5 x 5 square", MorphologyKind::Open, [](Layer& l) { Fill(l, 6, 6, 5, 5); },
         [](Layer& l) { Fill(l, 6, 6, 5, 5); }},
        {"close one-pixel hole", MorphologyKind::Close,
         [](Layer& l) {
             Fill(l, 4, 4, 9, 9);
             l.at(8, 8) = 0;
         },
         [](Layer& l) { Fill(l, 4, 4, 9, 9); }},
        // The frame is two pixels wide: row and column 1 are cleared first.
        {"dilate pixel in row 1", MorphologyKind::Dilate, [](Layer& l) { l.at(8, 1) = 255; },
         [](Layer&) {}},
        {"erode pixel in column 1", MorphologyKind::Erode, [](Layer& l) { l.at(1, 8) = 255; },
         [](Layer&) {}},
        {"open pixel in last row but one", MorphologyKind::Open,
         [](Layer& l) { l.at(8, 18) = 255; }, [](Layer&) {}},
        {"close pixel in last column but one", MorphologyKind::Close,
         [](Layer& l) { l.at(18, 8) = 255; }, [](Layer&) {}},
        // A region reaching into the frame: cut back to column and row 2, then
        // dilation can reach column and row 1 but never 0.
        {"dilate region touching column 0 and row 0", MorphologyKind::Dilate,
         [](Layer& l) { Fill(l, 0, 0, 6, 5); }, [](Layer& l) { Fill(l, 1, 1, 6, 5); }},
        {"erode region touching column 0 and row 0", MorphologyKind::Erode,
         [](Layer& l) { Fill(l, 0, 0, 6, 5); }, [](Layer& l) { Fill(l, 3, 3, 2, 1); }},
        {"close region touching column 0 and row 0", MorphologyKind::Close,
         [](Layer& l) { Fill(l, 0, 0, 6, 5); }, [](Layer& l) { Fill(l, 2, 2, 4, 3); }},
        {"dilate full layer", MorphologyKind::Dilate,
         [](Layer& l) { Fill(l, 0, 0, l.width, l.height); },
         [](Layer& l) { Fill(l, 1, 1, l.width - 2, l.height - 2); }},
        {"erode full layer", MorphologyKind::Erode,
         [](Layer& l) { Fill(l, 0, 0, l.width, l.height); },
         [](Layer& l) { Fill(l, 3, 3, l.width - 6, l.height - 6); }},
        {"dilate empty layer", MorphologyKind::Dilate, [](Layer&) {}, [](Layer&) {}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer = Empty(20, 20);
        c.draw(layer);
        Layer expected = Empty(20, 20);
        c.expected(expected);
        ASSERT_TRUE(ApplyMorphology(layer.pixels, 20, 20, c.kind));
        EXPECT_EQ(SetPixels(layer), SetPixels(expected));
    }
}

TEST(Morphology, TinyLayersAreClearedWithoutReachingOutside) {
    for (auto [width, height] : {std::pair{1, 1}, {2, 7}, {7, 2}, {3, 3}, {4, 4}, {5, 1}}) {
        for (MorphologyKind kind : {MorphologyKind::Dilate, MorphologyKind::Erode,
                                    MorphologyKind::Open, MorphologyKind::Close}) {
            Layer layer = Empty(width, height);
            Fill(layer, 0, 0, width, height);
            ASSERT_TRUE(ApplyMorphology(layer.pixels, width, height, kind));
            // Every pixel lies in the two-pixel frame, or (4 x 4 dilate) is
            // set again only from it: nothing is left to grow from.
            EXPECT_TRUE(SetPixels(layer).empty()) << width << "x" << height;
        }
    }
    std::vector<uint8_t> wrongSize(10, 255);
    EXPECT_FALSE(ApplyMorphology(wrongSize, 4, 4, MorphologyKind::Dilate));
    EXPECT_EQ(wrongSize, std::vector<uint8_t>(10, 255));
}

// OpenCV's result on the same layer after the frame is cleared. Its border
// rules pad with values that never change a dilation or erosion, and with the
// frame clear the whole image agrees, not only the interior.
cv::Mat OpenCvResult(const Layer& original, MorphologyKind kind) {
    Layer framed = original;
    for (int y = 0; y < framed.height; ++y)
        for (int x = 0; x < framed.width; ++x)
            if (x < 2 || y < 2 || x >= framed.width - 2 || y >= framed.height - 2)
                framed.at(x, y) = 0;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    const int operation = kind == MorphologyKind::Dilate  ? cv::MORPH_DILATE
                          : kind == MorphologyKind::Erode ? cv::MORPH_ERODE
                          : kind == MorphologyKind::Open  ? cv::MORPH_OPEN
                                                          : cv::MORPH_CLOSE;
    cv::Mat result;
    cv::morphologyEx(framed.mat(), result, operation, kernel);
    return result;
}

TEST(Morphology, AgreesWithOpenCvOnRandomAndRealLayers) {
    struct Case {
        const char* name;
        Layer layer;
    };
    std::vector<Case> cases = {
        {"random 37 x 23 sparse", Random(37, 23, 0.1, 1)},
        {"random 64 x 64 half", Random(64, 64, 0.5, 2)},
        {"random 101 x 7 dense", Random(101, 7, 0.9, 3)},
        {"random 5 x 5", Random(5, 5, 0.6, 4)},
        {"micrograph", MicrographLayer()},
    };
    for (Case& c : cases) {
        for (MorphologyKind kind : {MorphologyKind::Dilate, MorphologyKind::Erode,
                                    MorphologyKind::Open, MorphologyKind::Close}) {
            SCOPED_TRACE(testing::Message() << c.name << " kind " << static_cast<int>(kind));
            const cv::Mat expected = OpenCvResult(c.layer, kind);
            Layer layer = c.layer;
            ASSERT_TRUE(ApplyMorphology(layer.pixels, layer.width, layer.height, kind));
            EXPECT_EQ(cv::countNonZero(expected != layer.mat()), 0);
            // The comparison is not between two empty layers.
            if (kind == MorphologyKind::Dilate || kind == MorphologyKind::Close) {
                EXPECT_GT(cv::countNonZero(expected), 0);
            }
        }
    }
}

class MorphologyCommand : public DocumentTest {};

TEST_F(MorphologyCommand, RecordsTheLayerForUndoAndShowsTheChange) {
    OpenImage(20, 20);
    EXPECT_FALSE(Morphology(MorphologyKind::Dilate)); // no layer: nothing
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);

    Layer layer = Empty(20, 20);
    layer.at(5, 5) = 255;
    document().binaryLayer.pixels = layer.pixels;
    document().binaryLayer.upperThreshold = 77;
    ASSERT_TRUE(Morphology(MorphologyKind::Dilate));
    EXPECT_TRUE(document().modified);
    EXPECT_EQ(
        std::count(document().binaryLayer.pixels.begin(), document().binaryLayer.pixels.end(), 255),
        9);
    // The composite shows the dilated layer in red.
    EXPECT_EQ(document().compositeImage.pixel(4, 4), qRgb(255, 0, 0));
    EXPECT_GT(observer.viewInvalidations, 0);
    ASSERT_EQ(UndoDepth(), 1);
    Undo();
    EXPECT_EQ(document().binaryLayer.pixels, layer.pixels);
    EXPECT_EQ(document().binaryLayer.upperThreshold, 77);

    TheSettings().scriptRunning = true;
    ASSERT_TRUE(Morphology(MorphologyKind::Erode));
    EXPECT_EQ(UndoDepth(), 0);
}

} // namespace
