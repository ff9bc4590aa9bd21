/*
 * Builds clipboard content from the document's selected objects and reads it back. CopyObjects
 * first checks that a selected, undeleted object exists. ObjectsMimeData then packs the private
 * block, an SVG and a PNG into one QMimeData. Both pictures come from DrawSelected, which draws in
 * print mode at zoom 100, shifted so the ClipboardPictureRect's top-left is the origin.
 * PasteObjects and CanPasteObjects look only for the private format.
 */
#include "measure/ui/object_clipboard_mime.h"

#include "measure/object_clipboard.h"
#include "measure/object_drawing.h"
#include "model/document.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>

namespace {

// The wait cursor for as long as the clipboard work lasts.
class WaitCursor {
public:
    // Copying is deleted, so each override cursor set here is restored exactly once, even when the
    // work returns early.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The picture's size: the width and height of the bounds, at least a pixel
// each, so that a horizontal or vertical line still makes a picture.
QSize PictureSize(const QRect& bounds) {
    // For example, bounds from (10,10) to (10,50) give a 1×40 picture rather than an empty one.
    return QSize(std::max(1, bounds.right() - bounds.left()),
                 std::max(1, bounds.bottom() - bounds.top()));
}

void DrawSelected(QPainter& painter, const ObjectList& objects, const QRect& bounds) {
    // Resources for zoom 100 match the 100.0 mapping, so objects are drawn at full size.
    const DrawResources resources = ExportDrawResources(100);
    const ViewMapping atFullSize{100.0, 0, 0};
    const QPointF shift(-bounds.left(), -bounds.top());
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const MeasureObject& object : objects) {
        // An object that is selected but deleted is left out of the picture.
        if (object.selected && !object.deleted)
            DrawObject(painter, object, DrawMode::Print, shift, atFullSize, resources);
    }
}

} // namespace

QByteArray ObjectsPictureSvg(const ObjectList& objects) {
    const QRect bounds = ClipboardPictureRect(objects);
    if (bounds.isNull())
        return QByteArray();
    const QSize size = PictureSize(bounds);
    QByteArray svg;
    QBuffer buffer(&svg);
    // The buffer writes straight into svg, which is returned after the generator has finished.
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(96);
    generator.setTitle(QStringLiteral("Orvalis objects"));
    {
        // The painter's scope must close before svg is returned: ending the painting writes the
        // end of the SVG document into the buffer.
        QPainter painter(&generator);
        DrawSelected(painter, objects, bounds);
    }
    return svg;
}

QImage ObjectsPictureImage(const ObjectList& objects) {
    const QRect bounds = ClipboardPictureRect(objects);
    if (bounds.isNull())
        return QImage();
    QImage image(PictureSize(bounds), QImage::Format_ARGB32_Premultiplied);
    // A picture too large to allocate yields a null image; it is returned as empty rather than
    // painted.
    if (image.isNull())
        return QImage();
    // A new ARGB image is not initialised, so it is cleared to transparent before drawing.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        DrawSelected(painter, objects, bounds);
    }
    return image;
}

QMimeData* ObjectsMimeData(const ObjectList& objects) {
    const QByteArray block = BuildObjectBlock(objects);
    // An empty block yields null; CopyObjects then reports failure and leaves the clipboard alone.
    if (block.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(ObjectsMimeType), block);
    // ObjectsPictureSvg gives an empty array for null bounds, and that array is stored as it is.
    data->setData(QStringLiteral("image/svg+xml"), ObjectsPictureSvg(objects));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // image/png is added only when saving succeeds; a null image fails to save and leaves the
    // format out.
    if (ObjectsPictureImage(objects).save(&buffer, "PNG"))
        data->setData(QStringLiteral("image/png"), png);
    return data;
}

bool CopyObjects() {
    const ObjectList& objects = TheDocument().objects;
    // This check comes before the wait cursor and before any clipboard work, so an empty selection
    // changes nothing.
    if (!std::any_of(objects.begin(), objects.end(),
                     [](const MeasureObject& o) { return o.selected && !o.deleted; }))
        return false;
    WaitCursor wait;
    QMimeData* data = ObjectsMimeData(objects);
    if (!data)
        return false;
    // The clipboard takes ownership of the QMimeData allocated in ObjectsMimeData.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

int PasteObjects() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString format = QString::fromLatin1(ObjectsMimeType);
    // Returns 0 both for an empty clipboard and for content without the private format.
    if (!data || !data->hasFormat(format))
        return 0;
    WaitCursor wait;
    return PasteObjectBlock(data->data(format));
}

bool CanPasteObjects() {
    // No paste is offered while a modal view operation runs, whatever the clipboard holds.
    if (TheDocument().view.modalOperation)
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(ObjectsMimeType));
}
