/*
 * Imports the binary layer of another document file and fits it onto the current image.
 * ReadImportedLayer walks the data stream's records, collecting size, calibration, origin and
 * thresholds until the pixel record or records, which Inflate checks and uncompresses.
 * ResampleImportedLayer maps each target row and column to a source index through SourceIndexes
 * and copies bytes. ImportBinaryLayer opens the storage and stream, reads every byte, closes both,
 * then parses and resamples, and only on success replaces the document's layer and thresholds and
 * marks it modified.
 */
#include "document/import_binary_layer.h"

#include "binary/binary_display.h"
#include "document/document_file.h"
#include "formats/document_record_tags.h"
#include "formats/document_records.h"
#include "imaging/image_commit.h"
#include "model/document.h"
#include "model/layer_compression.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

// With no hook installed the message is dropped and the failure stays silent.
void ShowMessage(const QString& text) {
    if (TheDocumentFileHooks().showMessage)
        TheDocumentFileHooks().showMessage(text);
}

std::optional<ImportedLayer> Inflate(ImportedLayer&& imported, int32_t byteCount,
                                     std::span<const uint8_t> compressed) {
    // The count must equal width x height exactly; the product is taken in 64 bits so sizes such
    // as 70000 x 70000 cannot wrap in int32 and match by accident. For example, 640 x 480 needs a
    // byte count of 307200.
    if (byteCount < 1 || imported.width < 1 || imported.height < 1 ||
        static_cast<int64_t>(imported.width) * imported.height != byteCount)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> pixels = UncompressLayer(compressed, byteCount);
    if (!pixels)
        return std::nullopt;
    imported.layer.pixels = std::move(*pixels);
    return std::move(imported);
}

// The source column (or row) of each target column: -1 when outside.
std::vector<int32_t> SourceIndexes(int count, double origin, double pixelsPerUnit,
                                   double sourcePixelsPerUnit, double sourceOrigin,
                                   int sourceCount) {
    std::vector<int32_t> indexes(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        // Example: target origin 0, 2 pixels per unit, source 4 pixels per unit, source origin 10;
        // target column 3 gives 3 / 2 * 4 + 10 = 16. Values between -1 and 0 truncate to zero and
        // so take the first source column.
        const double position =
            std::trunc((i - origin) / pixelsPerUnit * sourcePixelsPerUnit + sourceOrigin);
        // Also false for NaN, so damaged origins map nothing.
        if (position >= 0 && position < sourceCount)
            indexes[i] = static_cast<int32_t>(position);
    }
    return indexes;
}

// Both calibrations pass through here, so SourceIndexes never divides by zero, a negative value or
// NaN.
double PositiveOrOne(double value) {
    return std::isfinite(value) && value > 0 ? value : 1.0;
}

} // namespace

std::optional<ImportedLayer> ReadImportedLayer(std::span<const uint8_t> dataStream) {
    ImportedLayer imported;
    bool originRead = false;
    int32_t byteCount = 0;
    int32_t compressedLength = 0;
    std::vector<uint8_t> longForm;
    RecordReader reader(dataStream);
    // Records are taken in stream order, and a repeated tag overwrites the earlier value. Anything
    // that follows the pixels is never read.
    while (std::optional<Record> record = reader.next()) {
        const std::span<const uint8_t> data = record->data;
        switch (record->tag) {
        case doctag::PixelsPerUnit: {
            double value = 0;
            if (ReadDouble(data, value))
                imported.pixelsPerUnit = PositiveOrOne(value);
            break;
        }
        case doctag::Width:
            ReadInt32(data, imported.width);
            break;
        case doctag::Height:
            ReadInt32(data, imported.height);
            break;
        case doctag::Origin:
            // Stays true once any origin record has parsed, even if a later one fails.
            originRead = ReadPoint(data, imported.origin) || originRead;
            break;
        case doctag::LayerUpperThreshold:
            ReadInt32(data, imported.layer.upperThreshold);
            break;
        case doctag::LayerLowerThreshold:
            ReadInt32(data, imported.layer.lowerThreshold);
            break;
        case doctag::LayerByteCount:
            ReadInt32(data, byteCount);
            break;
        case doctag::LayerCompressedLength:
            ReadInt32(data, compressedLength);
            // A new announced length restarts the long form and discards pieces already gathered.
            longForm.clear();
            break;
        case doctag::LayerPixels:
            // The default origin uses the height read so far.
            if (!originRead)
                imported.origin = QPointF(0, imported.height);
            return Inflate(std::move(imported), byteCount, data);
        case doctag::LayerPixelsLong:
            // Collected up to the announced length, never beyond it.
            if (compressedLength < 1 ||
                longForm.size() + data.size() > static_cast<size_t>(compressedLength))
                return std::nullopt;
            longForm.insert(longForm.end(), data.begin(), data.end());
            // Inflation starts as soon as the pieces reach exactly the announced length.
            if (longForm.size() == static_cast<size_t>(compressedLength)) {
                if (!originRead)
                    imported.origin = QPointF(0, imported.height);
                return Inflate(std::move(imported), byteCount, longForm);
            }
            break;
        default:
            break;
        }
    }
    // Reached when the stream ends before any pixels or before the long form is complete.
    return std::nullopt;
}

