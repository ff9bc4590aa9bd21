/*
 * Computes the automatic threshold from a grey histogram and runs binarization as a command.
 * BinarizeDocument records undo, thresholds the display image into the layer and stores the
 * levels. BinarizeDocumentAutomatically builds the display image if needed and passes
 * BinarizeDocument lower 0 with the automatic upper level.
 */
#include "binary/binarize.h"

#include "binary/binary_display.h"
#include "imaging/display_image.h"
#include "imaging/image_commit.h"
#include "model/document.h"
#include "model/undo_stack.h"

int AutomaticUpperThreshold(const Histogram& greyHistogram) {
    using Wide = unsigned __int128;
    // Running class sums of levels 0..m; the second class is the rest.
    Wide totalCount = 0, totalSum = 0, totalSquares = 0;
    for (int level = 0; level < 256; ++level) {
        const Wide count = greyHistogram[level];
        totalCount += count;
        totalSum += count * level;
        totalSquares += count * level * level;
    }
    Wide count1 = 0, sum1 = 0, squares1 = 0;
    int best = 1;
    Wide bestValue = 0;
    // m stops at 254, so the upper class always holds level 255. At m = 0 the level is only
    // accumulated, so the candidates are 1 to 254.
    for (int m = 0; m <= 254; ++m) {
        const Wide count = greyHistogram[m];
        count1 += count;
        sum1 += count * m;
        squares1 += count * m * m;
        if (m == 0)
            continue;
        const Wide count2 = totalCount - count1;
        const Wide sum2 = totalSum - sum1;
        const Wide squares2 = totalSquares - squares1;
        // n Q - s^2 >= 0 for every class (Cauchy-Schwarz), so no term wraps.
        const Wide value = (count1 * squares1 - sum1 * sum1) + (count2 * squares2 - sum2 * sum2);
        // The first candidate seeds bestValue, and later ones replace it only when strictly
        // smaller. Example: with every pixel at level 0, each m gives 0 + 0, so best stays 1.
        if (m == 1 || value < bestValue) {
            best = m;
            bestValue = value;
        }
    }
    return best;
}

QString TotalAreaText(double percentage) {
    return QString::asprintf("Total area: %.3f%%", percentage);
}

std::optional<double> BinarizeDocument(int lower, int upper) {
    Document& document = TheDocument();
    if (!document.hasImage())
        return std::nullopt;
    WaitCursor wait;
    if (document.displayImage.isNull())
        RefreshDisplayImage();
    // Undo is recorded before Binarize writes the layer, so the entry holds the layer from before
    // thresholding.
    RecordUndo(UndoKind::BinaryLayerChange);
    const std::optional<double> percentage = Binarize(document.displayImage, lower, upper);
    if (!percentage)
        return std::nullopt;
    document.binaryLayer.lowerThreshold = lower;
    document.binaryLayer.upperThreshold = upper;
    ShowLayerChange();
    document.modified = true;
    return percentage;
}

std::optional<double> BinarizeDocumentAutomatically() {
    Document& document = TheDocument();
    if (!document.hasImage())
        return std::nullopt;
    if (document.displayImage.isNull())
        RefreshDisplayImage();
    const std::optional<ConstPixelView> view = ReadPixels(document.displayImage);
    if (!view)
        return std::nullopt;
    return BinarizeDocument(0, AutomaticUpperThreshold(FirstByteHistogram(*view)));
}
