// Image, filter and binary-layer commands of scripts on a real photograph,
// checked against the operations called directly.
#include "binary/binarize.h"
#include "binary/morphology.h"
#include "binary/noise_reduction.h"
#include "document/image_import.h"
#include "imaging/display_image.h"
#include "imaging/filter_commands.h"
#include "imaging/image_commands.h"
#include "imaging/rotate_flip.h"
#include "script/script_errors.h"
#include "script_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class ScriptImageCommandTest : public ScriptTest {
protected:
    // Loads the sample photograph and cuts it to 160 × 120 from (100, 100). The document's width
    // and height are set by hand to match the piece. The piece is kept in original so that every
    // comparison starts from it.
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_TRUE(OpenFileIntoDocument(
            QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images/ihc-micrograph.jpg"),
            false));
        // A smaller piece keeps the large windows quick.
        document().image = document().image.copy(100, 100, 160, 120);
        document().width = 160;
        document().height = 120;
        document().view.imageWindowExists = true;
        original = document().image.copy();
        RefreshDisplayImage();
    }

    // Resets the image, its size and the layer to a known start. The default empty layer leaves no
    // binary layer, as in the MORPHOPEN error case below.
    void Restore(const std::vector<uint8_t>& layer = {}) {
        document().image = original.copy();
        document().width = original.width();
        document().height = original.height();
        document().binaryLayer.pixels = layer;
        RefreshDisplayImage();
    }

    struct Outcome {
        QImage image;
        std::vector<uint8_t> layer;
    };
    // The image is copied so that later restores cannot change a recorded outcome.
    Outcome Current() const { return {document().image.copy(), document().binaryLayer.pixels}; }

    // Runs the script and the direct call on the same start; both must give
    // the same image and layer.
    void Compare(const char* script, const std::function<void()>& direct,
                 const std::vector<uint8_t>& layer = {}) {
        // The script runs first, then the state is restored and the direct call runs, so both
        // start from identical image and layer.
        SCOPED_TRACE(script);
        Restore(layer);
        const ScriptRunResult result = Run(QString::fromUtf8(script));
        ASSERT_EQ(result.errorCode, 0) << result.message.toStdString();
        const Outcome scripted = Current();
        Restore(layer);
        direct();
        const Outcome expected = Current();
        EXPECT_EQ(scripted.image, expected.image);
        EXPECT_EQ(scripted.layer, expected.layer);
    }

    QImage original;
};

TEST_F(ScriptImageCommandTest, CommandsRunTheirOperations) {
    // Pairs of script arguments and direct arguments: filter sizes 4 and 6 become 5 and 7, 1 and
    // the default become 3, and 7.9 becomes 7. Sharpen effect 80 becomes 0.8. Each brightness
    // percentage p matches 256 × (100 + p) / 100 rounded down: 20 gives 307, -40 gives 153, 0
    // gives 256. BINARISE(180, 60) passes its arguments in the reverse order of BinarizeDocument.
    Compare("{ INVERT() }", [] { InvertChannels(7); });
    Compare("{ ROTATE(left) }",
            [] { RotateFlip(TransformKind::RotateLeft, TransformCaller::Script); });
    Compare("{ ROTATE( RIGHT ) FLIP(Vertical) }", [] {
        RotateFlip(TransformKind::RotateRight, TransformCaller::Script);
        RotateFlip(TransformKind::FlipVertical, TransformCaller::Script);
    });
    Compare("{ GRAYSCALE() }", [] { ConvertToGrayscale(); });
    Compare("{ CONTRASTAUTOFIX() }", [] { ContrastAutoFix(); });
    Compare("{ MEDIANFILTER(4) }", [] { ApplyNeighbourhoodFilter(FilterKind::Median, 5); });
    Compare("{ MEDIANFILTER() }", [] { ApplyNeighbourhoodFilter(FilterKind::Median, 3); });
    Compare("{ MAXIMUMFILTER(1) }", [] { ApplyNeighbourhoodFilter(FilterKind::Maximum, 3); });
    Compare("{ RANGEFILTER(7.9) }", [] { ApplyNeighbourhoodFilter(FilterKind::Range, 7); });
    Compare("{ CONTRAHARMONICMEANFILTER(6, 1.5) }",
            [] { ApplyNeighbourhoodFilter(FilterKind::ContraharmonicMean, 7, 0, 1.5); });
    Compare("{ SHARPEN() }", [] { ApplySharpen(3, 0.5); });
    Compare("{ SHARPEN(5, 80) }", [] { ApplySharpen(5, 0.8); });
    Compare("{ STRETCHHISTOGRAM(1, 2) }", [] { StretchByPercent(1, 2); });
    Compare("{ BRIGHTNESS(20, -40, 0) }", [] { ApplySelectiveColorBrightness(307, 153, 256); });
    Compare("{ BINARIZE(100) }", [] { BinarizeDocument(0, 100); });
    Compare("{ BINARISE(180, 60) }", [] { BinarizeDocument(60, 180); });
    Compare("{ BINARIZE() }", [] { BinarizeDocumentAutomatically(); });

    // A layer thresholded at 0 to 120 is made once and handed to each morphology comparison, since
    // those commands need a binary layer.
    Restore();
    BinarizeDocument(0, 120);
    const std::vector<uint8_t> layer = document().binaryLayer.pixels;
    Compare(
        "{ MORPHDILATE() }", [] { Morphology(MorphologyKind::Dilate); }, layer);
    Compare(
        "{ MORPHOPEN() }", [] { Morphology(MorphologyKind::Open); }, layer);
    Compare(
        "{ NOISEREDUCTION() }", [] { NoiseReduction(); }, layer);
}

