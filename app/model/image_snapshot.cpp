#include "model/image_snapshot.h"

#include "model/image_buffers.h"
#include "model/image_messages.h"
#include "model/row_bands.h"
#include "model/temporary_folder.h"
#include "utilkit/utilkit.h"

#include <QColorSpace>
#include <QString>
#include <QtGlobal>

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr int BytesPerPixel = 3;

constexpr size_t OutputChunk = 1 << 20; // also the input chunk when inflating

constexpr size_t HugePageBytes = size_t(2) << 20;

// A new width x height BGR888 image (rows as QImage lays them out), null when
// memory runs out. Large ones get memory the kernel may back with huge
// pages: on the machines measured, faulting in 60 MB of small pages cost
// 180-250 ms, far more than copying into it (5-10 ms).
QImage NewBgr888Image(int width, int height) {
    const qsizetype bytesPerLine = (qsizetype(width) * BytesPerPixel + 3) / 4 * 4;
    const size_t size = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(height);
    if (size < 2 * HugePageBytes)
        return QImage(width, height, QImage::Format_BGR888);
    const size_t rounded = (size + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    void* memory = std::aligned_alloc(HugePageBytes, rounded);
    if (!memory)
        return {};
    madvise(memory, rounded, MADV_HUGEPAGE); // only a hint: fine when refused
    QImage image(static_cast<uchar*>(memory), width, height, bytesPerLine,
                 QImage::Format_BGR888, [](void* pixels) { std::free(pixels); }, memory);
    if (image.isNull())
        std::free(memory);
    return image;
}

// A deep copy in Format_BGR888 (other formats are converted), metadata and
// all; null when memory runs out.
QImage Bgr888Copy(const QImage& image) {
    if (image.format() != QImage::Format_BGR888)
        return image.convertToFormat(QImage::Format_BGR888);
    QImage copy = NewBgr888Image(image.width(), image.height());
    if (copy.isNull())
        return {};
    uchar* bits = copy.bits();
    const size_t stride = static_cast<size_t>(copy.bytesPerLine());
    if (copy.bytesPerLine() == image.bytesPerLine()) {
        std::memcpy(bits, image.constBits(), static_cast<size_t>(image.sizeInBytes()));
    } else {
        const size_t rowBytes = static_cast<size_t>(image.width()) * BytesPerPixel;
        for (int y = 0; y < image.height(); ++y) {
            std::memcpy(bits + y * stride, image.constScanLine(y), rowBytes);
            std::memset(bits + y * stride + rowBytes, 0, stride - rowBytes);
        }
    }
    CopyImageMetadata(image, copy);
    return copy;
}

// Each byte becomes its difference to the same channel of the pixel on its
// left: smooth image areas turn into runs of small values that deflate well.
void SubFilter(const uint8_t* row, uint8_t* out, size_t rowBytes) {
    for (size_t i = 0; i < rowBytes && i < BytesPerPixel; ++i)
        out[i] = row[i];
    for (size_t i = BytesPerPixel; i < rowBytes; ++i)
        out[i] = static_cast<uint8_t>(row[i] - row[i - BytesPerPixel]);
}

void SubUnfilter(uint8_t* row, size_t rowBytes) {
    for (size_t i = BytesPerPixel; i < rowBytes; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - BytesPerPixel]);
}

