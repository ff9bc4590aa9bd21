// Reading a document file's data and image streams. Nothing read is trusted:
// every length is checked against its field, sizes against what the input
// can justify, and a layer is taken only together with a matching image size.
#include "document/document_file.h"
#include "document/document_operations.h"
#include "document/image_memory_limit.h"
#include "formats/document_record_tags.h"
#include "formats/document_records.h"
#include "model/layer_compression.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/layer_compression.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace {

QString DamagedLayerText() {
    return QStringLiteral("The binary layer of this document is damaged; it was not read.");
}

// Messages are suppressed while restoring, and also when no showMessage hook is set; in either
// case the text is dropped without any other effect.
void ShowMessage(bool restore, const QString& text) {
    if (!restore && TheDocumentFileHooks().showMessage)
        TheDocumentFileHooks().showMessage(text);
}

// Tool ids of older files and what they are now.
ToolType MapOldToolId(int32_t stored) {
    // Only the listed ids are rewritten. Every other value, including ids already in the current
    // numbering, is returned unchanged, so a file written with current ids reads the same.
    switch (stored) {
    case 5022:
        return tool::Unit;
    case 5023:
        return tool::Length;
    case 5024:
        return tool::Middle;
    case 5025:
        return tool::Angle;
    case 5026:
        return tool::Path;
    case 5027:
        return tool::Area;
    case 5028:
        return tool::Center;
    case 5029:
        return tool::Perpendicular;
    case 5035:
        return tool::Circle;
    case 5038:
        return tool::Marker1;
    case 5039:
        return tool::Marker2;
    case 5040:
        return tool::Rectangle;
    default:
        return stored;
    }
}

// Only a record of exactly 16 bytes is accepted: four bytes for data1, two each for data2 and
// data3, then the eight bytes of data4, the layout GuidBytes writes. Any other size leaves the
// guid as it was and returns false.
bool ReadGuid(std::span<const uint8_t> data, QUuid& guid) {
    if (data.size() != 16)
        return false;
    guid = QUuid(LoadUInt32(data.data()), LoadUInt16(data.data() + 4), LoadUInt16(data.data() + 6),
                 data[8], data[9], data[10], data[11], data[12], data[13], data[14], data[15]);
    return true;
}

bool AppendPoints(std::span<const uint8_t> data, std::vector<QPointF>& points) {
    // A length that is not a whole number of 16-byte points refuses the entire record and leaves
    // `points` untouched. For example, 48 bytes give three points, while 50 bytes give none.
    if (data.size() % 16 != 0)
        return false;
    // Doubled when full: a path stored in thousands of continuation records
    // is read in linear time instead of being copied at every record.
    const size_t needed = points.size() + data.size() / 16;
    // Example: with size 100 and capacity 100, a record of 10 points needs 110, so capacity
    // becomes max(110, 200) = 200, and the next nine such records need no reallocation.
    if (needed > points.capacity())
        points.reserve(std::max(needed, 2 * points.capacity()));
    for (size_t offset = 0; offset < data.size(); offset += 16) {
        double x = 0;
        double y = 0;
        ReadPoint(data.subspan(offset, 16), x, y);
        points.emplace_back(x, y);
    }
    return true;
}

void ReadFiniteDouble(std::span<const uint8_t> data, double& value) {
    // A record of the wrong size, or one holding NaN or an infinity, keeps the previous value, so
    // a damaged record never replaces a usable default.
    double read = 0;
    if (ReadDouble(data, read) && std::isfinite(read))
        value = read;
}

// The layer's records as they arrive; the pixels are inflated when the
// compressed bytes are complete.
struct PendingLayer {
    // These come from LayerByteCount and LayerCompressedLength and stay 0 until those records
    // arrive; install does nothing until both are positive.
    int32_t byteCount = 0;
    int32_t compressedLength = 0;
    std::vector<uint8_t> longForm; // collected LayerPixelsLong records
    // Set by any refusal or failed inflation; it is reported once, after the whole stream has been
    // read.
    bool damaged = false;

    // A layer has a byte per pixel of the image, whose size records come
    // first: a count that is not width x height is damage, and is refused
    // before anything is inflated (a small stream can claim gigabytes).
    void install(std::span<const uint8_t> compressed, const Document& document,
                 BinaryLayer& layer) {
        // A missing count or length is not treated as damage: the pixels are silently not taken.
        if (byteCount < 1 || compressedLength < 1)
            return;
        // The product is formed in 64 bits because width x height can overflow int32. For example,
        // 50000 x 50000 = 2.5e9 exceeds the int32 range.
        if (static_cast<int64_t>(byteCount) !=
            static_cast<int64_t>(document.width) * document.height) {
            damaged = true;
            return;
        }
        // The expected byte count goes to UncompressLayer. If it fails, the previous pixels stay
        // and the layer is marked damaged.
        std::optional<std::vector<uint8_t>> pixels = UncompressLayer(compressed, byteCount);
        if (pixels)
            layer.pixels = std::move(*pixels);
        else
            damaged = true;
    }
};

