/*
 * Builds a 256-entry byte map from brightness and contrast and applies it to the document image.
 * When the map leaves every level unchanged, the image itself is returned and no copy is made.
 * RefreshDisplayImage stores the result on the document, drops the composite and then notifies
 * observers.
 */
#include "imaging/display_image.h"

#include "model/document.h"
#include "model/document_events.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond the sliders (contrast up to a few times, brightness +-255), small
// enough that k x 255 and o stay well inside 32 bits.
constexpr float Limit = 1.0e6f;

int Truncated(float value, float fallback) {
    if (!std::isfinite(value))
        value = fallback;
    // Non-finite values take the fallback; the clamp keeps the cast defined, and the cast
    // truncates toward zero.
    return static_cast<int>(std::clamp(value, -Limit, Limit));
}

bool IsIdentity(const LevelTable& table) {
    for (int v = 0; v < 256; ++v)
        if (table[v] != v)
            return false;
    return true;
}

} // namespace

LevelTable DisplayLevelTable(float brightness, float contrast) {
    // Contrast 2 with brightness 0 gives k = 256 and o = -128. Level 0 maps to -128, clamped to 0;
    // 128 stays 128; 200 maps to 272, clamped to 255.
    const int k = Truncated(std::isfinite(contrast) ? contrast * 128.0f : 128.0f, 128.0f);
    const int o = Truncated(brightness, 0.0f) - k + 128;
    LevelTable table{};
    for (int v = 0; v < 256; ++v)
        table[v] = ClampByte(o + ((k * v) >> 7)); // >> of a negative product floors
    return table;
}

QImage DisplayImageOf(const QImage& image, float brightness, float contrast) {
    const LevelTable table = DisplayLevelTable(brightness, contrast);
    if (IsIdentity(table))
        return image;
    return MappedImage(image, table);
}

void RefreshDisplayImage() {
    Document& document = TheDocument();
    // Both images are cleared before the rebuild, so a document without an image ends with both
    // null.
    document.compositeImage = QImage();
    document.displayImage = QImage();
    if (document.hasImage())
        document.displayImage =
            DisplayImageOf(document.image, document.brightness, document.contrast);
    NotifyDocumentObservers(&DocumentObserver::displayImagesInvalidated);
}
