#include "binary/analyze_objects.h"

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

// The smallest rectangle holding the points (at least one).
struct PixelBox {
    int left, right, top, bottom;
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

// At most this many threads measure, the scanning one included.
constexpr int MostThreads = 4;

// A region spanning more image bytes than this is not fetched ahead: long
// rows stream in by themselves, and its rows would evict the others'.
constexpr std::size_t MostBytesFetchedAhead = 16 * 1024;

// Asks for the display image's bytes under the region's bounding box (none
// without an image matching the layer).
void FetchImageOf(const QImage* display, const PixelBox& box) {
    if (!display)
        return;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(box.right - box.left + 1);
    if (rowBytes * static_cast<std::size_t>(box.bottom - box.top + 1) > MostBytesFetchedAhead)
        return;
    const qsizetype stride = display->bytesPerLine();
    const uchar* first = display->constBits() + box.top * stride + 3 * qsizetype(box.left);
    for (int y = box.top; y <= box.bottom; ++y, first += stride) {
        for (std::size_t offset = 0; offset < rowBytes; offset += 64)
            __builtin_prefetch(first + offset);
        __builtin_prefetch(first + rowBytes - 1);
    }
}

// An accepted region on its way to becoming an object.
struct QueuedObject {
    MeasureObject object;
    PixelBox box;
    // The run's first region is finalised the ordinary way, measures and
    // all: its undo entry holds the object as it was before finalising.
    bool viaFinalise = false;
    bool circleFitted = true;
};

// Fits the circles and computes the measures of `objects`. Reads nothing
// but its arguments and the display image the context points to, which
// nobody changes during a run, so several run at once on separate objects.
void MeasureQueued(std::span<QueuedObject> objects, ToolType type, double pixelsPerUnit,
                   const MeasureContext& context, const QImage* display) {
    // Measuring a region right after asking for its pixels would wait for
    // memory at every row of a small particle: ask a few regions ahead.
    constexpr std::size_t FetchedAhead = 8;
    for (std::size_t i = 0; i < std::min(FetchedAhead, objects.size()); ++i)
        FetchImageOf(display, objects[i].box);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i + FetchedAhead < objects.size())
            FetchImageOf(display, objects[i + FetchedAhead].box);
        QueuedObject& queued = objects[i];
        if (type == tool::Circle && !FitCircle(queued.object, pixelsPerUnit)) {
            queued.circleFitted = false;
            continue;
        }
        if (!queued.viaFinalise)
            ComputeMeasuresIn(queued.object, context);
    }
}

// The threads that measure a run's batches besides the scanning one. They
// live as long as the run, so that the buffers measuring reuses (thread
// local) are grown once per run, not once per batch. Every thread measures
// its own slice of the batch; the batch is not touched by anyone else until
// wait() returns.
class MeasuringThreads {
public:
    MeasuringThreads(int count, ToolType type, double pixelsPerUnit, const MeasureContext& context,
                     const QImage* display)
        : type_(type), pixelsPerUnit_(pixelsPerUnit), context_(context), display_(display) {
        for (int i = 0; i < count; ++i) {
            try {
                threads_.emplace_back([this, i] { work(static_cast<std::size_t>(i)); });
            } catch (const std::system_error&) { // fewer threads then, or none
                break;
            }
        }
    }

    ~MeasuringThreads() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    MeasuringThreads(const MeasuringThreads&) = delete;
    MeasuringThreads& operator=(const MeasuringThreads&) = delete;

    bool any() const { return !threads_.empty(); }

    // Hands `batch` out; it stays theirs until wait().
    void start(std::span<QueuedObject> batch) {
        {
            const std::lock_guard lock(mutex_);
            batch_ = batch;
            busy_ = threads_.size();
            ++generation_;
        }
        wake_.notify_all();
    }

    // Until every slice of the batch is measured; rethrows what measuring
    // threw (an allocation failing).
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        batch_ = {};
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    void work(std::size_t index) {
        uint64_t seen = 0;
        const MeasureContext context = context_; // a copy of its own
        for (;;) {
            std::span<QueuedObject> slice;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
                if (stopping_)
                    return;
                seen = generation_;
                const std::size_t parts = threads_.size();
                const std::size_t first = batch_.size() * index / parts;
                const std::size_t last = batch_.size() * (index + 1) / parts;
                slice = batch_.subspan(first, last - first);
            }
            std::exception_ptr error;
            try {
                MeasureQueued(slice, type_, pixelsPerUnit_, context, display_);
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                if (error && !error_)
                    error_ = error;
                if (--busy_ == 0)
                    done_.notify_all();
            }
        }
    }

    const ToolType type_;
    const double pixelsPerUnit_;
    const MeasureContext& context_;
    const QImage* const display_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::span<QueuedObject> batch_;
    std::size_t busy_ = 0;
    uint64_t generation_ = 0;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::vector<std::thread> threads_; // last: started once the rest is ready
};

// Lists an object whose measures are computed already, as FinaliseObject
// lists an Area or Circle without an undo entry: the same notifications in
// the same order, the same fields set.
void ListMeasuredObject(MeasureObject&& object) {
    Document& document = TheDocument();
    NotifyDocumentObservers(&DocumentObserver::liveReadoutsCleared);
    document.objects.push_front(std::move(object));
    MeasureObject& listed = document.objects.front();
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    AnnounceMeasures(listed);
    FinishListedObject(listed);
}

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

int AnalyzeObjects(ToolType type, const AnalysisSettings& settings) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return AnalyzeObjects(type, settings, std::clamp(cores, 1, MostThreads));
}

int AnalyzeObjects(ToolType type, const AnalysisSettings& settings, int threads) {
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
    const int made =
        Analysis(type, settings, layer, document.width, document.height, std::max(threads, 1))
            .run();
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
