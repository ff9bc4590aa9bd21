#include "measure/magic_contour.h"

std::optional<std::vector<QPointF>> MagicContour(const QImage&, QPoint, QPoint, double) {
    // TODO: region growing and boundary tracing land in the next step.
    return std::nullopt;
}

bool AddMagicContourObject(QPoint, QPoint) {
    return false;
}
