#include "binary/analysis_scan.h"

#include "binary/analysis_measuring.h"
#include "binary/binary_display.h"
#include "binary/boundary_fill.h"
#include "binary/boundary_tracer.h"
#include "measure/center_fit.h"
#include "measure/compute_measures.h"
#include "measure/geometry.h"
#include "measure/object_operations.h"
#include "measure/polygon_measures.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"
#include "model/tool_names.h"
#include "model/undo_stack.h"

#include <QImage>
#include <QPointF>
#include <QRandomGenerator64>
#include <QUuid>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace analysis;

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

#if !defined(__SSE2__)
// High bits of the bytes that start a boundary: `word` holds bytes x..x+7,
// `left` bytes x-1..x+6.
uint64_t StartBytes(uint64_t word, uint64_t left) {
    return ZeroBytes(~word) & ZeroBytes(left);
}
#endif

// Buffers reused for every region of a run: nothing is allocated per pixel
// or, once they have grown, per region (but for the points an object keeps).
struct RunBuffers {
    std::vector<QPoint> vertices;
    PolygonFillScratch fill;
};

PixelBox BoxOf(const std::vector<QPoint>& points) {
    PixelBox box{points.front().x(), points.front().x(), points.front().y(), points.front().y()};
    for (const QPoint& p : points) {
        box.left = std::min(box.left, p.x());
        box.right = std::max(box.right, p.x());
        box.top = std::min(box.top, p.y());
        box.bottom = std::max(box.bottom, p.y());
    }
    return box;
}

// Whether a vertex lies on the image's edge: the vertices lie in the image,
// so one does exactly when their box reaches an edge.
bool TouchesImageEdge(const PixelBox& box, int width, int height) {
    return box.left == 0 || box.top == 0 || box.right == width - 1 || box.bottom == height - 1;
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

// How far below the scanned row the layer is fetched ahead: a particle's
// trace runs down from its top row, and rows the scan has not reached yet
// would otherwise be read from memory one cache miss per row it passes.
constexpr int RowsFetchedAhead = 32;

// Rows above the scanned one that still count as in use: a hole's trace
// starts one row below its top and steps into the row above it.
constexpr int RowsKeptMarked = 2;

// Identifiers for the objects of a run: random (version 4) UUIDs laid out
// as QUuid::createUuid lays them out, drawn from a generator seeded once from
// the system's source. createUuid asks the system source for every one,
// which costs more than measuring a small particle.
class IdentifierSource {
public:
    IdentifierSource() : generator_(SystemSeed().data(), SeedWords) {}

    QUuid next() {
        std::array<quint32, 4> words;
        generator_.fillRange(words.data(), words.size());
        std::array<uchar, 8> tail;
        std::memcpy(tail.data(), &words[2], tail.size());
        tail[0] = static_cast<uchar>((tail[0] & 0x3F) | 0x80); // DCE variant
        const ushort version = static_cast<ushort>(((words[1] >> 16) & 0x0FFF) | 0x4000);
        return QUuid(words[0], static_cast<ushort>(words[1]), version, tail[0], tail[1], tail[2],
                     tail[3], tail[4], tail[5], tail[6], tail[7]);
    }

private:
    static constexpr qsizetype SeedWords = 8;

    static std::array<quint32, SeedWords> SystemSeed() {
        std::array<quint32, SeedWords> seed;
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        return seed;
    }

    QRandomGenerator64 generator_;
};

// Accepted regions wait in a batch before they become objects. On one
// thread the batch is short: the regions' pixels in the display image are
// asked for when each is found, and are at hand when it is measured a few
// regions later (measuring right away would wait for memory at every row of
// every small particle). On several, a batch is measured by the other
// threads while this one scans for the next: long enough that starting the
// threads costs little beside the work.
constexpr std::size_t RegionsPerBatchOnOneThread = 16;
constexpr std::size_t RegionsPerBatchOnThreads = 256;

class Analysis {
public:
    Analysis(ToolType type, const AnalysisSettings& settings, BinaryLayer& layer, int width,
             int height, int threads)
        : type_(type), settings_(settings), layer_{std::span<uint8_t>(layer.pixels), width, height},
          maxPoints_(MaxBoundaryPoints(width, height)),
          pixelsPerUnit_(TheDocument().calibration.pixelsPerUnit), threads_(threads),
          batchSize_(threads > 1 ? RegionsPerBatchOnThreads : RegionsPerBatchOnOneThread),
          label_(ToolName(type).left(LabelCapacity - 1)), context_(DocumentMeasureContext()),
          remarked_(static_cast<std::size_t>(height), 0) {
        const QImage& display = TheDocument().displayImage;
        if (display.format() == QImage::Format_BGR888 && display.width() == width &&
            display.height() == height)
            display_ = &display;
    }

    int run() {
        for (int y = 0; y < std::min(RowsFetchedAhead, layer_.height); ++y)
            fetchRow(y);
        for (int y = 1; y < layer_.height - 1; ++y) {
            scanRow(y);
            // The scan never reads these rows again, and they are still in
            // the cache: their marks go now rather than in a pass of its own.
            for (; restoredEnd_ < y - RowsKeptMarked + 1; ++restoredEnd_)
                RestoreMarks(layer_.row(restoredEnd_), static_cast<std::size_t>(layer_.width));
        }
        if (!batch_.empty())
            dispatchBatch();
        listMeasuredBatch();
        restoreRemainingMarks();
        return objectsMade_;
    }

private:
    void fetchRow(int y) const {
        const uint8_t* row = layer_.row(y);
        for (int x = 0; x < layer_.width; x += 64)
            __builtin_prefetch(row + x);
    }

    // Start pixels of a row: bytes 255 whose left neighbour is 0, tested
    // 32 (or, without SSE2, eight) at a time; the row is re-read after every
    // region, since a trace or a fill may have marked bytes of it. The row
    // RowsFetchedAhead below is asked for alongside.
    void scanRow(int y) {
        const uint8_t* row = layer_.row(y);
        const uint8_t* ahead =
            y + RowsFetchedAhead < layer_.height ? layer_.row(y + RowsFetchedAhead) : nullptr;
        const int end = layer_.width - 1;
        int x = 1;
        int fetched = 0; // columns of `ahead` asked for
#if defined(__SSE2__)
        constexpr int Step = 32;
        const __m128i set = _mm_set1_epi8(static_cast<char>(Set));
        const __m128i clear = _mm_setzero_si128();
        const auto starts = [&](const uint8_t* p) {
            const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
            return static_cast<uint32_t>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(word, set), _mm_cmpeq_epi8(left, clear))));
        };
