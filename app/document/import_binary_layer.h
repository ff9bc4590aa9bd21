// Import Binary Layer from Image File (1316): takes over the binary layer of
// another document file, resampled onto the current image through both
// documents' calibrations and origins.
#pragma once

#include "model/binary_layer.h"

#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

// What the import reads from another document's data stream.
struct ImportedLayer {
    double pixelsPerUnit = 1.0; // 1052; 1 when absent or not a positive number
    int32_t width = 0;          // 2000
    int32_t height = 0;         // 2001
    QPointF origin;             // 2020; (0, height) when absent
    BinaryLayer layer;          // pixels width x height bytes, with 3000 and 3002
};

// Reads the records of a data stream up to the layer's pixels (3011, or the
// consecutive 3012 records of a layer too large for one record). Nothing when
// the stream holds no pixels, they do not inflate to the announced byte
// count, or that count is not width x height.
std::optional<ImportedLayer> ReadImportedLayer(std::span<const uint8_t> dataStream);

// The layer for an image of this size: pixel (x, y) takes the source's byte at
// sx = trunc((x - origin x) / pixelsPerUnit x source pixels per unit + source
// origin x), and sy likewise, when that lies inside the source; else 0.
std::vector<uint8_t> ResampleImportedLayer(const ImportedLayer& source, int width, int height,
                                           QPointF origin, double pixelsPerUnit);

// The command without its file dialog. Shows "Cannot open Storage file." or
// "Cannot open Data Stream." (TheDocumentFileHooks().showMessage) and returns
// false when the file or its stream cannot be opened. A stream without a
// usable layer changes nothing and shows nothing (false). Otherwise the
// resampled layer and its thresholds replace the current ones (no undo
// entry), the composite is rebuilt and `modified` set. Nothing without an
// image.
bool ImportBinaryLayer(const QString& path);
