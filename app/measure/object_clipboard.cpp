/*
 * Builds, parses and pastes the clipboard block of measuring objects, and sizes the picture of the
 * selection. BuildObjectBlock counts the travelling objects first so the whole block is allocated
 * at once, then fills entries and points through two cursors. ParseObjectBlock reads the same
 * layout back, checking every count against the bytes left before it reads or allocates.
 * PasteObjectBlock parses first and records its undo entry only after a non-empty parse, so a
 * damaged block leaves the document untouched. The Put/Get helpers fix the byte order to
 * little-endian and carry doubles by their bit pattern.
 */
#include "measure/object_clipboard.h"

#include "measure/compute_measures.h"
#include "measure/info_anchor.h"
#include "measure/object_drawing.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/tool_names.h"
#include "model/undo_stack.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Only selected, undeleted objects go into the block or the picture; BuildObjectBlock and
// ClipboardPictureRect share this test.
bool Travels(const MeasureObject& object) {
    return object.selected && !object.deleted;
}

void PutInt32(char* at, int32_t value) {
    qToLittleEndian<qint32>(value, at);
}
void PutUInt32(char* at, uint32_t value) {
    qToLittleEndian<quint32>(value, at);
}
// bit_cast keeps the double's exact bits, so the value reads back bit for bit on a host of either
// byte order.
void PutDouble(char* at, double value) {
    qToLittleEndian<quint64>(std::bit_cast<quint64>(value), at);
}

int32_t GetInt32(const char* at) {
    return qFromLittleEndian<qint32>(at);
}
uint32_t GetUInt32(const char* at) {
    return qFromLittleEndian<quint32>(at);
}
double GetDouble(const char* at) {
    return std::bit_cast<double>(qFromLittleEndian<quint64>(at));
}

} // namespace

QByteArray BuildObjectBlock(const ObjectList& objects) {
    using namespace objectblock;
    qsizetype count = 0;
    qsizetype points = 0;
    for (const MeasureObject& object : objects) {
        if (Travels(object)) {
            ++count;
            points += object.pointCount();
        }
    }
    if (count == 0)
        return QByteArray();

    // Worked: two objects with 3 and 5 points give 16 x (8 + 4 + 2) = 224 bytes: a 32-byte header,
    // 64 bytes of entries and 128 of points. The '\0' fill supplies the header's zero bytes.
    QByteArray block(PointSize * (points + 2 * count + 2), '\0');
    char* data = block.data();
    PutInt32(data + CountOffset, static_cast<int32_t>(count));
    // Two cursors: entry advances 32 bytes per object, while point starts after all n entries and
    // advances 16 bytes per point, so each object's points follow those of the object before it.
    char* entry = data + HeaderSize;
    char* point = data + HeaderSize + EntrySize * count;
    for (const MeasureObject& object : objects) {
        if (!Travels(object))
            continue;
        PutInt32(entry, object.toolType);
        PutUInt32(entry + 4, object.color);
        PutInt32(entry + 8, object.pointCount());
        PutInt32(entry + 12, object.pointsToFinish);
        PutDouble(entry + 16, object.auxX);
        PutDouble(entry + 24, object.auxY);
        entry += EntrySize;
        for (const QPointF& p : object.points) {
            PutDouble(point, p.x());
            PutDouble(point + 8, p.y());
            point += PointSize;
        }
    }
    return block;
}