// Returns false for tags that do not belong to an object and for several malformed fields. The
// caller ignores the result, so a bad record only loses its own field.
bool ReadObjectRecord(const Record& record, uint16_t previousTag, MeasureObject& object) {
    const std::span<const uint8_t> data = record.data;
    switch (record.tag) {
    case doctag::ObjectGuid:
        return ReadGuid(data, object.guid);
    case doctag::ObjectLabel:
        object.label = ReadString(data, LabelCapacity);
        return true;
    case doctag::ObjectInfoText:
        object.infoText = ReadString(data, InfoTextCapacity);
        return true;
    case doctag::ObjectUnit:
        object.unit = ReadString(data, UnitCapacity);
        return true;
    case doctag::ObjectColor: {
        int32_t color = 0;
        // An unreadable colour keeps the colour CreateObject gave, yet still counts as handled.
        if (ReadInt32(data, color))
            object.color = static_cast<ColorRef>(color);
        return true;
    }
    case doctag::ObjectPointsToFinish:
        return ReadInt32(data, object.pointsToFinish);
    case doctag::ObjectPointCount:
        return true; // the point records give the count
    case doctag::ObjectPoints: {
        // ObjectPoints replaces the list rather than appending to it, so a repeated ObjectPoints
        // record cannot double the points. A malformed record leaves the earlier list in place.
        std::vector<QPointF> points;
        if (AppendPoints(data, points))
            object.points = std::move(points);
        return true;
    }
    case doctag::ObjectPointsContinued:
        // Continuations are taken only directly after ObjectPoints or another continuation. A
        // stray one cannot add points to a list it does not follow.
        if (previousTag == doctag::ObjectPoints || previousTag == doctag::ObjectPointsContinued)
            AppendPoints(data, object.points);
        return true;
    case doctag::ObjectAuxPoint:
        return ReadPoint(data, object.auxX, object.auxY);
    case doctag::ObjectCenterFound:
        return ReadBool(data, object.centerFound);
    case doctag::ObjectRadiusMin:
        return ReadDouble(data, object.radiusMin);
    case doctag::ObjectRadiusMax:
        return ReadDouble(data, object.radiusMax);
    case doctag::ObjectCenterSeX:
        return ReadDouble(data, object.centerSeX);
    case doctag::ObjectCenterSeY:
        return ReadDouble(data, object.centerSeY);
    case doctag::ObjectInfoBoxVisible:
        return ReadBool(data, object.infoBoxVisible);
    case doctag::ObjectInfoBoxText:
        object.infoBoxText = ReadString(data);
        return true;
    case doctag::ObjectInfoAnchor:
        return ReadPoint(data, object.infoAnchorX, object.infoAnchorY);
    case doctag::ObjectInfoTextSize:
        return ReadRect(data, object.infoTextSize);
    case doctag::ObjectInfoBoxRect:
        return ReadRect(data, object.infoBoxRect);
    case doctag::ObjectSelected:
        return ReadBool(data, object.selected);
    case doctag::ObjectMarked:
        return ReadBool(data, object.marked);
    case doctag::ObjectMeasures:
        // The measures are taken only when the record holds exactly MeasureSlotCount doubles;
        // otherwise the object keeps the values it was created with.
        if (data.size() == sizeof(double) * MeasureSlotCount)
            std::memcpy(object.measures.data(), data.data(), data.size());
        return true;
    default:
        return false;
    }
}

} // namespace

