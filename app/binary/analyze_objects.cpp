#include "binary/analyze_objects.h"

#include "binary/binary_display.h"
#include "binary/boundary_fill.h"
#include "binary/boundary_simplify.h"
#include "binary/boundary_tracer.h"
#include "document/document.h"
#include "document/document_events.h"
#include "document/undo_stack.h"
#include "measure/center_fit.h"
#include "measure/geometry.h"
#include "measure/object_operations.h"
#include "measure/polygon_measures.h"

#include <QPointF>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr uint8_t Set = 255;

// Eight layer bytes as one word: byte k of memory is bits 8k..8k+7.
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t OnesInEveryByte = 0x0101010101010101ull;
constexpr uint64_t HighBits = 0x8080808080808080ull;
constexpr uint64_t LowSevenBits = 0x7F7F7F7F7F7F7F7Full;

uint64_t LoadWord(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void StoreWord(uint8_t* bytes, uint64_t word) {
    std::memcpy(bytes, &word, sizeof word);
}

// The high bit of every byte of `word` that is 0, exactly (no carries
// between bytes).
uint64_t ZeroBytes(uint64_t word) {
    return ~(((word & LowSevenBits) + LowSevenBits) | word) & HighBits;
}

// High bits of the bytes that start a boundary: `word` holds bytes x..x+7,
// `left` bytes x-1..x+6.
uint64_t StartBytes(uint64_t word, uint64_t left) {
    return ZeroBytes(~word) & ZeroBytes(left);
}

// Buffers reused for every region of a run: nothing is allocated per pixel
// or, once they have grown, per region.
struct RunBuffers {
    std::vector<QPoint> boundary;
    std::vector<QPoint> vertices;
    std::vector<QPointF> polygon;
    PolygonFillScratch fill;
};

bool TouchesImageEdge(const std::vector<QPoint>& vertices, int width, int height) {
    for (const QPoint& v : vertices)
        if (v.x() == 0 || v.y() == 0 || v.x() == width - 1 || v.y() == height - 1)
            return true;
    return false;
}

// Twice the shoelace area of the polygon in square pixels, exactly: the
// vertices are integers, so every partial sum is an exact double and the
// calibrated area below equals PolygonMeasures' to the last bit.
double TwiceSignedArea(const std::vector<QPointF>& polygon) {
    double sum = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = polygon[i];
        const QPointF q = polygon[i + 1 < n ? i + 1 : 0];
        sum += q.y() * p.x() - q.x() * p.y();
    }
    return sum;
}

// The size limits that are on. The length (largest vertex distance) costs
// more than the area, so it is computed only when a length limit asks for
// it; the area is PolygonMeasures' formula either way.
bool PassesSizeLimits(const std::vector<QPointF>& polygon, const AnalysisSettings& settings,
                      double pixelsPerUnit) {
    const bool lengthLimit = settings.minimumLengthOn || settings.maximumLengthOn;
    const bool areaLimit = settings.minimumAreaOn || settings.maximumAreaOn;
    if (!lengthLimit && !areaLimit)
        return true;
    double area = 0, length = 0;
    if (lengthLimit) {
        const PolygonResult measures = PolygonMeasures(polygon, pixelsPerUnit);
        area = measures.area;
        length = measures.length;
    } else if (polygon.size() > 2) {
        area = std::abs(TwiceSignedArea(polygon)) * 0.5 / pixelsPerUnit / pixelsPerUnit;
    }
    if (settings.minimumAreaOn && area < settings.minimumArea)
        return false;
    if (settings.maximumAreaOn && area > settings.maximumArea)
        return false;
    if (settings.minimumLengthOn && length < settings.minimumLength)
        return false;
    if (settings.maximumLengthOn && length > settings.maximumLength)
        return false;
    return true;
}

// A region with more vertices than this fits its circle to this many points
// spaced evenly along its outline instead: the fit's work grows with the cube
// of its points (200 points: eight million triples; a ragged outline of
// 15,000 vertices: hours). Particles with fewer vertices are fitted to their
// vertices exactly as before.
constexpr std::size_t CircleFitMaximumPoints = 200;

// `count` points at equal distances along the closed polygon's outline,
// starting at its first vertex and following its order.
std::vector<QPointF> EvenlySpacedAlongOutline(const std::vector<QPointF>& polygon,
                                              std::size_t count) {
    const std::size_t n = polygon.size();
    const auto next = [&](std::size_t i) { return polygon[i + 1 < n ? i + 1 : 0]; };
    double perimeter = 0;
    for (std::size_t i = 0; i < n; ++i)
        perimeter += Distance(polygon[i], next(i));
    if (!(perimeter > 0)) // every vertex the same point
        return std::vector<QPointF>(polygon.begin(), polygon.begin() + std::ptrdiff_t(count));
    std::vector<QPointF> samples;
    samples.reserve(count);
    std::size_t edge = 0;
    double edgeStart = 0; // outline distance of polygon[edge]
    double edgeLength = Distance(polygon[0], next(0));
    for (std::size_t j = 0; j < count; ++j) {
        const double at = perimeter * static_cast<double>(j) / static_cast<double>(count);
        while (edge + 1 < n && edgeStart + edgeLength <= at) {
            edgeStart += edgeLength;
            ++edge;
            edgeLength = Distance(polygon[edge], next(edge));
        }
        const double t = edgeLength > 0 ? std::min((at - edgeStart) / edgeLength, 1.0) : 0.0;
        const QPointF from = polygon[edge], to = next(edge);
        samples.emplace_back(from.x() + t * (to.x() - from.x()),
                             from.y() + t * (to.y() - from.y()));
    }
    return samples;
}

