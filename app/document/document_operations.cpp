#include "document/document_operations.h"

#include "measure/calibration_operations.h"
#include "measure/compute_measures.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/image_buffers.h"
#include "model/settings.h"
#include "model/undo_stack.h"

#include <QColorSpace>
#include <QPainter>

namespace {

void SetDefaultGeometry(Document& document) {
    const double width = document.width;
    const double height = document.height;
    document.origin = QPointF(0, height);
    document.frameCorners = {QPointF(0, 0), QPointF(width, 0), QPointF(0, height),
                             QPointF(width, height)};
}

// A new view state, except for what belongs to the window rather than to the
// document: whether it exists and the zoom it shows while fitting.
void ClearViewState(ViewState& view) {
    ViewState cleared;
    cleared.imageWindowExists = view.imageWindowExists;
    cleared.fitZoomPercent = view.fitZoomPercent;
    view = cleared;
}

// Formats whose pixels are 8-bit channels without alpha: converting them to
// BGR888 is exact.
bool IsOpaqueEightBitFormat(QImage::Format format) {
    switch (format) {
    case QImage::Format_BGR888:
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_Grayscale8:
        return true;
    default:
        return false;
    }
}

} // namespace

void ResetDocument(bool keepObjectsAndCalibration) {
    Document& document = TheDocument();
    const Settings& settings = TheSettings();

    document.image = QImage();
    document.displayImage = QImage();
    document.compositeImage = QImage();
    document.binaryLayer.pixels.clear();
    document.binaryLayer.pixels.shrink_to_fit();
    // The next image may have another size; kept buffers would only hold
    // memory meanwhile.
    ReleaseSpareImageBuffers();

    document.fileName.clear();
    document.modified = false;
    document.fileType = FileType::NotRecognised;

    document.zoomPercent = settings.defaultZoomOn ? settings.defaultZoomPercent : -1.0;

    document.currentTool = tool::Selection;
    document.brightness = 0.0f;
    document.contrast = 1.0f;
    document.lockMode = false;

    if (!keepObjectsAndCalibration)
        ResetCalibration();

    document.intensityCalibration = IntensityCalibration{};
    document.width = 0;
    document.height = 0;

    // Deleting objects sets `modified`: a reset of a document with objects
    // leaves it set until a loader clears it.
    if (!keepObjectsAndCalibration)
        DeleteAll();
    document.objectUnderConstruction.reset();
    ClearViewState(document.view);

    document.annotationText.clear();
    document.annotationChanged = false;
    document.annotationHasFocus = false;

    NotifyDocumentObservers(&DocumentObserver::currentToolChanged, document.currentTool);
    NotifyDocumentObservers(&DocumentObserver::documentReset);
}

void NormaliseImage() {
    Document& document = TheDocument();
    if (!document.hasImage())
        return;
    const QSize size = document.width > 0 && document.height > 0
                           ? QSize(document.width, document.height)
                           : document.image.size();
    if (size == document.image.size() && IsOpaqueEightBitFormat(document.image.format())) {
        // Nothing to scale and no alpha to flatten: a conversion gives the
        // very bytes the drawing below would, without a fill and a blend.
        if (document.image.format() != QImage::Format_BGR888) {
            QImage converted = document.image.convertToFormat(QImage::Format_BGR888);
            if (converted.isNull())
                return;
            document.image = std::move(converted);
        }
        // What the file said besides its pixels goes, as with the drawing:
        // the document's image has no colour space and the usual resolution.
        const QImage fresh(1, 1, QImage::Format_BGR888);
        document.image.setColorSpace(QColorSpace());
        document.image.setDotsPerMeterX(fresh.dotsPerMeterX());
        document.image.setDotsPerMeterY(fresh.dotsPerMeterY());
        document.image.setOffset(QPoint());
        document.displayImage = QImage();
        document.compositeImage = QImage();
        document.width = size.width();
        document.height = size.height();
        return;
    }
    QImage normalised(size, QImage::Format_BGR888);
    if (normalised.isNull())
        return;
    // Drawn onto black, as onto a new 24-bit bitmap: transparent pixels
    // become black instead of keeping the colour hidden under alpha 0.
    normalised.fill(Qt::black);
    {
        QPainter painter(&normalised);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), document.image);
    }
    document.image = std::move(normalised);
    document.displayImage = QImage();
    document.compositeImage = QImage();
    document.width = size.width();
    document.height = size.height();
}

bool SetImageFromBitmap(const QImage& bitmap) {
    if (bitmap.isNull())
        return false;
    // A copy of the caller's pixels, never shared with them, made before the
    // reset: without memory for it the open document stays.
    QImage copy = bitmap.format() == QImage::Format_BGR888
                      ? bitmap.copy()
                      : bitmap.convertToFormat(QImage::Format_BGR888);
    if (copy.isNull())
        return false;
    ResetDocument(false);
    Document& document = TheDocument();
    document.image = std::move(copy);
    document.width = document.image.width();
    document.height = document.image.height();
    SetDefaultGeometry(document);
    return true;
}

bool AskToSaveChanges(const DiscardCallbacks& callbacks) {
    const Document& document = TheDocument();
    // Without an image there is nothing a document file could keep (a
    // reset leaves `modified` set for the objects it deleted).
    if (document.hasImage() && (document.modified || document.annotationChanged)) {
        const DiscardAnswer answer =
            callbacks.askSaveChanges ? callbacks.askSaveChanges() : DiscardAnswer::No;
        if (answer == DiscardAnswer::Cancel)
            return false;
        if (answer == DiscardAnswer::Yes && !(callbacks.save && callbacks.save()))
            return false;
    }
    return true;
}

bool ConfirmDiscard(const DiscardCallbacks& callbacks) {
    if (!AskToSaveChanges(callbacks))
        return false;
    ClearUndo();
    return true;
}

void RecomputeAfterLoad() {
    for (MeasureObject& object : TheDocument().objects)
        if (!object.deleted)
            ComputeMeasures(object);
    NotifyDocumentObservers(&DocumentObserver::totalAreaChanged);
    NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
}