bool Deflate(const QImage& image, std::vector<uint8_t>& output) {
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return false;
    const size_t rowBytes = static_cast<size_t>(image.width()) * BytesPerPixel;
    bool ok = true;
    try {
        std::vector<uint8_t> filtered(rowBytes);
        for (int y = 0; y < image.height() && ok; ++y) {
            SubFilter(image.constScanLine(y), filtered.data(), rowBytes);
            stream.next_in = filtered.data();
            stream.avail_in = static_cast<uInt>(rowBytes);
            const int flush = y + 1 == image.height() ? Z_FINISH : Z_NO_FLUSH;
            int status = Z_OK;
            do {
                const size_t used = output.size();
                output.resize(used + OutputChunk);
                stream.next_out = output.data() + used;
                stream.avail_out = static_cast<uInt>(OutputChunk);
                status = deflate(&stream, flush);
                output.resize(used + OutputChunk - stream.avail_out);
            } while (status == Z_OK && (stream.avail_out == 0 || flush == Z_FINISH));
            ok = flush == Z_FINISH ? status == Z_STREAM_END
                                   : status == Z_OK || status == Z_BUF_ERROR;
        }
        output.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    deflateEnd(&stream);
    return ok;
}

QImage Inflate(const std::vector<uint8_t>& input, int width, int height) {
    QImage image(width, height, QImage::Format_BGR888);
    if (image.isNull())
        return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    const uint8_t* next = input.data();
    size_t remaining = input.size();
    const size_t rowBytes = static_cast<size_t>(width) * BytesPerPixel;
    const size_t padding = static_cast<size_t>(image.bytesPerLine()) - rowBytes;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        uint8_t* row = image.scanLine(y);
        stream.next_out = row;
        stream.avail_out = static_cast<uInt>(rowBytes);
        int status = Z_OK;
        while (stream.avail_out > 0 && status == Z_OK) {
            if (stream.avail_in == 0) {
                if (remaining == 0)
                    break;
                const size_t chunk = std::min<size_t>(remaining, OutputChunk);
                stream.next_in = const_cast<Bytef*>(next);
                stream.avail_in = static_cast<uInt>(chunk);
                next += chunk;
                remaining -= chunk;
            }
            status = inflate(&stream, Z_NO_FLUSH);
        }
        ok = stream.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
        SubUnfilter(row, rowBytes);
        std::memset(row + rowBytes, 0, padding);
    }
    inflateEnd(&stream);
    return ok ? image : QImage();
}


// --- Zstd: compressed on a worker thread, spilled past the budget -------------

// Rows are compressed in independent frames of about this many bytes, so that
// an undo decodes them on several cores and a cancelled compression stops
// within one frame.
constexpr size_t FrameBytes = size_t(2) << 20;
constexpr int ZstdLevel = 1;
// A push waits while this many snapshots already wait for the worker.
constexpr size_t MaxWaitingSnapshots = 2;
constexpr size_t DefaultBudgetCeiling = size_t(128) << 20;

const char UnreadableSnapshotMessage[] =
    "Undo could not read back the saved image, so the image is left as it is.";

} // namespace

namespace image_snapshot_detail {

// One zstd frame per band of rowsPerFrame rows (the last band may be
// shorter), each row Sub-filtered; the frames lie one after another.
struct FrameLayout {
    int rowsPerFrame = 0;
    std::vector<size_t> ends; // where each frame ends
    size_t begin(size_t frame) const { return frame ? ends[frame - 1] : 0; }
    size_t size(size_t frame) const { return ends[frame] - begin(frame); }
    size_t total() const { return ends.empty() ? 0 : ends.back(); }
};

// Compressed pixels in memory of their own (mmap), which the kernel may
// back with huge pages: filling small fresh pages cost more than the
// compression itself.
struct Frames {
    FrameLayout layout;
    uint8_t* bytes = nullptr;
    size_t mapped = 0;
    size_t byteCount = 0; // what it holds
    Frames() = default;
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;
    ~Frames();
};

// A spill file, unlinked as soon as it was made: closing the descriptor
// (the snapshot dropped, the process ended, even by a crash) frees it.
struct SpillFile {
    FrameLayout layout;
    int descriptor = -1;
    SpillFile() = default;
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;
    ~SpillFile();
};

enum class State { Plain, Compressing, Compressed, Spilling, Spilled };

// What a Zstd snapshot and the worker share. `dropped` is set when the
// snapshot goes away or is being restored; the worker then leaves it alone.
// Everything else is guarded by the store's mutex, except that the worker
// reads `plain` without it while the state is Compressing (nobody changes
// it meanwhile) and the compressed frames and spill file, which are never
// changed once made, are read through shared pointers.
struct SharedSnapshot {
    int width = 0;
    int height = 0;
    std::atomic<bool> dropped{false};
    State state = State::Plain;
    QImage plain;                             // Plain, Compressing
    QImage metadata;                          // 1 x 1: what the image had beside its pixels
    std::shared_ptr<const Frames> compressed; // Compressed, Spilling
    std::shared_ptr<const SpillFile> spill;   // Spilled
    bool spillFailed = false;                 // stays in memory
};

} // namespace image_snapshot_detail