std::optional<std::vector<ClipboardObject>> ParseObjectBlock(const QByteArray& block) {
    using namespace objectblock;
    const qint64 size = block.size();
    if (size < HeaderSize)
        return std::nullopt;
    const char* data = block.constData();
    const int32_t count = GetInt32(data + CountOffset);
    // Checked against the size before anything is allocated, so an absurd
    // count costs nothing.
    if (count < 0 || count > (size - HeaderSize) / EntrySize)
        return std::nullopt;

    // available counts the whole points after the entries, and each entry's pointCount is taken
    // from it, so the running total never reads past the block. Worked: size 224 and count 2 give
    // pointsAt 96 and available 8; entries claiming 3 and then 6 points fail on the second (6 >
    // 5).
    qint64 pointsAt = HeaderSize + qint64(EntrySize) * count;
    qint64 available = (size - pointsAt) / PointSize;
    std::vector<ClipboardObject> objects;
    objects.reserve(static_cast<size_t>(count));
    // Entry k is found by its index, while pointsAt follows the points already consumed, in the
    // order BuildObjectBlock wrote them.
    for (int32_t k = 0; k < count; ++k) {
        const char* entry = data + HeaderSize + qint64(EntrySize) * k;
        const int32_t pointCount = GetInt32(entry + 8);
        if (pointCount < 0 || pointCount > available)
            return std::nullopt;
        available -= pointCount;

        ClipboardObject object;
        object.toolType = GetInt32(entry);
        object.color = GetUInt32(entry + 4);
        object.pointsToFinish = GetInt32(entry + 12);
        object.auxX = GetDouble(entry + 16);
        object.auxY = GetDouble(entry + 24);
        // One bad entry discards the whole block, not just that object.
        if (!IsMeasuringTool(object.toolType) || !std::isfinite(object.auxX) ||
            !std::isfinite(object.auxY))
            return std::nullopt;
        object.points.reserve(static_cast<size_t>(pointCount));
        for (int32_t i = 0; i < pointCount; ++i) {
            const char* point = data + pointsAt + qint64(PointSize) * i;
            const double x = GetDouble(point);
            const double y = GetDouble(point + 8);
            if (!std::isfinite(x) || !std::isfinite(y))
                return std::nullopt;
            object.points.emplace_back(x, y);
        }
        pointsAt += qint64(PointSize) * pointCount;
        objects.push_back(std::move(object));
    }
    return objects;
}

int PasteObjectBlock(const QByteArray& block) {
    const std::optional<std::vector<ClipboardObject>> entries = ParseObjectBlock(block);
    if (!entries || entries->empty())
        return 0;

    RecordUndo(UndoKind::ObjectsReplaced);
    Document& document = TheDocument();
    for (const ClipboardObject& entry : *entries) {
        MeasureObject object = CreateObject(entry.pointsToFinish);
        // Only the Unit dialog sets the calibration: a pasted unit line is a
        // plain length.
        object.toolType = entry.toolType == tool::Unit ? tool::Length : entry.toolType;
        object.color = entry.color;
        object.auxX = entry.auxX;
        object.auxY = entry.auxY;
        // Keeps the label within LabelCapacity - 1 characters.
        object.label = ToolName(object.toolType).left(LabelCapacity - 1);
        object.points = entry.points;
        // push_front puts each later entry before the earlier ones, so the pasted objects end up
        // at the head in reverse block order; measures are then computed on the listed element,
        // not on the moved-from local.
        document.objects.push_front(std::move(object));
        MeasureObject& listed = document.objects.front();
        ComputeMeasures(listed);
        UpdateInfoAnchor(listed);
    }
    document.modified = true;
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
    return static_cast<int>(entries->size());
}

QRect ClipboardPictureRect(const ObjectList& objects) {
    // Zoom 100 with no offset, so the screen boxes are in image pixels.
    const ViewMapping atFullSize{100.0, 0, 0};
    // The bounds start inverted so the first box replaces them; left > right after the loop means
    // no object contributed. Objects without points are skipped.
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    int bottom = std::numeric_limits<int>::min();
    for (const MeasureObject& object : objects) {
        if (!Travels(object) || object.points.empty())
            continue;
        const QRect box = ObjectScreenBox(object, atFullSize);
        left = std::min(left, box.left());
        top = std::min(top, box.top());
        right = std::max(right, box.right());
        bottom = std::max(bottom, box.bottom());
    }
    if (left > right)
        return QRect();
    // Worked: boxes spanning left -5 to right 40 become 0 to 45, keeping the width and moving the
    // whole picture right.
    if (left < 0) {
        right -= left;
        left = 0;
    }
    if (top < 0) {
        bottom -= top;
        top = 0;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