// Records are applied in stream order, so a later duplicate overwrites an earlier one. `restore`
// decides whether FileName and Modified are taken and whether messages are shown.
void ReadDataStream(std::span<const uint8_t> bytes, Document& document, bool restore) {
    RecordReader reader(bytes);
    PendingLayer layer;
    // Object records belong to the object of the last 8000; before the first
    // one there is none, and they are skipped.
    MeasureObject* current = nullptr;
    // Starts at 0, so a continuation record at the very start of the stream has no predecessor and
    // is dropped.
    uint16_t previousTag = 0;
    while (std::optional<Record> record = reader.next()) {
        const std::span<const uint8_t> data = record->data;
        const uint16_t tag = record->tag;
        switch (tag) {
        case doctag::FileName:
            // File name and modified flag are taken only when restoring; on an ordinary read these
            // records are ignored.
            if (restore)
                document.fileName = ReadString(data, PathCapacity);
            break;
        case doctag::Modified:
            if (restore)
                ReadBool(data, document.modified);
            break;
        case doctag::ZoomPercent:
            ReadFiniteDouble(data, document.zoomPercent);
            break;
        case doctag::Brightness:
            ReadFloat(data, document.brightness);
            break;
        case doctag::Contrast:
            ReadFloat(data, document.contrast);
            break;
        case doctag::UnitValue:
            ReadFiniteDouble(data, document.calibration.unitValue);
            break;
        case doctag::PixelsPerUnit: {
            // Every measure divides by it: only a positive number is taken.
            double value = 0;
            // Example: a stored 0, -3 or NaN keeps the previous calibration, so later divisions
            // never see zero or a negative value.
            if (ReadDouble(data, value) && std::isfinite(value) && value > 0)
                document.calibration.pixelsPerUnit = value;
            break;
        }
        case doctag::UnitName:
            document.calibration.unitName = ReadString(data, UnitNameCapacity);
            break;
        case doctag::UnitAbbreviation:
            document.calibration.unitAbbreviation = ReadString(data, UnitAbbreviationCapacity);
            break;
        case doctag::FrameTopLeft:
        // The four consecutive tags are the corners in order, so tag - FrameTopLeft indexes
        // frameCorners from 0 to 3.
        case doctag::FrameTopLeft + 1:
        case doctag::FrameTopLeft + 2:
        case doctag::FrameTopLeft + 3:
            ReadPoint(data, document.frameCorners[tag - doctag::FrameTopLeft]);
            break;
        case doctag::Width:
            // Width and Height set the origin to the bottom-left corner. For example, a height of
            // 600 gives the origin (0, 600). An Origin record only overrides this when it comes
            // after them, as the writer orders it.
            if (ReadInt32(data, document.width))
                document.origin.setX(0.0);
            break;
        case doctag::Height:
            if (ReadInt32(data, document.height))
                document.origin.setY(static_cast<double>(document.height));
            break;
        case doctag::Origin:
            ReadPoint(data, document.origin);
            break;
        case doctag::LayerUpperThreshold:
            ReadInt32(data, document.binaryLayer.upperThreshold);
            break;
        case doctag::LayerLowerThreshold:
            ReadInt32(data, document.binaryLayer.lowerThreshold);
            break;
        case doctag::LayerByteCount:
            // The count is only stored here; install compares it with width x height when the
            // pixels arrive.
            ReadInt32(data, layer.byteCount);
            break;
        case doctag::LayerCompressedLength:
            ReadInt32(data, layer.compressedLength);
            // A new length discards any partly collected bytes, so pieces from two announcements
            // are never joined.
            layer.longForm.clear();
            break;
        case doctag::LayerPixels:
            layer.install(data, document, document.binaryLayer);
            break;
        case doctag::LayerPixelsLong:
            // Collected up to the announced length, never beyond it.
            if (layer.compressedLength > 0 && layer.longForm.size() + data.size() <=
                                                  static_cast<size_t>(layer.compressedLength)) {
                layer.longForm.insert(layer.longForm.end(), data.begin(), data.end());
                if (layer.longForm.size() == static_cast<size_t>(layer.compressedLength)) {
                    layer.install(layer.longForm, document, document.binaryLayer);
                    // Assigning an empty vector frees the buffer. Leaving it empty also keeps the
                    // final check from treating a completed layer as unfinished.
                    layer.longForm = {};
                }
            }
            break;
        case doctag::Annotation:
            // An Annotation record replaces the whole text; only continuations that follow it
            // directly extend it.
            document.annotationText = QByteArray(reinterpret_cast<const char*>(data.data()),
                                                 static_cast<qsizetype>(data.size()));
            break;
        case doctag::AnnotationContinued:
            if (previousTag == doctag::Annotation || previousTag == doctag::AnnotationContinued)
                document.annotationText.append(reinterpret_cast<const char*>(data.data()),
                                               static_cast<qsizetype>(data.size()));
            break;
        case doctag::AnnotationPlacement:
            // Only a record of exactly four int32 values is taken; any other size keeps the
            // previous placement.
            if (data.size() == 16) {
                std::array<int32_t, 4> values{};
                ReadInt32Array(data, values);
                document.annotationPlacement = {values[0], values[1], values[2], values[3]};
            }
            break;
        case doctag::ObjectToolType: {
            int32_t type = 0;
            // Without this reset, the records of the unreadable object would be written into the
            // previous one.
            if (!ReadInt32(data, type)) {
                current = nullptr; // its records cannot be told from the previous object's
                break;
            }
            // The object starts with CreateObject's defaults; only the fields that have records
            // are overwritten.
            MeasureObject object = CreateObject(0);
            object.toolType = MapOldToolId(type);
            // Each new object goes to the front, so document.objects holds the objects in the
            // reverse order of their ObjectToolType records.
            document.objects.push_front(std::move(object));
            current = &document.objects.front();
            break;
        }
        default:
            if (current)
                ReadObjectRecord(*record, previousTag, *current);
            break; // everything else is skipped by its length
        }
        // Updated for every record, skipped ones included, so a continuation must follow its start
        // with nothing in between.
        previousTag = tag;
    }
    if (!layer.longForm.empty())
        layer.damaged = true; // its compressed bytes never all arrived
    if (layer.damaged)
        ShowMessage(restore, DamagedLayerText());
}

