// Measuring the regions Analyze Objects finds: circle fits, the measures of
// a batch on several threads while the scan goes on, and listing measured
// objects. The scan (binary/analysis_scan.cpp) is their only user.
#pragma once

#include "measure/compute_measures.h"
#include "model/measure_object.h"
#include "model/tool_type.h"

#include <QImage>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace analysis {

// The smallest rectangle holding the points (at least one).
struct PixelBox {
    int left, right, top, bottom;
};

// Asks for the display image's bytes under the region's bounding box (none
// without an image matching the layer).
void FetchImageOf(const QImage* display, const PixelBox& box);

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
                   const MeasureContext& context, const QImage* display);

// The threads that measure a run's batches besides the scanning one. They
// live as long as the run, so that the buffers measuring reuses (thread
// local) are grown once per run, not once per batch. Every thread measures
// its own slice of the batch; the batch is not touched by anyone else until
// wait() returns.
class MeasuringThreads {
public:
    MeasuringThreads(int count, ToolType type, double pixelsPerUnit, const MeasureContext& context,
                     const QImage* display);
    ~MeasuringThreads();

    MeasuringThreads(const MeasuringThreads&) = delete;
    MeasuringThreads& operator=(const MeasuringThreads&) = delete;

    bool any() const { return !threads_.empty(); }

    // Hands `batch` out; it stays theirs until wait().
    void start(std::span<QueuedObject> batch);

    // Until every slice of the batch is measured; rethrows what measuring
    // threw (an allocation failing).
    void wait();

private:
    void work(std::size_t index);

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
void ListMeasuredObject(MeasureObject&& object);

} // namespace analysis