// Replaces a Circle's vertices by the fitted circle: a point on it straight
// above the center, then the center. The radius is the mean distance from
// the center to the points fitted. False when no center can be fitted.
bool FitCircle(MeasureObject& object, double pixelsPerUnit) {
    if (object.points.size() > CircleFitMaximumPoints)
        object.points = EvenlySpacedAlongOutline(object.points, CircleFitMaximumPoints);
    if (!FitCenter(object, pixelsPerUnit))
        return false;
    const QPointF center(object.auxX, object.auxY);
    double sum = 0;
    for (const QPointF& v : object.points)
        sum += Distance(v, center);
    const double radius = sum / static_cast<double>(object.points.size());
    object.points = {QPointF(center.x(), center.y() - radius), center};
    return true;
}

class Analysis {
public:
    Analysis(ToolType type, const AnalysisSettings& settings, BinaryLayer& layer, int width,
             int height)
        : type_(type), settings_(settings), layer_{std::span<uint8_t>(layer.pixels), width, height},
          maxPoints_(MaxBoundaryPoints(width, height)),
          pixelsPerUnit_(TheDocument().calibration.pixelsPerUnit) {}

    int run() {
        for (int y = 1; y < layer_.height - 1; ++y)
            scanRow(y);
        restoreMarks();
        return objectsMade_;
    }

private:
    // Start pixels of a row: bytes 255 whose left neighbour is 0. Eight
    // columns are tested at once; the row is re-read after every region,
    // since a trace or a fill may have marked bytes of it.
    void scanRow(int y) {
        const uint8_t* row = layer_.row(y);
        const int end = layer_.width - 1;
        int x = 1;
        while (x + 8 <= end) {
            const uint64_t starts = StartBytes(LoadWord(row + x), LoadWord(row + x - 1));
            if (starts == 0) {
                x += 8;
                continue;
            }
            x += std::countr_zero(starts) / 8;
            region(QPoint(x, y));
            ++x;
        }
        for (; x < end; ++x)
            if (row[x] == Set && row[x - 1] == 0)
                region(QPoint(x, y));
    }

    void region(QPoint start) {
        if (!TraceBoundary(layer_, start, buffers_.boundary, maxPoints_))
            return; // abandoned: its marked pixels come back at the end
        SimplifyBoundary(buffers_.boundary, buffers_.vertices);
        const std::vector<QPoint>& vertices = buffers_.vertices;
        if (settings_.excludeBorderObjects &&
            TouchesImageEdge(vertices, layer_.width, layer_.height))
            return;
        std::vector<QPointF>& polygon = buffers_.polygon;
        polygon.assign(vertices.begin(), vertices.end());
        if (!PassesSizeLimits(polygon, settings_, pixelsPerUnit_))
            return;

        makeObject(polygon);
        if (!settings_.objectsContainObjects && vertices.size() > 2)
            MarkPolygonInterior(layer_, vertices, BoundaryMark, buffers_.fill);
    }

    void makeObject(const std::vector<QPointF>& polygon) {
        const bool firstAttempt = !attempted_;
        attempted_ = true;
        MeasureObject object = CreateObject(-1);
        object.toolType = type_;
        object.points = polygon;
        if (type_ == tool::Circle && !FitCircle(object, pixelsPerUnit_))
            return;
        Document& document = TheDocument();
        document.objectUnderConstruction = std::move(object);
        if (FinaliseObject(firstAttempt))
            ++objectsMade_;
    }

    // Every mark back to 255, eight bytes at a time.
    void restoreMarks() {
        uint8_t* bytes = layer_.bytes.data();
        const std::size_t size = layer_.bytes.size();
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            const uint64_t word = LoadWord(bytes + i);
            if (word == 0)
                continue;
            const uint64_t marks = ZeroBytes(word ^ (BoundaryMark * OnesInEveryByte));
            if (marks != 0)
                StoreWord(bytes + i, word | (marks >> 7) * 0xFF);
        }
        for (; i < size; ++i)
            if (bytes[i] == BoundaryMark)
                bytes[i] = Set;
    }

    ToolType type_;
    const AnalysisSettings& settings_;
    LayerPixels layer_;
    std::size_t maxPoints_;
    double pixelsPerUnit_;
    RunBuffers buffers_;
    bool attempted_ = false;
    int objectsMade_ = 0;
};

} // namespace

int AnalyzeObjects(ToolType type, const AnalysisSettings& settings) {
    Document& document = TheDocument();
    BinaryLayer& layer = document.binaryLayer;
    if (!layer.exists() || document.width <= 0 || document.height <= 0 ||
        layer.pixels.size() !=
            static_cast<std::size_t>(document.width) * static_cast<std::size_t>(document.height))
        return 0;
    // Objects are finalised through the slot of the object being drawn; one
    // the user has begun (a script can run mid-drawing) waits aside.
    std::optional<MeasureObject> drawing = std::move(document.objectUnderConstruction);
    document.objectUnderConstruction.reset();
    const int made = Analysis(type, settings, layer, document.width, document.height).run();
    document.objectUnderConstruction = std::move(drawing);
    if (made > 0)
        NotifyDocumentObservers(&DocumentObserver::statisticsInvalidated, true);
    return made;
}

bool AnalyzeObjectsCommand(const AnalysisDialog& dialog) {
    Document& document = TheDocument();
    if (!document.binaryLayer.exists())
        return false;
    RecordUndo(UndoKind::BinaryLayerChange);
    const std::optional<AnalysisSettings> chosen =
        dialog ? dialog(TheSettings().analysis) : std::nullopt;
    if (chosen) {
        TheSettings().analysis = *chosen;
        AnalyzeObjects(chosen->objectType, *chosen);
    }
    ShowLayerChange();
    document.modified = true;
    return true;
}
