// Objects drawn into an image: document thumbnails and flattened exports.
#include "measure/object_drawing.h"

#include "model/document.h"

#include <QPainter>

void RenderObjectsOnto(QImage& image, const ObjectList& objects, RenderVariant variant,
                       int enlargeTextPercent) {
    if (image.isNull() || objects.empty())
        return;
    // QPainter cannot draw into palette or one-bit images.
    const bool paintable = image.depth() >= 15;
    QImage converted;
    if (!paintable)
        converted = image.convertToFormat(QImage::Format_RGB32);
    QImage& canvas = paintable ? image : converted;

    const bool thumbnail = variant == RenderVariant::Thumbnail;
    const DrawResources resources =
        thumbnail ? ScreenDrawResources() : ExportDrawResources(enlargeTextPercent);
    const DrawMode mode = thumbnail ? DrawMode::Screen : DrawMode::Print;
    const ViewMapping mapping{100.0, 0, 0};
    {
        QPainter painter(&canvas);
        // Later objects paint over earlier ones.
        for (const MeasureObject& object : objects)
            DrawObject(painter, object, mode, QPointF(), mapping, resources);
    }
    if (!paintable)
        image = converted;
}

void RenderObjectsOnto(QImage& image, RenderVariant variant, int enlargeTextPercent) {
    RenderObjectsOnto(image, TheDocument().objects, variant, enlargeTextPercent);
}
