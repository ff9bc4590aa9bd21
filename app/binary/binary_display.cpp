#include "binary/binary_display.h"

#include "imaging/display_image.h"
#include "imaging/pixel_access.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/row_bands.h"
#include "model/settings.h"
#include "model/undo_stack.h"

#include <cstring>
#include <optional>
#include <utility>

namespace {

bool LayerFits(const QImage& display, const BinaryLayer& layer) {
    return layer.exists() && static_cast<int64_t>(display.width()) * display.height() ==
                                 static_cast<int64_t>(layer.pixels.size());
}

// Bytes of a Format_BGR888 pixel: blue, green, red.
void PaintRed(uint8_t* pixel) {
    pixel[0] = 0;
    pixel[1] = 0;
    pixel[2] = 255;
}

// `reuse` when it is a composite of this size that nothing shares (no new
// pages to fault in), else a new image.
QImage CompositeBuffer(int width, int height, QImage reuse) {
    if (reuse.width() == width && reuse.height() == height &&
        reuse.format() == QImage::Format_BGR888 && reuse.isDetached())
        return reuse;
    return NewImage(width, height);
}

// Writes each row of the composite from the layer and, with the overlay, the
// display; bands of rows run on the filter threads.
template <typename Background>
QImage PaintComposite(QImage composite, const BinaryLayer& layer, Background background) {
    std::optional<PixelView> view = LockPixels(composite, PixelAccess::Write);
    if (!view)
        return {};
    const int width = view->width;
    RunInRowBands(
        view->height, static_cast<size_t>(width) * 3, [] { return 0; },
        [&](int, int firstRow, int endRow) {
            for (int y = firstRow; y < endRow; ++y) {
                uint8_t* row = view->row(y);
                background(row, y);
                const uint8_t* mask = layer.pixels.data() + static_cast<size_t>(y) * width;
                for (int x = 0; x < width; ++x)
                    if (mask[x] == 255)
                        PaintRed(row + 3 * x);
            }
        });
    return composite;
}

QImage OverlaidCopy(const QImage& display, const BinaryLayer& layer, QImage reuse) {
    const std::optional<ConstPixelView> source = ReadPixels(display);
    if (!source)
        return {};
    const size_t rowBytes = static_cast<size_t>(display.width()) * 3;
    return PaintComposite(CompositeBuffer(display.width(), display.height(), std::move(reuse)),
                          layer,
                          [&](uint8_t* row, int y) { std::memcpy(row, source->row(y), rowBytes); });
}

QImage LayerAlone(int width, int height, const BinaryLayer& layer, QImage reuse) {
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    return PaintComposite(CompositeBuffer(width, height, std::move(reuse)), layer,
                          [&](uint8_t* row, int) { std::memset(row, 255, rowBytes); });
}

} // namespace

QImage CompositeOf(const QImage& display, const BinaryLayer& layer, bool overlay, bool hide,
                   QImage reuse) {
    if (display.isNull())
        return {};
    if (!LayerFits(display, layer) || hide)
        return display;
    if (overlay)
        return OverlaidCopy(display, layer, std::move(reuse));
    return LayerAlone(display.width(), display.height(), layer, std::move(reuse));
}

void BuildComposite() {
    Document& document = TheDocument();
    if (document.displayImage.isNull() && document.hasImage())
        document.displayImage =
            DisplayImageOf(document.image, document.brightness, document.contrast);
    const Settings& settings = TheSettings();
    // The old composite's pixels are written over when nothing else holds
    // them; one that is the display image itself is shared, so never reused.
    QImage previous = std::move(document.compositeImage);
    document.compositeImage =
        CompositeOf(document.displayImage, document.binaryLayer, settings.overlayBinaryImage,
                    settings.hideBinaryLayer, std::move(previous));
}

void ShowLayerChange() {
    Document& document = TheDocument();
    // Without an image window nothing paints the composite: it is dropped
    // here and built by whoever needs it next (a thumbnail, a window opened
    // later).
    if (document.view.imageWindowExists)
        BuildComposite();
    else
        document.compositeImage = QImage();
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
}

bool ToggleOverlay(DisplayMenu menu) {
    Document& document = TheDocument();
    if (!document.binaryLayer.exists())
        return false;
    if (menu == DisplayMenu::View)
        RecordUndo(UndoKind::BinaryLayerChange);
    Settings& settings = TheSettings();
    settings.overlayBinaryImage = !settings.overlayBinaryImage;
    if (settings.overlayBinaryImage)
        settings.hideBinaryLayer = false;
    ShowLayerChange();
    document.modified = true;
    return true;
}

bool ToggleHide() {
    Document& document = TheDocument();
    if (!document.binaryLayer.exists())
        return false;
    RecordUndo(UndoKind::BinaryLayerChange);
    TheSettings().hideBinaryLayer = !TheSettings().hideBinaryLayer;
    ShowLayerChange();
    document.modified = true;
    return true;
}

void SetOverlayFlag(bool on) {
    Settings& settings = TheSettings();
    settings.overlayBinaryImage = on;
    if (on)
        settings.hideBinaryLayer = false;
    ShowLayerChange();
}

void SetHideFlag(bool on) {
    TheSettings().hideBinaryLayer = on;
    ShowLayerChange();
}
