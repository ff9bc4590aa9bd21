#include "binary/binary_display.h"

#include "imaging/display_image.h"
#include "imaging/pixel_access.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"
#include "model/undo_stack.h"

#include <cstring>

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

QImage OverlaidCopy(const QImage& display, const BinaryLayer& layer) {
    QImage composite = CopyImage(display);
    std::optional<PixelView> view = LockPixels(composite, PixelAccess::Write);
    if (!view)
        return {};
    const uint8_t* mask = layer.pixels.data();
    for (int y = 0; y < view->height; ++y, mask += view->width) {
        uint8_t* row = view->row(y);
        for (int x = 0; x < view->width; ++x)
            if (mask[x] == 255)
                PaintRed(row + 3 * x);
    }
    return composite;
}

QImage LayerAlone(int width, int height, const BinaryLayer& layer) {
    QImage composite = NewImage(width, height);
    std::optional<PixelView> view = LockPixels(composite, PixelAccess::Write);
    if (!view)
        return {};
    const uint8_t* mask = layer.pixels.data();
    for (int y = 0; y < height; ++y, mask += width) {
        uint8_t* row = view->row(y);
        std::memset(row, 255, static_cast<size_t>(width) * 3);
        for (int x = 0; x < width; ++x)
            if (mask[x] == 255)
                PaintRed(row + 3 * x);
    }
    return composite;
}

} // namespace

QImage CompositeOf(const QImage& display, const BinaryLayer& layer, bool overlay, bool hide) {
    if (display.isNull())
        return {};
    if (!LayerFits(display, layer) || hide)
        return display;
    if (overlay)
        return OverlaidCopy(display, layer);
    return LayerAlone(display.width(), display.height(), layer);
}

void BuildComposite() {
    Document& document = TheDocument();
    if (document.displayImage.isNull() && document.hasImage())
        document.displayImage =
            DisplayImageOf(document.image, document.brightness, document.contrast);
    const Settings& settings = TheSettings();
    document.compositeImage = CompositeOf(document.displayImage, document.binaryLayer,
                                          settings.overlayBinaryImage, settings.hideBinaryLayer);
}

void ShowLayerChange() {
    BuildComposite();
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