std::vector<uint8_t> ResampleImportedLayer(const ImportedLayer& source, int width, int height,
                                           QPointF origin, double pixelsPerUnit) {
    const double scale = PositiveOrOne(pixelsPerUnit);
    const double sourceScale = PositiveOrOne(source.pixelsPerUnit);
    const std::vector<int32_t> columns =
        SourceIndexes(width, origin.x(), scale, sourceScale, source.origin.x(), source.width);
    const std::vector<int32_t> rows =
        SourceIndexes(height, origin.y(), scale, sourceScale, source.origin.y(), source.height);
    // Target pixels whose row or column falls outside the source stay 0.
    std::vector<uint8_t> layer(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        // Indexes are computed once per row and column, so each pixel costs only a lookup and a
        // copy.
        if (rows[y] < 0)
            continue;
        const uint8_t* from =
            source.layer.pixels.data() + static_cast<size_t>(rows[y]) * source.width;
        uint8_t* to = layer.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            if (columns[x] >= 0)
                to[x] = from[columns[x]];
    }
    return layer;
}

bool ImportBinaryLayer(const QString& path) {
    Document& document = TheDocument();
    if (!document.hasImage())
        return false;
    WaitCursor wait;
    bool isStorage = false;
    UKStorage* storage = OpenStorage(path.toStdU16String().c_str(), &isStorage);
    if (!storage) {
        ShowMessage(QStringLiteral("Cannot open Storage file."));
        return false;
    }
    UKStream* stream = OpenStream(storage, DataStreamName);
    if (!stream) {
        CloseStorage(&storage);
        ShowMessage(QStringLiteral("Cannot open Data Stream."));
        return false;
    }
    std::optional<ImportedLayer> imported;
    try {
        // The stream lies inside the file, so its size is justified by the input.
        std::vector<uint8_t> bytes(FIOLEFileSize(stream));
        // The buffer shrinks to the count actually read, so a short read leaves fewer bytes to
        // parse rather than trailing zeros.
        bytes.resize(FIOLERead(stream, bytes.data(), static_cast<uint32_t>(bytes.size())));
        // Both handles are closed before parsing, so later failures need no cleanup.
        CloseStream(&stream);
        CloseStorage(&storage);
        imported = ReadImportedLayer(bytes);
        // A stream without a usable layer returns here silently and leaves the document untouched.
        if (!imported)
            return false;
        std::vector<uint8_t> layer =
            ResampleImportedLayer(*imported, document.width, document.height, document.origin,
                                  document.calibration.pixelsPerUnit);
        // Assigned only after resampling succeeded, so an allocation failure keeps the old layer.
        document.binaryLayer.pixels = std::move(layer);
    } catch (const std::bad_alloc&) {
        if (stream)
            CloseStream(&stream);
        if (storage)
            CloseStorage(&storage);
        return false;
    }
    // Thresholds change only after the pixels were replaced, so on every failure path both stay as
    // they were.
    document.binaryLayer.lowerThreshold = imported->layer.lowerThreshold;
    document.binaryLayer.upperThreshold = imported->layer.upperThreshold;
    ShowLayerChange();
    document.modified = true;
    return true;
}
