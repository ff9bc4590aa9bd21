// Writing the data stream and the image stream of a document file.
#include "document/document_file.h"
#include "formats/document_record_tags.h"
#include "formats/document_records.h"
#include "formats/png_writer.h"
#include "model/document.h"
#include "model/layer_compression.h"
#include "model/settings.h"

#include <cstring>

namespace {

void ShowMessage(bool silent, const QString& text) {
    if (!silent && TheDocumentFileHooks().showMessage)
        TheDocumentFileHooks().showMessage(text);
}

std::span<const uint8_t> AsBytes(const void* data, size_t size) {
    return {static_cast<const uint8_t*>(data), size};
}

// A GUID as Windows stores it: data1, data2 and data3 little-endian, then
// the eight bytes of data4.
std::vector<uint8_t> GuidBytes(const QUuid& guid) {
    std::vector<uint8_t> bytes;
    AppendUInt32(bytes, guid.data1);
    AppendUInt16(bytes, guid.data2);
    AppendUInt16(bytes, guid.data3);
    bytes.insert(bytes.end(), std::begin(guid.data4), std::end(guid.data4));
    return bytes;
}

// Thresholds, byte count and compressed length are written before any pixels, because the reader
// needs the count and length first. When compression fails, nothing of the layer is written, not
// even its thresholds.
void WriteLayer(RecordWriter& records, const BinaryLayer& layer) {
    std::optional<std::vector<uint8_t>> compressed = CompressLayer(layer.pixels);
    if (!compressed)
        return; // out of memory: the document is saved without its layer
    records.addInt32(doctag::LayerUpperThreshold, layer.upperThreshold);
    records.addInt32(doctag::LayerByteCount, layer.byteCount());
    records.addInt32(doctag::LayerLowerThreshold, layer.lowerThreshold);
    records.addInt32(doctag::LayerCompressedLength, static_cast<int32_t>(compressed->size()));
    // Data that fits in one record is written as LayerPixels. Longer data is split into
    // LayerPixelsLong records, which the reader joins until they reach the announced length.
    if (compressed->size() <= MaxRecordLength)
        records.add(doctag::LayerPixels, *compressed);
    else
        records.addSplit(doctag::LayerPixelsLong, doctag::LayerPixelsLong, *compressed);
}

void WriteObject(RecordWriter& records, const MeasureObject& object) {
    // The tool type comes first, because the reader starts a new object on it and skips object
    // records that come before any object.
    records.addInt32(doctag::ObjectToolType, object.toolType);
    records.add(doctag::ObjectGuid, GuidBytes(object.guid));
    records.addString(doctag::ObjectLabel, object.label, LabelCapacity);
    records.addString(doctag::ObjectInfoText, object.infoText, InfoTextCapacity);
    records.addString(doctag::ObjectUnit, object.unit, UnitCapacity);
    records.addInt32(doctag::ObjectColor, static_cast<int32_t>(object.color));
    records.addInt32(doctag::ObjectPointsToFinish, object.pointsToFinish);
    // The count is written even though the reader ignores it and counts the point records instead.
    records.addInt32(doctag::ObjectPointCount, object.pointCount());
    if (!object.points.empty()) {
        std::vector<uint8_t> points;
        points.reserve(object.points.size() * 16);
        for (const QPointF& point : object.points) {
            const double xy[2] = {point.x(), point.y()};
            const auto* raw = reinterpret_cast<const uint8_t*>(xy);
            points.insert(points.end(), raw, raw + 16);
        }
        // The 16 keeps the split between points: AppendPoints refuses any record whose length is
        // not a multiple of 16.
        records.addSplit(doctag::ObjectPoints, doctag::ObjectPointsContinued, points, 16);
    }
    records.addPoint(doctag::ObjectAuxPoint, object.auxX, object.auxY);
    records.addBool(doctag::ObjectCenterFound, object.centerFound);
    records.addDouble(doctag::ObjectRadiusMin, object.radiusMin);
    records.addDouble(doctag::ObjectRadiusMax, object.radiusMax);
    records.addDouble(doctag::ObjectCenterSeX, object.centerSeX);
    records.addDouble(doctag::ObjectCenterSeY, object.centerSeY);
    records.addBool(doctag::ObjectInfoBoxVisible, object.infoBoxVisible);
    // A null info-box text writes no record, so the reader keeps the object's default text.
    if (!object.infoBoxText.isNull())
        records.addString(doctag::ObjectInfoBoxText, object.infoBoxText, MaxRecordLength / 2);
    records.addPoint(doctag::ObjectInfoAnchor, object.infoAnchorX, object.infoAnchorY);
    records.addRect(doctag::ObjectInfoTextSize, object.infoTextSize);
    records.addRect(doctag::ObjectInfoBoxRect, object.infoBoxRect);
    records.addBool(doctag::ObjectSelected, object.selected);
    records.addBool(doctag::ObjectMarked, object.marked);
    // The measures are written as raw doubles; the reader takes them only at exactly
    // MeasureSlotCount doubles.
    records.add(doctag::ObjectMeasures,
                AsBytes(object.measures.data(), sizeof(double) * object.measures.size()));
}

// FIOLEWrite takes a 32-bit count, so the bytes go out in pieces of at most 1 GiB; for example,
// 2.5 GiB are written as 1, 1 and 0.5 GiB. A short write ends with false.
bool WriteAll(UKStream* stream, std::span<const uint8_t> bytes) {
    size_t offset = 0;
    while (offset < bytes.size()) {
        const auto chunk = static_cast<uint32_t>(std::min<size_t>(bytes.size() - offset, 1u << 30));
        if (FIOLEWrite(stream, bytes.data() + offset, chunk) != chunk)
            return false;
        offset += chunk;
    }
    return true;
}

} // namespace