namespace {

using image_snapshot_detail::FrameLayout;
using image_snapshot_detail::Frames;
using image_snapshot_detail::SharedSnapshot;
using image_snapshot_detail::SpillFile;
using image_snapshot_detail::State;

std::atomic<int> openSpillFiles{0};
std::atomic<void (*)()> compressionHook{nullptr};
// The process is ending: the worker drops what it does and ends.
std::atomic<bool> stopping{false};

size_t PhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(pageSize)
                                     : 0;
}

struct Store {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<SharedSnapshot>> queue;
    std::vector<std::weak_ptr<SharedSnapshot>> live; // in the order taken, oldest first
    std::thread worker;
    bool working = false;
    size_t budget = DefaultSnapshotMemoryBudget();
    bool spillWarned = false;
};

// Never destroyed: snapshots in static objects may go after it, and the
// worker may still be finishing while the process ends.
Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

void Sub(const uint8_t* row, uint8_t* out, size_t rowBytes) {
    std::memcpy(out, row, BytesPerPixel);
    for (size_t i = BytesPerPixel; i < rowBytes; ++i)
        out[i] = static_cast<uint8_t>(row[i] - row[i - BytesPerPixel]);
}

// Undoes Sub from `in` into `out`, a channel's running sum in a register.
void Unsub(const uint8_t* in, uint8_t* out, size_t rowBytes) {
    uint8_t b = in[0], g = in[1], r = in[2];
    out[0] = b;
    out[1] = g;
    out[2] = r;
    for (size_t i = BytesPerPixel; i + BytesPerPixel <= rowBytes; i += BytesPerPixel) {
        b = static_cast<uint8_t>(b + in[i]);
        g = static_cast<uint8_t>(g + in[i + 1]);
        r = static_cast<uint8_t>(r + in[i + 2]);
        out[i] = b;
        out[i + 1] = g;
        out[i + 2] = r;
    }
}

int RowsPerFrame(int width) {
    const size_t rowBytes = static_cast<size_t>(width) * BytesPerPixel;
    return static_cast<int>(std::clamp<size_t>(FrameBytes / rowBytes, 1, 1 << 20));
}

struct CompressContext {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ~CompressContext() { ZSTD_freeCCtx(context); }
};
struct DecompressContext {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    ~DecompressContext() { ZSTD_freeDCtx(context); }
};

