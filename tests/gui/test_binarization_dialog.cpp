// The Binarization dialog, opened from its menu item over the sample
// micrograph: the starting thresholds and the preview at once, the lines
// dragged with the mouse, the toggle buttons, and what OK and Cancel leave in
// the document. The layer is checked against a plain threshold of the
// displayed image written here.
#include "test_point_dialogs_support.h"

#include "binary/binarize.h"
#include "binary/ui/binarization_dialog.h"
#include "imaging/display_image.h"
#include "imaging/level_operations.h"
#include "imaging/ui/histogram_levels_panel.h"
#include "model/settings.h"
#include "shell/ui/status_bar_widget.h"

#include <QLabel>

#include <optional>
#include <vector>

using namespace point_dialogs;

namespace {

// 255 where lower <= (222 R + 707 G + 71 B) / 1000 <= upper.
std::vector<uint8_t> ThresholdOf(const QImage& display, int lower, int upper) {
    std::vector<uint8_t> layer;
    for (int y = 0; y < display.height(); ++y) {
        // This reads the display as 3 bytes per pixel, in blue, green, red order, row by row. The
        // layer's entries therefore follow in row-major order.
        const uchar* pixel = display.constScanLine(y); // blue, green, red
        for (int x = 0; x < display.width(); ++x, pixel += 3) {
            // The weighted sum is divided with integer division. For example, R 100, G 50 and B
            // 200 give 71750 / 1000 = 71.
            const int grey = (222 * pixel[2] + 707 * pixel[1] + 71 * pixel[0]) / 1000;
            layer.push_back(lower <= grey && grey <= upper ? 255 : 0);
        }
    }
    return layer;
}

QString TotalAreaOf(const std::vector<uint8_t>& layer) {
    const auto set = std::count(layer.begin(), layer.end(), uint8_t(255));
    // This gives the percentage of the layer that is set, to three decimals. For example, 250 set
    // pixels out of 1000 read "Total area: 25.000%".
    return QString::asprintf("Total area: %.3f%%", set * 100.0 / double(layer.size()));
}

// What the view shows: the display image, with the layer in pure red over it
// (overlay) or alone in red on white (no overlay), or without it (hide).
QImage ShownWith(const QImage& display, const std::vector<uint8_t>& layer, bool overlay,
                 bool hide) {
    // An empty layer or a hidden one leaves the display image as it is.
    QImage shown = display.convertToFormat(QImage::Format_RGB32);
    if (layer.empty() || hide)
        return shown;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // The layer is indexed row-major, so it must have width times height entries.
            if (layer[size_t(y) * shown.width() + x] == 255)
                shown.setPixel(x, y, qRgb(255, 0, 0));
            else if (!overlay)
                shown.setPixel(x, y, qRgb(255, 255, 255));
        }
    }
    return shown;
}

class BinarizationDialogTest : public ImageDialogWindowTest {
protected:
    // Part 2 of the status bar holds the total area of the binary layer, or the selection's area
    // when there is no layer.
    QString totalAreaPart() const { return window_->statusBarWidget()->partText(2); }
    static const std::vector<uint8_t>& Layer() { return TheDocument().binaryLayer.pixels; }
    static QImage Composite() {
        return TheDocument().compositeImage.convertToFormat(QImage::Format_RGB32);
    }
    // This is the upper threshold the dialog is expected to start at, computed by the library from
    // a histogram of the display image's pixels.
    static int AutomaticUpper(const QImage& display) {
        return AutomaticUpperThreshold(FirstByteHistogram(*ReadPixels(display)));
    }
};