// Width and Height are written before Origin, because reading them resets the origin, and before
// the layer, whose size is checked against them. Deleted objects are left out.
std::vector<uint8_t> BuildDataStream(const Document& document) {
    const Settings& settings = TheSettings();
    RecordWriter records;
    records.addString(doctag::FileName, document.fileName, PathCapacity);
    records.addBool(doctag::Modified, document.modified);
    records.addInt16(doctag::Signature, 1245);
    records.addInt16(doctag::FormatVersion, 1);
    records.addDouble(doctag::ZoomPercent, document.zoomPercent);
    records.addFloat(doctag::Brightness, document.brightness);
    records.addFloat(doctag::Contrast, document.contrast);
    records.addDouble(doctag::UnitValue, document.calibration.unitValue);
    records.addDouble(doctag::PixelsPerUnit, document.calibration.pixelsPerUnit);
    records.addString(doctag::UnitName, document.calibration.unitName, UnitNameCapacity);
    records.addString(doctag::UnitAbbreviation, document.calibration.unitAbbreviation,
                      UnitAbbreviationCapacity);
    for (int corner = 0; corner < 4; ++corner)
        records.addPoint(static_cast<uint16_t>(doctag::FrameTopLeft + corner),
                         document.frameCorners[corner]);
    records.addInt32(doctag::Width, document.width);
    records.addInt32(doctag::Height, document.height);
    records.addPoint(doctag::Origin, document.origin);
    if (document.binaryLayer.exists())
        WriteLayer(records, document.binaryLayer);
    if (!document.annotationText.isEmpty())
        records.addSplit(doctag::Annotation, doctag::AnnotationContinued,
                         AsBytes(document.annotationText.constData(),
                                 static_cast<size_t>(document.annotationText.size())));
    const AnnotationPlacement& placement = document.annotationPlacement;
    std::vector<uint8_t> placementBytes;
    // Each value is cast to uint32 so its bits are kept; the reader accepts the placement only as
    // exactly 16 bytes.
    for (int32_t value : {placement.left, placement.top, placement.width, placement.height})
        AppendUInt32(placementBytes, static_cast<uint32_t>(value));
    records.add(doctag::AnnotationPlacement, placementBytes);
    // These view settings are stored with each document. They are not among the tags
    // ReadDataStream handles, so its reading skips them.
    records.addBool(doctag::ShowCircleQuadrants, settings.showCircleQuadrants);
    records.addBool(doctag::ShowAreaCentroid, settings.showAreaCentroid);
    records.addInt32(doctag::InfoBoxIncludes, static_cast<int32_t>(settings.infoBoxIncludes));
    records.addBool(doctag::OverlayBinaryImage, settings.overlayBinaryImage);
    records.addBool(doctag::HideBinaryLayer, settings.hideBinaryLayer);
    for (const MeasureObject& object : document.objects)
        if (!object.deleted)
            WriteObject(records, object);
    return records.take();
}

bool WriteDocumentStreams(UKStorage* storage, bool silent) {
    // A document file without its image would open as nothing.
    std::optional<EncodedPng> image = EncodePng(TheDocument().image);
    if (!image) {
        // The message is shown only when there was an image to encode; a document without one
        // fails silently.
        if (TheDocument().hasImage())
            ShowMessage(silent, QString::fromLatin1(ImageStreamMemoryText));
        return false;
    }
    return WriteDocumentStreams(storage, *image, silent);
}

bool WriteDocumentStreams(UKStorage* storage, const EncodedPng& image, bool silent) {
    Document& document = TheDocument();
    UKStream* stream = CreateStream(storage, DataStreamName);
    if (!stream) {
        ShowMessage(silent, QStringLiteral("Cannot create Data Stream."));
        return false;
    }
    // The hook runs before the data stream is built, so annotationText holds the current text.
    if (TheDocumentFileHooks().fetchAnnotationText)
        TheDocumentFileHooks().fetchAnnotationText();
    const bool dataWritten = WriteAll(stream, BuildDataStream(document));
    CloseStream(&stream);
    // A failed data write returns false without a message, and no image stream is created.
    if (!dataWritten)
        return false;

    stream = CreateStream(storage, ImageStreamName);
    if (!stream) {
        ShowMessage(silent, QStringLiteral("Cannot create Image Stream."));
        return false;
    }
    // The PNG goes into the stream piece by piece, never whole in memory a
    // second time.
    const bool imageWritten = WritePng(
        image, [stream](std::span<const uint8_t> bytes) { return WriteAll(stream, bytes); });
    CloseStream(&stream);
    if (!imageWritten)
        ShowMessage(silent, QString::fromLatin1(ImageStreamWriteText));
    return imageWritten;
}