// Runs on the worker. Null when memory runs out or the snapshot is dropped
// meanwhile.
std::shared_ptr<const Frames> Compress(const QImage& image, const std::atomic<bool>& dropped) {
    try {
        CompressContext zstd;
        if (!zstd.context ||
            ZSTD_isError(ZSTD_CCtx_setParameter(zstd.context, ZSTD_c_compressionLevel, ZstdLevel)) ||
            ZSTD_isError(ZSTD_CCtx_setParameter(zstd.context, ZSTD_c_checksumFlag, 1)))
            return nullptr;
        const size_t rowBytes = static_cast<size_t>(image.width()) * BytesPerPixel;
        auto result = std::make_shared<Frames>();
        const int rowsPerFrame = RowsPerFrame(image.width());
        result->layout.rowsPerFrame = rowsPerFrame;
        const size_t count =
            static_cast<size_t>((image.height() + rowsPerFrame - 1) / rowsPerFrame);
        result->layout.ends.reserve(count);
        // Room for the worst case; only the pages written are ever backed,
        // and the tail is given back at the end.
        size_t room = 0;
        for (int first = 0; first < image.height(); first += rowsPerFrame)
            room += ZSTD_compressBound(
                static_cast<size_t>(std::min(rowsPerFrame, image.height() - first)) * rowBytes);
        room = (room + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
        void* mapped = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                            -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        result->bytes = static_cast<uint8_t*>(mapped);
        result->mapped = room;
        madvise(mapped, room, MADV_HUGEPAGE);
        std::vector<uint8_t> filtered(static_cast<size_t>(rowsPerFrame) * rowBytes);
        size_t used = 0;
        for (int first = 0; first < image.height(); first += rowsPerFrame) {
            if (void (*hook)() = compressionHook.load())
                hook();
            if (dropped || stopping)
                return nullptr;
            const int rows = std::min(rowsPerFrame, image.height() - first);
            for (int k = 0; k < rows; ++k)
                Sub(image.constScanLine(first + k), filtered.data() + k * rowBytes, rowBytes);
            const size_t size = ZSTD_compress2(zstd.context, result->bytes + used, room - used,
                                               filtered.data(), rows * rowBytes);
            if (ZSTD_isError(size))
                return nullptr;
            used += size;
            result->layout.ends.push_back(used);
        }
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGE_SIZE));
        const size_t kept = std::max(page, (used + page - 1) / page * page);
        if (kept < room && munmap(result->bytes + kept, room - kept) == 0)
            result->mapped = kept;
        result->byteCount = result->mapped + result->layout.ends.capacity() * sizeof(size_t);
        return result;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

enum class Decoded { Done, OutOfMemory, Damaged };

bool ReadAll(int descriptor, uint8_t* data, size_t size, off_t offset);

// Decodes the frames, from memory or else from the spill file, into image
// (already width x height BGR888), several frames at once on the cores
// FilterThreadCount allows. Frames read from the file go through a small
// buffer per thread: nothing the size of the snapshot is allocated.
Decoded Decompress(const Frames* frames, const SpillFile* spill, QImage& image) {
    const int height = image.height();
    const size_t rowBytes = static_cast<size_t>(image.width()) * BytesPerPixel;
    if (!frames && !spill)
        return Decoded::Damaged;
    const FrameLayout& layout = frames ? frames->layout : spill->layout;
    const int rowsPerFrame = layout.rowsPerFrame;
    if (rowsPerFrame <= 0)
        return Decoded::Damaged;
    const size_t count = static_cast<size_t>((height + rowsPerFrame - 1) / rowsPerFrame);
    if (layout.ends.size() != count)
        return Decoded::Damaged;
    // Row addresses are fetched here: scanLine() may not be called from
    // several threads at once.
    uchar* const bits = image.bits();
    const size_t stride = static_cast<size_t>(image.bytesPerLine());
    std::atomic<int> outcome{static_cast<int>(Decoded::Done)};
    auto decode = [&](size_t firstFrame, size_t step) {
        try {
            DecompressContext zstd;
            if (!zstd.context)
                throw std::bad_alloc();
            std::vector<uint8_t> buffer(static_cast<size_t>(rowsPerFrame) * rowBytes);
            std::vector<uint8_t> read;
            for (size_t f = firstFrame; f < count; f += step) {
                if (outcome != static_cast<int>(Decoded::Done))
                    return;
                const uint8_t* frame = nullptr;
                const size_t frameSize = layout.size(f);
                if (frames) {
                    frame = frames->bytes + layout.begin(f);
                } else {
                    read.resize(frameSize);
                    if (!ReadAll(spill->descriptor, read.data(), frameSize,
                                 static_cast<off_t>(layout.begin(f)))) {
                        outcome = static_cast<int>(Decoded::Damaged);
                        return;
                    }
                    frame = read.data();
                }
                const int first = static_cast<int>(f) * rowsPerFrame;
                const int rows = std::min(rowsPerFrame, height - first);
                const size_t size = static_cast<size_t>(rows) * rowBytes;
                if (ZSTD_getFrameContentSize(frame, frameSize) != size ||
                    ZSTD_decompressDCtx(zstd.context, buffer.data(), size, frame, frameSize) !=
                        size) {
                    outcome = static_cast<int>(Decoded::Damaged);
                    return;
                }
                for (int k = 0; k < rows; ++k) {
                    uchar* row = bits + static_cast<size_t>(first + k) * stride;
                    Unsub(buffer.data() + k * rowBytes, row, rowBytes);
                    std::memset(row + rowBytes, 0, stride - rowBytes);
                }
            }
        } catch (const std::bad_alloc&) {
            outcome = static_cast<int>(Decoded::OutOfMemory);
        }
    };
    const size_t threads = std::clamp<size_t>(static_cast<size_t>(FilterThreadCount()), 1, count);
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(decode, t, threads);
        } catch (const std::exception&) {
            decode(t, threads); // no thread to be had: this one does it
        }
    }
    decode(0, threads);
    for (std::thread& helper : helpers)
        helper.join();
    return static_cast<Decoded>(outcome.load());
}

