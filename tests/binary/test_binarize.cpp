// Binarization: the threshold of the LumaGrey values, the automatic upper
// threshold, the command and the dialog's session with undo.
#include "test_binarize_support.h"

#include "binary/binarization_session.h"
#include "binary/binarize.h"
#include "core/document_fixture.h"
#include "document/undo_command.h"
#include "support/random_image.h"

#include <cmath>

namespace {

using namespace binary_test;

// Each case thresholds a random image whose rows are padded, then checks every byte of the layer
// and the count against the grey formula recomputed here from the pixel's colour.
TEST(ThresholdLuma, MatchesTheGreyFormulaPixelByPixel) {
    struct Case {
        int width, height, lower, upper;
    };
    // The {200, 100} case sets nothing, because no grey can be both at least 200 and at most 100.
    // The {-20, 300} case sets everything, because every grey falls in 0..255. The {0, 0} case
    // keeps only pure black.
    const Case cases[] = {{13, 7, 0, 255},  {13, 7, 200, 100}, {1, 1, 0, 0},      {31, 9, 50, 50},
                          {64, 3, 10, 120}, {5, 11, -20, 300}, {17, 17, 128, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " " << c.lower << ".." << c.upper);
        // The seed differs per case, for example 13 * 31 + 0 = 403 and 13 * 31 + 200 = 603, so
        // cases of equal size still get different pixels.
        const QImage image =
            test_support::RandomBgrImageWithPadding(c.width, c.height, c.width * 31 + c.lower);
        // Starting at -1 means a call that never writes the count fails the comparison, since no
        // real count is negative.
        int64_t setCount = -1;
        const std::vector<uint8_t> layer =
            ThresholdLuma(*ReadPixels(image), c.lower, c.upper, setCount);
        ASSERT_EQ(layer.size(), static_cast<size_t>(c.width * c.height));
        int64_t expectedCount = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const QColor colour = image.pixelColor(x, y);
                // The weights add up to 1000 and the division truncates. For example, (10, 20, 30)
                // gives (2220 + 14140 + 2130) / 1000 = 18, and white gives 255 exactly.
                const int grey =
                    (222 * colour.red() + 707 * colour.green() + 71 * colour.blue()) / 1000;
                const bool set = c.lower <= grey && grey <= c.upper;
                expectedCount += set;
                // The layer is indexed y * width + x with no row padding, even though the image's
                // rows are padded.
                ASSERT_EQ(layer[y * c.width + x], set ? 255 : 0) << x << "," << y;
            }
        EXPECT_EQ(setCount, expectedCount);
        // A buffer of the right size holding an older layer is written over
        // whole; one of another size is made to fit.
        for (const size_t size : {layer.size(), layer.size() + 5}) {
            std::vector<uint8_t> reused(size, 7);
            // The count comes back as the return value here rather than through an out parameter.
            // The buffer is reused twice: once at the layer's own size, once 5 bytes longer.
            EXPECT_EQ(ThresholdLumaInto(*ReadPixels(image), c.lower, c.upper, reused), setCount);
            EXPECT_EQ(reused, layer);
        }
    }
}

// w1 S1 + w2 S2 evaluated literally from the definition, in long double.
long double Criterion(const Histogram& h, int m) {
    // Each level's count is divided by this total, so each class's share is its fraction of all
    // pixels.
    long double total = 0;
    for (uint64_t count : h)
        total += count;
    long double value = 0;
    // The two classes are levels 0..m and m+1..255, so m itself always falls in the lower class.
    for (auto [first, last] : {std::pair{0, m}, std::pair{m + 1, 255}}) {
        long double share = 0, weighted = 0;
        for (int level = first; level <= last; ++level) {
            share += h[level] / total;
            weighted += level * (h[level] / total);
        }
        // An empty class gets a mean of m only so the expression has a value; its share of zero
        // makes its term vanish anyway.
        const long double mean = share > 0 ? weighted / share : m;
        long double spread = 0;
        for (int level = first; level <= last; ++level)
            spread += (level - mean) * (level - mean) * (h[level] / total);
        // Each class adds its weight times its variance about its own mean.
        value += share * spread;
    }
    return value;
}

// The first m whose criterion is the smallest, within rounding of long double.
int OracleUpperThreshold(const Histogram& h) {
    // The first pass finds the smallest criterion over m = 1..254. The second pass returns the
    // first m within a relative tolerance of it, so ties computed with different rounding still go
    // to the lowest m.
    long double smallest = Criterion(h, 1);
    for (int m = 2; m <= 254; ++m)
        smallest = std::min(smallest, Criterion(h, m));
    for (int m = 1; m <= 254; ++m)
        if (Criterion(h, m) <= smallest + 1e-12L * (1 + smallest))
            return m;
    // This line is reached only when no comparison holds; normally the minimum itself would
    // satisfy the test.
    return 1;
}

// Levels that are not listed stay zero, and a level listed twice keeps its last count.
Histogram Bins(std::initializer_list<std::pair<int, uint64_t>> bins) {
    Histogram h{};
    for (auto [level, count] : bins)
        h[level] = count;
    return h;
}

