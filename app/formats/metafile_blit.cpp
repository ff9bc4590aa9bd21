// Bitmaps and raster operations drawn on the canvas.
#include "formats/metafile_state.h"

namespace metafile {

namespace {

// Maps the GDI raster operation codes that have a Qt raster composition mode onto it; every other
// code, plain source copy included, draws with ordinary source-over.
QPainter::CompositionMode CompositionFor(uint32_t rasterOperation) {
    switch (rasterOperation) {
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT:
    case PATINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    case DSTINVERT:
        return QPainter::RasterOp_NotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

} // namespace

// A negative destination width or height asks for a mirrored drawing. The image is flipped
// instead, and the source rectangle is reflected to match. For example, in an image 100 wide,
// source columns 10..30 become 70..90 (100 − 30 = 70), and the destination is then normalised to
// positive extents.
void Canvas::DrawDib(const DibDraw& draw) {
    if (draw.image.isNull())
        return;
    QRectF destination = draw.destination;
    QRectF source = draw.source;
    if (source.width() <= 0 || source.height() <= 0 || destination.width() == 0 ||
        destination.height() == 0)
        return;
    QImage image = draw.image;
    const bool mirrorX = destination.width() < 0;
    const bool mirrorY = destination.height() < 0;
    if (mirrorX || mirrorY) {
        image = image.mirrored(mirrorX, mirrorY);
        if (mirrorX)
            source.moveLeft(image.width() - source.right());
        if (mirrorY)
            source.moveTop(image.height() - source.bottom());
        destination = destination.normalized();
    }
    // Both the transform and the mapped destination are checked before the painter is touched, so
    // a refused draw leaves the painter's state unchanged.
    const QTransform t = LogicalToOutput();
    if (!SaneTransform(t) || !SaneRect(t.mapRect(destination)))
        return;
    painter_.setTransform(t);
    painter_.setCompositionMode(CompositionFor(draw.rasterOperation));
    painter_.drawImage(destination, image, source);
    // The mode is reset to source-over so the raster operation does not leak into later drawing.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Fills rect with a brush chosen by the raster operation. Black and white come from the operation
// itself; the other operations use the device context's current brush.
void Canvas::PatBlt(const QRectF& rect, uint32_t rasterOperation) {
    const QTransform t = LogicalToOutput();
    if (!SaneTransform(t) || !SaneRect(t.mapRect(rect.normalized())))
        return;
    painter_.setTransform(t);
    QBrush brush;
    switch (rasterOperation) {
    case BLACKNESS:
        brush = QBrush(Qt::black);
        break;
    case WHITENESS:
        brush = QBrush(Qt::white);
        break;
    // RasterOp_NotDestination inverts the destination without reading the source, so the white
    // only gives fillPath something to paint.
    case DSTINVERT:
        brush = QBrush(Qt::white);
        break;
    default:
        // With a null current brush the operation has nothing to paint, so nothing is drawn.
        if (dc.brush.kind == Brush::Kind::Null)
            return;
        brush = MakeBrush(dc.brush);
        break;
    }
    painter_.setCompositionMode(CompositionFor(rasterOperation));
    painter_.fillPath(RectPath(rect), brush);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Returns false only for a damaged bitmap. An unsupported one is skipped, and the call still
// returns true. When sourceRowsFromBottom is set and the bitmap was stored bottom-up, the source
// rectangle counts rows in stored order, but the decoded image is already upright, so the
// rectangle is reflected. For example, with height 50, stored rows 0..10 become rows 40..50.
bool DrawDecodedDib(Canvas& canvas, const DecodedDib& dib, DibDraw draw,
                    bool sourceRowsFromBottom) {
    if (dib.status == DibStatus::Damaged)
        return false;
    if (dib.status == DibStatus::Unsupported)
        return true;
    draw.image = dib.image;
    if (sourceRowsFromBottom && dib.bottomUp)
        draw.source.moveTop(dib.image.height() - draw.source.bottom());
    canvas.DrawDib(draw);
    return true;
}

} // namespace metafile