TEST_F(BinarizationDialogTest, OpensAtTheAutomaticThresholdsAndPreviewsAtOnce) {
    struct Case {
        const char* name;
        float brightness;
        bool overlay, hide; // the flags before opening
    };
    const Case cases[] = {
        {"overlay on, hide on", 0, true, true},
        {"overlay off, brightness raised", 40, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Any nonzero brightness changes the display image. The thresholds must then come from the
        // changed display, not from the original.
        TheDocument().brightness = c.brightness;
        RefreshDisplayImage();
        const QImage display = TheDocument().displayImage.copy();
        ASSERT_EQ(display.size(), original_.size());
        EXPECT_EQ(Pixels(display) == Pixels(original_), c.brightness == 0);
        TheSettings().overlayBinaryImage = c.overlay;
        TheSettings().hideBinaryLayer = c.hide;
        const int upper = AutomaticUpper(display);
        const std::vector<uint8_t> expected = ThresholdOf(display, 0, upper);

        Levels levels;
        QString lowerLabel, upperLabel, statusAtOpening;
        std::vector<uint8_t> layerAtOpening;
        QImage shownAtOpening;
        // The starting values are the opposite of what the dialog should show, so the checks prove
        // the callback really ran.
        bool overlayButton = !c.overlay, hideButton = true;
        // WhenOpen must be called before trigger. The callback runs while the dialog is open, and
        // Cancel ends the dialog before trigger returns.
        WhenOpen<BinarizationDialog>([&](BinarizationDialog& dialog) {
            levels = dialog.histogramWidget()->levels();
            lowerLabel = dialog.levelsPanel()->lowerLabel()->text();
            upperLabel = dialog.levelsPanel()->upperLabel()->text();
            overlayButton = dialog.overlayButton()->isChecked();
            hideButton = dialog.hideButton()->isChecked();
            layerAtOpening = Layer();
            shownAtOpening = Composite();
            statusAtOpening = totalAreaPart();
            Click(StandardButton(dialog, QDialogButtonBox::Cancel));
        });
        trigger(command::Binarization);

        EXPECT_EQ(levels, (Levels{0, upper}));
        EXPECT_EQ(lowerLabel, QStringLiteral("Lower threshold: 0"));
        EXPECT_EQ(upperLabel, QStringLiteral("Upper threshold: %1").arg(upper));
        EXPECT_EQ(overlayButton, c.overlay);
        // Hide is cleared on opening, both in the button and in the settings, even when it was set
        // before.
        EXPECT_FALSE(hideButton); // cleared on opening
        EXPECT_FALSE(TheSettings().hideBinaryLayer);
        EXPECT_TRUE(layerAtOpening == expected);
        EXPECT_EQ(statusAtOpening, TotalAreaOf(expected));
        EXPECT_EQ(shownAtOpening, ShownWith(display, expected, c.overlay, false));

        // Cancel: no layer, as before; the status part shows the selection's
        // total area again (none).
        EXPECT_FALSE(TheDocument().binaryLayer.exists());
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_EQ(totalAreaPart(), QString());
        EXPECT_EQ(Composite(), display.convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(BinarizationDialogTest, LinesDraggedToAColumnThresholdThereAndOkKeepsTheLayer) {
    struct Case {
        const char* name;
        std::optional<int> width; // the drawing's width, else as laid out
        int upperTo;              // a level, or with `width` a column
        int lowerTo;
        bool moveWithoutRelease; // then a last move of the upper line the mouse never lets go
    };
    // In a drawing 522 pixels wide column x points at level (x - 6) / 2.
    const Case cases[] = {
        {"to levels", std::nullopt, 150, 60, false},
        {"to columns", 522, 216, 47, false}, // levels 105 and 20
        {"the upper line down to the lower one", std::nullopt, 1, 0, false},
        {"OK previews levels not yet previewed", std::nullopt, 170, 30, true},
    };
    // Each case starts with no layer, no undo entries and an unmodified document, so the single
    // undo entry and the modified flag come from this OK alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearUndo();
        TheDocument().binaryLayer = BinaryLayer();
        TheDocument().modified = false;
        TheSettings().overlayBinaryImage = true;
        const QImage display = TheDocument().displayImage.copy();
        const int automaticUpper = AutomaticUpper(display);

        Levels dragged, released, final;
        std::vector<uint8_t> layerWhileDragging, layerAfterRelease;
        QString labelsWhileDragging, statusAfterRelease;
        WhenOpen<BinarizationDialog>([&](BinarizationDialog& dialog) {
            HistogramWidget& histogram = *dialog.histogramWidget();
            if (c.width) {
                histogram.setFixedWidth(*c.width);
                QCoreApplication::processEvents();
                // A 512-wide inner area gives two columns per level, which the column arithmetic
                // for that case relies on. For example, column 216 is level 105 and column 47 is
                // level 20.
                ASSERT_EQ(histogram.innerRect().width(), 512);
            }
            const int upperColumn = c.width ? c.upperTo : LevelColumn(histogram, c.upperTo);
            const int lowerColumn = c.width ? c.lowerTo : LevelColumn(histogram, c.lowerTo);
            const std::vector<uint8_t> first = Layer();
            // The press starts on the upper line. It is kept inside the drawing area even when
            // that line's column would fall past its right edge.
            DragFromTo(
                histogram,
                std::min(LevelColumn(histogram, automaticUpper), histogram.innerRect().right()),
                upperColumn);
            dragged = histogram.levels();
            labelsWhileDragging = dialog.levelsPanel()->lowerLabel()->text() + QLatin1Char(' ') +
                                  dialog.levelsPanel()->upperLabel()->text();
            layerWhileDragging = Layer();
            // While the mouse is still held, the layer stays as it was at opening. The preview
            // waits for the release.
            EXPECT_TRUE(layerWhileDragging == first);
            ReleaseAt(histogram, upperColumn);
            DragFromTo(histogram, LevelColumn(histogram, 0), lowerColumn);
            ReleaseAt(histogram, lowerColumn);
            released = histogram.levels();
            layerAfterRelease = Layer();
            statusAfterRelease = totalAreaPart();
            // The last move is never released, so the levels change without a preview. OK must
            // threshold these final levels itself.
            if (c.moveWithoutRelease) {
                DragFromTo(histogram, LevelColumn(histogram, released.upper),
                           LevelColumn(histogram, released.upper + 20));
            }
            final = histogram.levels();
            Click(StandardButton(dialog, QDialogButtonBox::Ok));
        });
        trigger(command::Binarization);

        // For the column case, the levels follow (x - 6) / 2 with integer division. Otherwise they
        // are the levels dragged to.
        const Levels expected = c.width ? Levels{(c.lowerTo - 6) / 2, (c.upperTo - 6) / 2}
                                        : Levels{c.lowerTo, c.upperTo};
        EXPECT_EQ(dragged, (Levels{0, expected.upper}));
        EXPECT_EQ(labelsWhileDragging,
                  QStringLiteral("Lower threshold: 0 Upper threshold: %1").arg(expected.upper));
        EXPECT_EQ(released, expected);
        EXPECT_TRUE(layerAfterRelease == ThresholdOf(display, expected.lower, expected.upper));
        EXPECT_EQ(statusAfterRelease,
                  TotalAreaOf(ThresholdOf(display, expected.lower, expected.upper)));
        EXPECT_EQ(final.upper, c.moveWithoutRelease ? expected.upper + 20 : expected.upper);

        // OK: the layer of the final levels, kept with them, one undo entry.
        const std::vector<uint8_t> kept = ThresholdOf(display, final.lower, final.upper);
        // After OK the layer, its two thresholds, the status part and the composite must all match
        // the final levels. That includes the unreleased move 20 levels up.
        const BinaryLayer& layer = TheDocument().binaryLayer;
        EXPECT_TRUE(layer.pixels == kept);
        EXPECT_EQ(layer.lowerThreshold, final.lower);
        EXPECT_EQ(layer.upperThreshold, final.upper);
        EXPECT_EQ(totalAreaPart(), TotalAreaOf(kept));
        EXPECT_TRUE(TheDocument().modified);
        EXPECT_EQ(Composite(), ShownWith(display, kept, true, false));
        ASSERT_EQ(UndoDepth(), 1);
        // Undoing the single entry removes the layer and leaves the image bytes as they were at
        // the start.
        trigger(command::Undo);
        EXPECT_FALSE(TheDocument().binaryLayer.exists());
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_EQ(ImageBytes(), Pixels(original_));
    }
}

TEST_F(BinarizationDialogTest, CancelPutsBackTheLayerFromBefore) {
    const QImage display = TheDocument().displayImage.copy();
    const int pixels = display.width() * display.height();
    std::vector<uint8_t> stripes(size_t(pixels), 0);
    // The stripes are runs of 7 pixels, alternately 0 and 255, row after row, so the layer cannot
    // match any threshold.
    for (int i = 0; i < pixels; ++i)
        stripes[size_t(i)] = (i / 7) % 2 ? 255 : 0;
    struct Case {
        const char* name;
        std::vector<uint8_t> before; // empty: no layer
        bool clickHide;
    };
    const Case cases[] = {
        {"no layer before", {}, false},
        {"a layer before", stripes, false},
        {"a layer before, hidden in the dialog", stripes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearUndo();
        // The thresholds 12 and 34 are not ones the dialog would set, so Cancel must put them back
        // too.
        TheDocument().binaryLayer = BinaryLayer{c.before, 12, 34};
        TheDocument().modified = false;
        TheSettings().overlayBinaryImage = true;
        bool previewed = false;
        WhenOpen<BinarizationDialog>([&](BinarizationDialog& dialog) {
            // Dragging the upper line to 200 previews a new layer before Cancel, so Cancel has
            // something to undo.
            DragLine(*dialog.histogramWidget(), dialog.histogramWidget()->levels().upper, 200);
            previewed = Layer() == ThresholdOf(display, 0, 200);
            if (c.clickHide)
                Click(dialog.hideButton());
            Click(StandardButton(dialog, QDialogButtonBox::Cancel));
        });
        trigger(command::Binarization);

        EXPECT_TRUE(previewed);
        const BinaryLayer& layer = TheDocument().binaryLayer;
        EXPECT_TRUE(layer.pixels == c.before);
        EXPECT_EQ(layer.lowerThreshold, 12);
        EXPECT_EQ(layer.upperThreshold, 34);
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_FALSE(TheDocument().modified);
        // The display flags keep what the buttons set.
        EXPECT_EQ(TheSettings().hideBinaryLayer, c.clickHide);
        // After Cancel the composite shows the earlier layer, or none, as the hide flag left by
        // the dialog now says.
        EXPECT_EQ(Composite(), ShownWith(display, c.before, true, c.clickHide));
    }
}

TEST_F(BinarizationDialogTest, ToggleButtonsSetTheDisplayFlagsAndPreview) {
    enum Button { Overlay, Hide };
    struct Case {
        const char* name;
        bool overlayBefore;
        std::vector<Button> clicks;
        bool overlay, hide; // the flags and the buttons afterwards
    };
    const Case cases[] = {
        {"hide", true, {Hide}, true, true},
        {"overlay off: the layer alone", true, {Overlay}, false, false},
        {"hide, then overlay on releases hide", false, {Hide, Overlay}, true, false},
        {"hide twice", true, {Hide, Hide}, true, false},
        {"overlay off, then hide", true, {Overlay, Hide}, false, true},
    };
    const QImage display = TheDocument().displayImage.copy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearUndo();
        TheDocument().binaryLayer = BinaryLayer();
        TheDocument().modified = false;
        TheSettings().overlayBinaryImage = c.overlayBefore;
        std::vector<bool> eachClickPreviewed;
        bool overlayButton = false, hideButton = false;
        QImage shown;
        QString status;
        WhenOpen<BinarizationDialog>([&](BinarizationDialog& dialog) {
            HistogramWidget& histogram = *dialog.histogramWidget();
            int upper = 100;
            for (Button button : c.clicks) {
                // Levels no preview has seen yet: the click must preview them.
                histogram.setLevels({10, ++upper});
                // Before each click the upper level is raised by one, from 101 onwards. No preview
                // has seen these levels yet, so each click must preview them itself.
                Click(button == Overlay ? dialog.overlayButton() : dialog.hideButton());
                eachClickPreviewed.push_back(Layer() == ThresholdOf(display, 10, upper));
            }
            overlayButton = dialog.overlayButton()->isChecked();
            hideButton = dialog.hideButton()->isChecked();
            shown = Composite();
            status = totalAreaPart();
            Click(StandardButton(dialog, QDialogButtonBox::Ok));
        });
        trigger(command::Binarization);

        // After k clicks the levels are 10 and 100 + k. For example, two clicks end at 10 and 102.
        const std::vector<uint8_t> last = ThresholdOf(display, 10, 100 + int(c.clicks.size()));
        EXPECT_EQ(eachClickPreviewed, std::vector<bool>(c.clicks.size(), true));
        EXPECT_EQ(overlayButton, c.overlay);
        EXPECT_EQ(hideButton, c.hide);
        EXPECT_EQ(TheSettings().overlayBinaryImage, c.overlay);
        EXPECT_EQ(TheSettings().hideBinaryLayer, c.hide);
        EXPECT_EQ(shown, ShownWith(display, last, c.overlay, c.hide));
        EXPECT_EQ(status, TotalAreaOf(last));
        // The buttons record nothing of their own: the one entry is OK's.
        EXPECT_EQ(UndoDepth(), 1);
    }
}

} // namespace