TEST(AutomaticUpperThreshold, FindsTheFirstSmallestCriterion) {
    struct Case {
        const char* name;
        Histogram histogram;
        int expected;
    };
    // Precedence makes this 1 + (level * level % 97), so every bin holds 1..97 and none is empty.
    // For example, level 10 gives 100 % 97 + 1 = 4.
    Histogram ramp{};
    for (int level = 0; level < 256; ++level)
        ramp[level] = 1 + level * level % 97;
    Histogram photo{};
    const QImage micrograph = Micrograph();
    ASSERT_FALSE(micrograph.isNull());
    photo = FirstByteHistogram(*ReadPixels(micrograph));
    // The "two unequal levels" case works because every m from 10 to 239 leaves both classes
    // without spread. So the first such m, 10, wins whatever the counts are. "all at zero" works
    // like "single level": level 0 always lies in the lower class.
    const Case cases[] = {
        // Every m from 50 to 199 gives 0; the first wins.
        {"two equal levels", Bins({{50, 1000}, {200, 1000}}), 50},
        {"two unequal levels", Bins({{10, 5}, {240, 7000}}), 10},
        // One grey level: every class split has no spread, so 1 wins.
        {"single level", Bins({{77, 100}}), 1},
        {"all at zero", Bins({{0, 100}}), 1},
        {"all at 255", Bins({{255, 100}}), 1},
        {"three clusters", Bins({{20, 300}, {21, 310}, {128, 50}, {230, 400}, {231, 390}}),
         OracleUpperThreshold(Bins({{20, 300}, {21, 310}, {128, 50}, {230, 400}, {231, 390}}))},
        {"ramp", ramp, OracleUpperThreshold(ramp)},
        {"micrograph", photo, OracleUpperThreshold(photo)},
        {"empty", Histogram{}, 1},
    };
    // The cases without a fixed answer take it from the long-double oracle, so the function must
    // match a literal evaluation of the criterion.
    for (const Case& c : cases)
        EXPECT_EQ(AutomaticUpperThreshold(c.histogram), c.expected) << c.name;
    // The named cases agree with the oracle too.
    EXPECT_EQ(OracleUpperThreshold(cases[0].histogram), 50);
    // cases[1] is "two unequal levels".
    EXPECT_EQ(OracleUpperThreshold(cases[1].histogram), 10);
    EXPECT_EQ(OracleUpperThreshold(cases[2].histogram), 1);
}

// A grey of 50 and a grey of 200 each cover 100 pixels. The tie goes to the lower grey, so the
// layer from 0..50 holds exactly the left half.
TEST(AutomaticUpperThreshold, SetsTheLowerOfTwoEquallyFrequentGreys) {
    QImage image(20, 10, QImage::Format_BGR888);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixelColor(x, y, x < 10 ? QColor(50, 50, 50) : QColor(200, 200, 200));
    const ConstPixelView view = *ReadPixels(image);
    const int upper = AutomaticUpperThreshold(FirstByteHistogram(view));
    ASSERT_EQ(upper, 50);
    int64_t setCount = 0;
    const std::vector<uint8_t> layer = ThresholdLuma(view, 0, upper, setCount);
    EXPECT_EQ(setCount, 100);
    // Index 0 is (0, 0) in the left half; index 19 is (19, 0), the last pixel of the first row, in
    // the right half.
    EXPECT_EQ(layer[0], 255); // a pixel at 50
    EXPECT_EQ(layer[19], 0);  // a pixel at 200
}

class BinarizeCommand : public DocumentTest {};

// The range 0..255 sets every pixel, giving 100%. The range 200..100 sets none, giving 0%. The
// percentage is compared through its three-decimal text.
TEST_F(BinarizeCommand, ReturnsThePercentageAndKeepsTheThresholds) {
    struct Case {
        int lower, upper;
        double percentage;
    };
    // The fixture's image has grey values spread over every level.
    OpenImage(40, 25);
    const Case cases[] = {{0, 255, 100.0}, {200, 100, 0.0}};
    for (const Case& c : cases) {
        const std::optional<double> percentage = BinarizeDocument(c.lower, c.upper);
        ASSERT_TRUE(percentage);
        EXPECT_EQ(TotalAreaText(*percentage),
                  QString::asprintf("Total area: %.3f%%", c.percentage));
        // The layer holds one byte per pixel: 40 * 25 = 1000 bytes.
        EXPECT_EQ(document().binaryLayer.byteCount(), 40 * 25);
        EXPECT_EQ(document().binaryLayer.lowerThreshold, c.lower);
        EXPECT_EQ(document().binaryLayer.upperThreshold, c.upper);
        EXPECT_TRUE(document().modified);
        ASSERT_FALSE(document().compositeImage.isNull());
    }
    // Each command recorded the layer before it: undo goes back through them.
    ASSERT_EQ(UndoDepth(), 2);
    // The first undo restores the layer from the 0..255 command, so every pixel is set and the
    // upper threshold is 255. The second undo restores the state before any layer existed.
    Undo();
    EXPECT_EQ(
        std::count(document().binaryLayer.pixels.begin(), document().binaryLayer.pixels.end(), 255),
        40 * 25);
    EXPECT_EQ(document().binaryLayer.upperThreshold, 255);
    Undo();
    EXPECT_FALSE(document().binaryLayer.exists());
}