// --- Spill files ----------------------------------------------------------------

// A new file in the program's temporary folder (the folder itself when the
// subfolder cannot be had), opened and at once unlinked. -1 on failure.
int OpenSpillFile() {
    char16_t path[UK_MAX_PATH] = {};
    const bool named = (CreateTempSubDir(TemporarySubfolder) &&
                        GetTempFileEx(TemporarySubfolder, path)) ||
                       GetTempFile(path);
    if (!named)
        return -1;
    const QByteArray name = QString::fromUtf16(path).toUtf8();
    const int descriptor = open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    unlink(name.constData());
    return descriptor;
}

bool WriteAll(int descriptor, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false; // a full disk, a file-size limit, an I/O error
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(int descriptor, uint8_t* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t read = pread(descriptor, data, size, offset);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        data += read;
        size -= static_cast<size_t>(read);
        offset += read;
    }
    return true;
}

// Runs on the worker. Null when any write fails or the snapshot is dropped
// meanwhile; the partial file is then closed, and so gone.
std::shared_ptr<const SpillFile> WriteSpill(const Frames& frames,
                                            const std::atomic<bool>& dropped) {
    try {
        auto file = std::make_shared<SpillFile>();
        file->descriptor = OpenSpillFile();
        if (file->descriptor < 0)
            return nullptr;
        ++openSpillFiles;
        file->layout = frames.layout;
        constexpr size_t Chunk = size_t(4) << 20;
        for (size_t done = 0; done < frames.layout.total(); done += Chunk) {
            if (dropped || stopping || !WriteAll(file->descriptor, frames.bytes + done,
                                     std::min(Chunk, frames.layout.total() - done)))
                return nullptr;
        }
        return file;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// --- The worker -------------------------------------------------------------------

// While the compressed snapshots together hold more than the budget, writes
// the oldest to a file. One that cannot be written stays in memory, and the
// pass ends: the disk is likely full.
void SpillOverBudget(std::unique_lock<std::mutex>& lock) {
    Store& store = TheStore();
    for (;;) {
        std::erase_if(store.live, [](const std::weak_ptr<SharedSnapshot>& weak) {
            return weak.expired();
        });
        size_t held = 0;
        std::shared_ptr<SharedSnapshot> oldest;
        for (const std::weak_ptr<SharedSnapshot>& weak : store.live) {
            std::shared_ptr<SharedSnapshot> shared = weak.lock();
            if (!shared || shared->dropped || !shared->compressed)
                continue;
            held += shared->compressed->byteCount;
            if (!oldest && shared->state == State::Compressed && !shared->spillFailed)
                oldest = std::move(shared);
        }
        if (held <= store.budget || !oldest)
            return;
        oldest->state = State::Spilling;
        std::shared_ptr<const Frames> frames = oldest->compressed;
        lock.unlock();
        std::shared_ptr<const SpillFile> file = WriteSpill(*frames, oldest->dropped);
        lock.lock();
        std::shared_ptr<const Frames> freed;
        const bool failed = !file && !oldest->dropped;
        if (file && !oldest->dropped) {
            oldest->spill = std::move(file);
            freed = std::move(oldest->compressed);
            oldest->state = State::Spilled;
        } else {
            oldest->state = State::Compressed;
            oldest->spillFailed = failed;
        }
        store.changed.notify_all();
        const bool warn = failed && !store.spillWarned;
        store.spillWarned = store.spillWarned || failed;
        // Memory and files are given back without the lock.
        lock.unlock();
        freed.reset();
        frames.reset();
        file.reset();
        oldest.reset();
        if (warn)
            qWarning("Undo: an image snapshot could not be written to the temporary folder; "
                     "it stays in memory.");
        lock.lock();
        if (failed)
            return;
    }
}

void WorkerMain() {
    Store& store = TheStore();
    std::unique_lock lock(store.mutex);
    for (;;) {
        if (stopping)
            store.queue.clear();
        if (store.queue.empty()) {
            if (!stopping)
                SpillOverBudget(lock);
            if (store.queue.empty()) {
                store.working = false;
                store.changed.notify_all();
                return;
            }
            continue;
        }
        std::shared_ptr<SharedSnapshot> shared = std::move(store.queue.front());
        store.queue.pop_front();
        store.changed.notify_all(); // a push may wait for room
        if (shared->dropped || shared->state != State::Plain)
            continue;
        shared->state = State::Compressing;
        lock.unlock();
        std::shared_ptr<const Frames> made = Compress(shared->plain, shared->dropped);
        QImage freed;
        lock.lock();
        if (made && !shared->dropped) {
            shared->compressed = std::move(made);
            freed = std::move(shared->plain);
            shared->state = State::Compressed;
        } else {
            shared->state = State::Plain; // stays a plain copy
        }
        store.changed.notify_all();
        lock.unlock();
        freed = QImage();
        made.reset();
        shared.reset();
        lock.lock();
        // Writing a snapshot out frees its memory faster than compressing
        // one, so the budget is kept after every compression.
        SpillOverBudget(lock);
    }
}

// Starts the worker unless it runs; the store's mutex is held. False when no
// thread can be had.
void StopWorkerAtExit();

bool StartWorker(Store& store) {
    if (store.working)
        return true;
    if (stopping)
        return false;
    static const bool stopAtExit = std::atexit(StopWorkerAtExit) == 0;
    (void)stopAtExit;
    // The last run has ended: it returns right after clearing `working`.
    if (store.worker.joinable())
        store.worker.join();
    try {
        store.worker = std::thread(WorkerMain);
    } catch (const std::system_error&) {
        return false;
    }
    store.working = true;
    return true;
}

// Runs at exit, before the undo stack is destroyed: the worker gives up
// within a frame and is joined, so it never runs while the process ends.
void StopWorkerAtExit() {
    stopping = true;
    WaitForSnapshotWork();
}

// Queues the snapshot for the worker, starting it when idle. Waits while the
// worker is far behind. False when no thread could be started: the snapshot
// then stays plain.
bool Enqueue(const std::shared_ptr<SharedSnapshot>& shared) {
    Store& store = TheStore();
    std::unique_lock lock(store.mutex);
    store.changed.wait(lock, [&store] {
        return !store.working || store.queue.size() < MaxWaitingSnapshots;
    });
    std::erase_if(store.live,
                  [](const std::weak_ptr<SharedSnapshot>& weak) { return weak.expired(); });
    store.live.push_back(shared);
    store.queue.push_back(shared);
    if (StartWorker(store))
        return true;
    store.queue.pop_back();
    return false;
}

} // namespace

namespace image_snapshot_detail {
Frames::~Frames() {
    if (bytes)
        munmap(bytes, mapped);
}

SpillFile::~SpillFile() {
    if (descriptor >= 0) {
        close(descriptor);
        --openSpillFiles;
    }
}
} // namespace image_snapshot_detail

// --- ImageSnapshot ------------------------------------------------------------------

ImageSnapshot::~ImageSnapshot() {
    release();
}

ImageSnapshot::ImageSnapshot(ImageSnapshot&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      plain_(std::move(other.plain_)), deflated_(std::move(other.deflated_)),
      shared_(std::move(other.shared_)) {}

ImageSnapshot& ImageSnapshot::operator=(ImageSnapshot&& other) noexcept {
    if (this != &other) {
        release();
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        plain_ = std::move(other.plain_);
        deflated_ = std::move(other.deflated_);
        shared_ = std::move(other.shared_);
    }
    return *this;
}

void ImageSnapshot::release() {
    if (shared_) {
        shared_->dropped = true; // the worker leaves it; the last owner frees it
        shared_.reset();
    }
    plain_ = QImage();
    deflated_ = std::vector<uint8_t>();
    width_ = 0;
    height_ = 0;
}

ImageSnapshot ImageSnapshot::take(const QImage& image, ImageSnapshotEncoding encoding) {
    ImageSnapshot snapshot;
    if (image.isNull())
        return snapshot;
    if (encoding == ImageSnapshotEncoding::Plain) {
        snapshot.plain_ = Bgr888Copy(image);
        if (snapshot.plain_.isNull())
            return {};
    } else if (encoding == ImageSnapshotEncoding::Zstd) {
        QImage copy = Bgr888Copy(image);
        if (copy.isNull())
            return {};
        try {
            snapshot.shared_ = std::make_shared<SharedSnapshot>();
        } catch (const std::bad_alloc&) {
            return {};
        }
        snapshot.shared_->width = image.width();
        snapshot.shared_->height = image.height();
        snapshot.shared_->metadata = QImage(1, 1, QImage::Format_BGR888);
        CopyImageMetadata(copy, snapshot.shared_->metadata);
        snapshot.shared_->plain = std::move(copy);
        try {
            Enqueue(snapshot.shared_);
        } catch (const std::bad_alloc&) {
            // Not queued: it stays a plain copy, which is still exact.
        }
    } else {
        const QImage source = image.format() == QImage::Format_BGR888
                                  ? image
                                  : image.convertToFormat(QImage::Format_BGR888);
        if (source.isNull() || !Deflate(source, snapshot.deflated_))
            return {};
    }
    snapshot.width_ = image.width();
    snapshot.height_ = image.height();
    return snapshot;
}

std::size_t ImageSnapshot::byteCount() const {
    std::size_t bytes = static_cast<std::size_t>(plain_.sizeInBytes()) + deflated_.capacity();
    if (shared_) {
        std::lock_guard lock(TheStore().mutex);
        bytes += static_cast<std::size_t>(shared_->plain.sizeInBytes());
        if (shared_->compressed)
            bytes += shared_->compressed->byteCount;
    }
    return bytes;
}

ImageSnapshotStorage ImageSnapshot::storage() const {
    if (isEmpty())
        return ImageSnapshotStorage::None;
    if (!shared_)
        return plain_.isNull() ? ImageSnapshotStorage::Compressed : ImageSnapshotStorage::Plain;
    std::lock_guard lock(TheStore().mutex);
    switch (shared_->state) {
    case State::Plain:
    case State::Compressing:
        return ImageSnapshotStorage::Plain;
    case State::Compressed:
    case State::Spilling:
        return ImageSnapshotStorage::Compressed;
    case State::Spilled:
        break;
    }
    return ImageSnapshotStorage::Spilled;
}

namespace {

// The image from compressed frames, or from the spill file when they are no
// longer in memory. A failure other than memory is reported to the user.
QImage Rebuild(std::shared_ptr<const Frames> frames, const std::shared_ptr<const SpillFile>& spill,
               const QImage& metadata, int width, int height) {
    if (!frames && !spill) {
        ShowImageMessage(QString::fromLatin1(UnreadableSnapshotMessage));
        return {};
    }
    QImage image = NewBgr888Image(width, height);
    if (image.isNull())
        return {};
    const Decoded decoded = Decompress(frames.get(), spill.get(), image);
    if (decoded == Decoded::Damaged)
        ShowImageMessage(QString::fromLatin1(UnreadableSnapshotMessage));
    if (decoded != Decoded::Done)
        return {};
    CopyImageMetadata(metadata, image);
    return image;
}

} // namespace

QImage ImageSnapshot::restore() const& {
    if (isEmpty())
        return {};
    if (shared_) {
        QImage plain;
        std::shared_ptr<const Frames> frames;
        std::shared_ptr<const SpillFile> spill;
        {
            std::lock_guard lock(TheStore().mutex);
            plain = shared_->plain; // shares the pixels; the worker only reads them
            frames = shared_->compressed;
            spill = shared_->spill;
        }
        if (!plain.isNull())
            return Bgr888Copy(plain);
        return Rebuild(std::move(frames), spill, shared_->metadata, width_, height_);
    }
    if (!plain_.isNull())
        return Bgr888Copy(plain_);
    return Inflate(deflated_, width_, height_);
}

QImage ImageSnapshot::restore() && {
    if (shared_) {
        const std::shared_ptr<SharedSnapshot> shared = shared_;
        const int width = width_;
        const int height = height_;
        release();
        std::shared_ptr<const Frames> frames;
        std::shared_ptr<const SpillFile> spill;
        {
            Store& store = TheStore();
            std::unique_lock lock(store.mutex);
            // A compression under way stops within a frame once dropped.
            store.changed.wait(lock, [&shared] { return shared->state != State::Compressing; });
            if (!shared->plain.isNull()) {
                // Nobody else holds these pixels: the document gets them unshared.
                QImage image = std::move(shared->plain);
                return image;
            }
            frames = shared->compressed;
            spill = shared->spill;
        }
        return Rebuild(std::move(frames), spill, shared->metadata, width, height);
    }
    if (!plain_.isNull()) {
        // The snapshot is the only owner of these pixels, so handing them
        // over keeps the document's image unshared.
        QImage image = std::move(plain_);
        *this = ImageSnapshot();
        return image;
    }
    const ImageSnapshot& self = *this;
    return self.restore();
}

// --- Budget and worker control --------------------------------------------------------

std::size_t DefaultSnapshotMemoryBudget() {
    const size_t physical = PhysicalMemory();
    return physical == 0 ? DefaultBudgetCeiling : std::min(DefaultBudgetCeiling, physical / 16);
}

void SetSnapshotMemoryBudget(std::size_t bytes) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.budget = bytes;
    // A run of the worker spills what the new budget no longer holds.
    std::erase_if(store.live,
                  [](const std::weak_ptr<SharedSnapshot>& weak) { return weak.expired(); });
    if (!store.live.empty())
        StartWorker(store);
}

std::size_t SnapshotMemoryBudget() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.budget;
}

void WaitForSnapshotWork() {
    Store& store = TheStore();
    std::unique_lock lock(store.mutex);
    store.changed.wait(lock, [&store] { return !store.working; });
    if (store.worker.joinable())
        store.worker.join();
}

namespace image_snapshot_testing {
int OpenSpillFiles() {
    return openSpillFiles;
}
void SetCompressionHook(void (*hook)()) {
    compressionHook = hook;
}
} // namespace image_snapshot_testing
