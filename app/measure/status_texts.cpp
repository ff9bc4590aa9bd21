/*
 * Builds the status bar strings from the document. Image pixels are turned into calibrated units
 * using the document origin and its pixels per unit, and a calibration that is not positive counts
 * as 1. Every number is formatted through DoubleToStr.
 */
#include "measure/status_texts.h"

#include "model/document.h"
#include "model/measure_column.h"
#include "utilkit/utilkit.h"

namespace {
QString Number(double value, int decimals) {
    // The buffer is zero-filled, so the text stays terminated for fromUtf16, which reads up to the
    // first null.
    char16_t text[64] = {};
    DoubleToStr(text, 64, value, decimals);
    return QString::fromUtf16(text);
}

double PixelsPerUnit(const Document& document) {
    const double ppu = document.calibration.pixelsPerUnit;
    return ppu > 0 ? ppu : 1.0;
}
} // namespace

QString CursorPositionText(const Document& document, QPointF imagePoint) {
    const double ppu = PixelsPerUnit(document);
    const double x = (imagePoint.x() - document.origin.x()) / ppu;
    // Y is flipped because image y grows downward while calibrated y grows upward. Example: origin
    // (100,200), ppu 2 and point (110,180) give X 5 and Y 10.
    const double y = (document.origin.y() - imagePoint.y()) / ppu;
    return QStringLiteral("X: %1  Y: %2").arg(Number(x, 3), Number(y, 3));
}

QString SelectionCountText(int count) {
    if (count <= 0)
        return {};
    if (count == 1)
        return QStringLiteral("1 object selected");
    return QStringLiteral("%1 objects selected").arg(count);
}

QString TotalAreaText(const Document& document) {
    double sum = 0;
    bool any = false;
    for (const MeasureObject& object : document.objects) {
        if (!object.selected || object.deleted)
            continue;
        const double area = object.measure(column::Area);
        if (area == MissingValue)
            continue;
        sum += area;
        any = true;
    }
    if (!any)
        return {};
    const double ppu = PixelsPerUnit(document);
    const double imageArea = double(document.width) * document.height;
    // The area sum is in units², and multiplying by ppu² turns it back into pixels. Example: a sum
    // of 50 with ppu 2 gives 200 px; on a 100×20 image that is 10%.
    const double percent = imageArea > 0 ? sum * ppu * ppu * 100.0 / imageArea : 0.0;
    return QStringLiteral("Total area: %1 (%2%)").arg(Number(sum, 3), Number(percent, 1));
}