// The stored grey is 100. With brightness 60 the view shows 160, inside 150..170, so every pixel
// is set.
TEST_F(BinarizeCommand, ThresholdsTheImageAsTheViewShowsIt) {
    OpenImage(16, 8);
    QImage grey(16, 8, QImage::Format_BGR888);
    grey.fill(QColor(100, 100, 100));
    document().image = grey;
    document().brightness = 60; // shows as 160
    ASSERT_TRUE(BinarizeDocument(150, 170));
    EXPECT_EQ(
        std::count(document().binaryLayer.pixels.begin(), document().binaryLayer.pixels.end(), 255),
        16 * 8);
    document().brightness = 0;
    document().displayImage = QImage();
    // With brightness back at 0 and the display image cleared, the pixels read as 100, outside
    // 150..170, so nothing is set.
    ASSERT_TRUE(BinarizeDocument(150, 170));
    EXPECT_EQ(
        std::count(document().binaryLayer.pixels.begin(), document().binaryLayer.pixels.end(), 255),
        0);
}

// With no image open both commands fail. While a script runs, the automatic command still applies
// a lower threshold of 0 and an upper of at least 1, but records no undo entry.
TEST_F(BinarizeCommand, NeedsAnImageAndRecordsNoUndoWhileAScriptRuns) {
    EXPECT_FALSE(BinarizeDocument(0, 255));
    EXPECT_FALSE(BinarizeDocumentAutomatically());
    OpenImage(10, 10);
    TheSettings().scriptRunning = true;
    ASSERT_TRUE(BinarizeDocumentAutomatically());
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_EQ(document().binaryLayer.lowerThreshold, 0);
    EXPECT_GE(document().binaryLayer.upperThreshold, 1);
}

class BinarizationDialog : public DocumentTest {};

// Opening the session clears the hide flag, and a preview creates the layer. Cancelling, or
// destroying the session without accepting, removes the layer again, leaves no undo entry and
// leaves the document unmodified.
TEST_F(BinarizationDialog, CancelOfADocumentWithoutLayerLeavesNone) {
    OpenImage(30, 20);
    TheSettings().hideBinaryLayer = true;
    {
        BinarizationSession session;
        ASSERT_TRUE(session.begin());
        EXPECT_FALSE(TheSettings().hideBinaryLayer); // opening shows the layer
        ASSERT_TRUE(session.preview(0, 128));
        EXPECT_TRUE(document().binaryLayer.exists());
        session.cancel();
    }
    EXPECT_FALSE(document().binaryLayer.exists());
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);
    // Closing the dialog without OK cancels too.
    {
        BinarizationSession session;
        ASSERT_TRUE(session.begin());
        // The preview's result is ignored; the session is destroyed at the closing brace without
        // accept.
        session.preview(0, 200);
    }
    EXPECT_FALSE(document().binaryLayer.exists());
}

// The old layer at 10..20 is made first and the undo stack is cleared, so the only entry
// afterwards comes from accept.
TEST_F(BinarizationDialog, OkKeepsThePreviewAndUndoBringsBackTheOldLayer) {
    OpenImage(30, 20);
    ASSERT_TRUE(BinarizeDocument(10, 20));
    ClearUndo();
    const BinaryLayer before = document().binaryLayer;
    document().modified = false;

    BinarizationSession session;
    ASSERT_TRUE(session.begin());
    // The dialog starts at lower 0 and at the automatic upper threshold of the session's own
    // histogram.
    EXPECT_EQ(session.initialLower(), 0);
    EXPECT_EQ(session.initialUpper(), AutomaticUpperThreshold(session.histogram()));
    const std::optional<double> previewed = session.preview(0, 255);
    ASSERT_TRUE(previewed);
    EXPECT_DOUBLE_EQ(*previewed, 100.0);
    session.accept(40, 90); // thresholds changed since the preview: previewed again
    EXPECT_EQ(document().binaryLayer.lowerThreshold, 40);
    EXPECT_EQ(document().binaryLayer.upperThreshold, 90);
    EXPECT_TRUE(document().modified);
    int64_t count = 0;
    // The expected layer is rebuilt from the display image at 40..90, the thresholds passed to
    // accept rather than the previewed 0..255.
    const std::vector<uint8_t> expected =
        ThresholdLuma(*ReadPixels(document().displayImage), 40, 90, count);
    EXPECT_EQ(document().binaryLayer.pixels, expected);

    // Previews record nothing; accept records one entry, which holds the layer from before the
    // session.
    ASSERT_EQ(UndoDepth(), 1);
    Undo();
    EXPECT_EQ(document().binaryLayer.pixels, before.pixels);
    EXPECT_EQ(document().binaryLayer.lowerThreshold, 10);
    EXPECT_EQ(document().binaryLayer.upperThreshold, 20);
}

} // namespace