#else
        constexpr int Step = 8;
#endif
        while (x + Step <= end) {
            if (ahead && x >= fetched) {
                __builtin_prefetch(ahead + x);
                fetched = x + 64;
            }
#if defined(__SSE2__)
            const uint32_t found = starts(row + x) | starts(row + x + 16) << 16;
            const int skip = std::countr_zero(found);
#else
            const uint64_t found = StartBytes(LoadWord(row + x), LoadWord(row + x - 1));
            const int skip = std::countr_zero(found) / 8;
#endif
            if (found == 0) {
                x += Step;
                continue;
            }
            x += skip;
            region(QPoint(x, y));
            ++x;
        }
        for (; x < end; ++x)
            if (row[x] == Set && row[x - 1] == 0)
                region(QPoint(x, y));
    }

    void region(QPoint start) {
        const bool traced = TraceBoundaryCorners(layer_, start, buffers_.vertices, maxPoints_);
        const std::vector<QPoint>& vertices = buffers_.vertices;
        if (vertices.empty()) // only when no room at all could be had
            return;
        // The marked pixels lie within the corners' box.
        const PixelBox box = BoxOf(vertices);
        noteMarkedRows(box);
        if (!traced) // abandoned: its marked pixels come back at the end
            return;
        if (settings_.excludeBorderObjects && TouchesImageEdge(box, layer_.width, layer_.height))
            return;
        // The polygon the object will keep is made in its place in the batch.
        std::vector<QPointF>& polygon = batch_.emplace_back().object.points;
        polygon.assign(vertices.begin(), vertices.end());
        if (!PassesSizeLimits(polygon, settings_, pixelsPerUnit_)) {
            batch_.pop_back();
            return;
        }
        batch_.back().box = box;
        prepareObject(batch_.back());
        if (threads_ == 1) // measured here: its pixels are at hand by then
            FetchImageOf(display_, box);
        if (!settings_.objectsContainObjects && vertices.size() > 2)
            MarkPolygonInterior(layer_, vertices, BoundaryMark, buffers_.fill);
        if (batch_.size() >= batchSize_)
            dispatchBatch();
    }

    // Everything of the object but its measures (and a Circle's fit).
    void prepareObject(QueuedObject& queued) {
        MeasureObject& object = queued.object;
        object.guid = identifiers_.next();
        object.toolType = type_;
        object.color = TheDocument().drawingColor;
        object.pointsToFinish = -1;
        queued.viaFinalise = !anyQueued_;
        anyQueued_ = true;
        if (!queued.viaFinalise)
            object.label = label_;
    }

    // On one thread the batch is measured and listed right away. Otherwise
    // the batch before it is listed (waiting for its measures if need be),
    // and this one is handed to the other threads. They are started by the
    // first full batch: a run that finds fewer regions stays on one thread.
    void dispatchBatch() {
        if (threads_ > 1 && !measurers_ && batch_.size() >= batchSize_)
            measurers_.emplace(threads_ - 1, type_, pixelsPerUnit_, context_, display_);
        if (!measurers_ || !measurers_->any()) {
            MeasureQueued(batch_, type_, pixelsPerUnit_, context_, display_);
            listBatch(batch_);
            return;
        }
        listMeasuredBatch();
        measuring_.swap(batch_);
        measurers_->start(measuring_);
    }

    // Waits for the batch being measured and lists it.
    void listMeasuredBatch() {
        if (measurers_)
            measurers_->wait();
        listBatch(measuring_);
    }

    // Lists the objects of a measured batch in the order their regions were
    // found; only the run's first region asks for an undo entry.
    void listBatch(std::vector<QueuedObject>& batch) {
        for (QueuedObject& queued : batch) {
            const bool firstAttempt = !attempted_;
            attempted_ = true;
            if (!queued.circleFitted)
                continue;
            if (queued.viaFinalise) {
                TheDocument().objectUnderConstruction = std::move(queued.object);
                if (FinaliseObject(firstAttempt))
                    ++objectsMade_;
            } else {
                ListMeasuredObject(std::move(queued.object));
                ++objectsMade_;
            }
        }
        batch.clear();
    }

    // A trace (and the fill of its polygon, which spans the same rows) has
    // marked pixels in the rows of `box`; rows among them whose marks are
    // gone already need restoring again.
    void noteMarkedRows(const PixelBox& box) {
        for (int y = box.top; y <= box.bottom && y < restoredEnd_; ++y)
            remarked_[static_cast<std::size_t>(y)] = 1;
    }

    void restoreRemainingMarks() {
        const std::size_t width = static_cast<std::size_t>(layer_.width);
        for (int y = 0; y < restoredEnd_; ++y)
            if (remarked_[static_cast<std::size_t>(y)])
                RestoreMarks(layer_.row(y), width);
        for (int y = restoredEnd_; y < layer_.height; ++y)
            RestoreMarks(layer_.row(y), width);
    }

    // Every mark of `count` bytes back to 255; bytes without marks are not
    // written, so untouched memory stays clean.
    static void RestoreMarks(uint8_t* bytes, std::size_t count) {
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i mark = _mm_set1_epi8(static_cast<char>(BoundaryMark));
        for (; i + 16 <= count; i += 16) {
            __m128i* at = reinterpret_cast<__m128i*>(bytes + i);
            const __m128i word = _mm_loadu_si128(at);
            const __m128i marks = _mm_cmpeq_epi8(word, mark);
            if (_mm_movemask_epi8(marks) != 0)
                _mm_storeu_si128(at, _mm_or_si128(word, marks));
        }
#endif
        for (; i + 8 <= count; i += 8) {
            const uint64_t word = LoadWord(bytes + i);
            if (word == 0)
                continue;
            const uint64_t marks = ZeroBytes(word ^ (BoundaryMark * OnesInEveryByte));
            if (marks != 0)
                StoreWord(bytes + i, word | (marks >> 7) * 0xFF);
        }
        for (; i < count; ++i)
            if (bytes[i] == BoundaryMark)
                bytes[i] = Set;
    }

    ToolType type_;
    const AnalysisSettings& settings_;
    LayerPixels layer_;
    std::size_t maxPoints_;
    double pixelsPerUnit_;
    int threads_;
    std::size_t batchSize_;
    QString label_;
    MeasureContext context_; // shared read-only by the measuring threads
    RunBuffers buffers_;
    bool anyQueued_ = false;
    bool attempted_ = false;
    int objectsMade_ = 0;
    const QImage* display_ = nullptr;     // the display image, when it matches the layer
    std::vector<QueuedObject> batch_;     // accepted regions, in the order found
    std::vector<QueuedObject> measuring_; // the batch the other threads measure
    // After the batches: stopped (having finished the batch) before they go.
    std::optional<MeasuringThreads> measurers_;
    IdentifierSource identifiers_;
    int restoredEnd_ = 0;           // rows above have had their marks restored
    std::vector<uint8_t> remarked_; // per row: marked again after its restoring
};

} // namespace

int ScanAndListObjects(ToolType type, const AnalysisSettings& settings, BinaryLayer& layer,
                       int width, int height, int threads) {
    return Analysis(type, settings, layer, width, height, threads).run();
}