// Reads the data stream as raw bytes and decodes the image stream, without touching the document.
// Any failure shows its message unless restoring and returns nothing.
std::optional<StoredDocument> ReadStoredDocument(UKStorage* storage, bool restore) {
    UKStream* stream = OpenStream(storage, DataStreamName);
    if (!stream) {
        ShowMessage(restore, QStringLiteral("Cannot open Data Stream."));
        return std::nullopt;
    }
    StoredDocument stored;
    // The stream lies inside the file, so its size is justified by the input.
    stored.data.resize(FIOLEFileSize(stream));
    stored.data.resize(
        FIOLERead(stream, stored.data.data(), static_cast<uint32_t>(stored.data.size())));
    CloseStream(&stream);

    stream = OpenStream(storage, ImageStreamName);
    if (!stream) {
        ShowMessage(restore, QStringLiteral("Cannot open Image Stream B."));
        return std::nullopt;
    }
    // Uninitialized skips filling the buffer with zeros; the resize on the next line keeps only
    // the bytes actually read.
    QByteArray png(static_cast<qsizetype>(FIOLEFileSize(stream)), Qt::Uninitialized);
    png.resize(FIOLERead(stream, png.data(), static_cast<uint32_t>(png.size())));
    CloseStream(&stream);

    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader imageReader(&buffer);
    LimitedDecode decoded = ReadImageWithinMemoryLimit(imageReader);
    // A valid refused size means the decoder declined the image as too large for the memory limit;
    // its size goes into the message.
    if (decoded.refusedSize.isValid()) {
        ShowMessage(restore, ImageTooLargeText(decoded.refusedSize));
        return std::nullopt;
    }
    stored.image = std::move(decoded.image);
    // A failed decode shows the same message as a missing stream.
    if (stored.image.isNull()) {
        ShowMessage(restore, QStringLiteral("Cannot open Image Stream B."));
        return std::nullopt;
    }
    return stored;
}

void InstallStoredDocument(StoredDocument stored, bool restore) {
    Document& document = TheDocument();
    // The data stream is parsed before the image is installed, so the layer was checked against
    // the stored size. The display and composite images are cleared so that they are rebuilt from
    // the new image.
    ReadDataStream(stored.data, document, restore);
    stored.data = {};
    document.image = std::move(stored.image);
    document.displayImage = QImage();
    document.compositeImage = QImage();

    // The stored size wins over the image's own (NormaliseImage scales),
    // unless it is damage: not positive, or more than four times the
    // image's pixels (a megapixel at least), which would allocate far more
    // than the file can justify.
    const int64_t imagePixels =
        static_cast<int64_t>(document.image.width()) * document.image.height();
    const int64_t storedPixels = static_cast<int64_t>(document.width) * document.height;
    // Example: a 1000 x 800 image has 800000 pixels, so the bound is max(3200000, 1048576). A
    // stored 4000 x 3000 (12000000) is refused, and the image's own size is used instead. A 100 x
    // 100 image still allows up to 1048576 stored pixels.
    if (document.width < 1 || document.height < 1 ||
        storedPixels > std::max<int64_t>(4 * imagePixels, 1 << 20)) {
        document.width = document.image.width();
        document.height = document.image.height();
    }
    // A layer lives only together with an image of its size.
    if (document.binaryLayer.exists() &&
        document.binaryLayer.byteCount() !=
            static_cast<int64_t>(document.width) * document.height) {
        document.binaryLayer.pixels.clear();
        document.binaryLayer.pixels.shrink_to_fit();
        ShowMessage(restore, DamagedLayerText());
    }
}

bool ReadDocumentStreams(UKStorage* storage, bool restore) {
    std::optional<StoredDocument> stored = ReadStoredDocument(storage, restore);
    // On failure the document is fully reset, objects and calibration included, and false tells
    // the caller that nothing was read.
    if (!stored) {
        ResetDocument(false);
        return false;
    }
    InstallStoredDocument(std::move(*stored), restore);
    return true;
}