TEST_F(ScriptImageCommandTest, BinarizeSeesPixelsWrittenEarlierInTheRun) {
    Restore();
    // Dark pixels are in the range 0..5; the written one was bright.
    const QRgb before = original.pixel(7, 3);
    ASSERT_GT(qBlue(before), 5);
    Run(QStringLiteral("{ IMG.PX[7, 3] = 0; BINARIZE(5) }"));
    ASSERT_TRUE(document().binaryLayer.exists());
    EXPECT_EQ(document().binaryLayer.pixels[3 * 160 + 7], 255);
}

TEST_F(ScriptImageCommandTest, ArgumentErrors) {
    // After each case the image is checked unchanged, so every argument error is found before its
    // operation runs. BRIGHTNESS takes one or three arguments: two report a missing separator and
    // four a missing close parenthesis. SHARPEN needs both of its arguments.
    const struct {
        const char* script;
        int error;
    } cases[] = {
        {"{ BRIGHTNESS(150) }", script_error::BrightnessOutOfRange},
        {"{ BRIGHTNESS(1, 2) }", script_error::MissingListSeparator},
        {"{ BRIGHTNESS(1, 2, 3, 4) }", script_error::ExpectedCloseParenthesis},
        {"{ SHARPEN(3, 101) }", script_error::EffectOutOfRange},
        {"{ SHARPEN(3) }", script_error::MissingListSeparator},
        {"{ STRETCHHISTOGRAM(100, 0) }", script_error::PercentOutOfRange},
        {"{ BINARIZE(300) }", script_error::BinarizeOutOfRange},
        {"{ MEDIANFILTER(5 }", script_error::MissingParenthesis},
        {"{ MEDIANFILTER('a') }", script_error::ExpectedNumber},
        {"{ MORPHOPEN() }", script_error::NoBinaryLayer},
        {"{ ROTATE(up) }", script_error::ExpectedLeftOrRight},
        {"{ ROTATE(LEFT }", script_error::ExpectedCloseParenthesis},
        {"{ FLIP(LEFT) }", script_error::ExpectedVerticalOrHorizontal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Restore();
        EXPECT_EQ(Run(QString::fromUtf8(c.script)).errorCode, c.error);
        EXPECT_EQ(document().image, original); // nothing ran
    }
    // Brightness 0 leaves every channel as it was.
    Restore();
    EXPECT_EQ(Run(QStringLiteral("{ BRIGHTNESS(0) }")).errorCode, 0);
    EXPECT_EQ(document().image, original);
}

} // namespace
