#include "binary/binarize.h"

#include "binary/binary_display.h"
#include "document/document.h"
#include "document/undo_stack.h"
#include "imaging/image_commit.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

// 1000 x LumaGrey's numerator is 222 R + 707 G + 71 B; grey g lies in
// [lower, upper] exactly when that sum lies in [1000 lower, 1000 upper + 999],
// so the loop needs no division.
struct WeightTables {
    std::array<int32_t, 256> red{}, green{}, blue{};
    WeightTables() {
        for (int v = 0; v < 256; ++v) {
            red[v] = 222 * v;
            green[v] = 707 * v;
            blue[v] = 71 * v;
        }
    }
};
const WeightTables weights;

} // namespace

std::vector<uint8_t> ThresholdLuma(const ConstPixelView& source, int lower, int upper,
                                   int64_t& setCount) {
    std::vector<uint8_t> layer(static_cast<size_t>(source.width) * source.height);
    setCount = 0;
    // Clamped bounds keep the products inside 32 bits; levels outside 0..255
    // never occur, so clamping changes nothing.
    const int32_t low = std::clamp(lower, -1, 256) * 1000;
    const int32_t high = std::clamp(upper, -1, 256) * 1000 + 999;
    uint8_t* out = layer.data();
    for (int y = 0; y < source.height; ++y, out += source.width) {
        const uint8_t* pixel = source.row(y);
        int64_t rowCount = 0;
        for (int x = 0; x < source.width; ++x, pixel += 3) {
            const int32_t sum =
                weights.red[pixel[2]] + weights.green[pixel[1]] + weights.blue[pixel[0]];
            const bool set = sum >= low && sum <= high;
            out[x] = set ? 255 : 0;
            rowCount += set;
        }
        setCount += rowCount;
    }
    return layer;
}

std::optional<double> Binarize(const QImage& source, int lower, int upper) {
    Document& document = TheDocument();
    const std::optional<ConstPixelView> view = ReadPixels(source);
    if (!view || view->width != document.width || view->height != document.height)
        return std::nullopt;
    int64_t setCount = 0;
    try {
        document.binaryLayer.pixels = ThresholdLuma(*view, lower, upper, setCount);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const double total = static_cast<double>(view->width) * view->height;
    return static_cast<double>(setCount) * 100.0 / total;
}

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
        BuildComposite(); // builds the display image too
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
        BuildComposite();
    const std::optional<ConstPixelView> view = ReadPixels(document.displayImage);
    if (!view)
        return std::nullopt;
    return BinarizeDocument(0, AutomaticUpperThreshold(FirstByteHistogram(*view)));
}
