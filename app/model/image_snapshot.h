// A private copy of the whole image for the undo stack.
//
// Three encodings. Figures from bench/bench_undo.cpp: 14 image operations on
// a 20-megapixel photograph with sensor noise (5477 x 3651 BGR888, 57.2 MiB),
// which leave 13 image entries on the stack; measured on a two-core VM that
// other builds kept busy (load about 5), so they are on the slow side.
//
// | encoding      | one push | 14 pushes | held after  | undo newest | undo, mean  |
// |---------------|----------|-----------|-------------|-------------|-------------|
// | Zstd          | 13 ms    | 2.1 s     | 111 MiB 15% | 85 ms       | 77 / 128 ms |
// | Plain         | 10 ms    | 0.7 s     | 744 MiB     | 7 ms        | 1 ms        |
// | Deflate       |          | 17 s      | 360 MiB 48% | 640 ms      |             |
// | Plain, before | 267 ms   | 3.7 s     | 744 MiB     | 5.5 ms      | 5.5 ms      |
//
// (Zstd: 9 of the 13 entries spilled; undo means in memory / spilled; the
// newest entry undone at once after the pushes, before the worker reached
// it: 22 ms; slowest undo 158 ms, a spilled entry; the 14 pushes are held
// back to the worker's pace, which needs 0.4 s more to finish; peak resident
// memory 505 MB against 886 MB with Plain. "Before" is the plain copy into
// freshly faulted small pages that preceded issue 20.)
//
// - Zstd (the default): the push takes a plain deep copy, as Plain does, and
//   a worker thread then compresses it: each row stored as the difference to
//   the pixel on its left (PNG's Sub filter), zstd level 1 with a checksum, in
//   independent frames of about 2 MiB of rows so that an undo decodes them
//   on several cores. Once the compressed snapshots together pass the memory
//   budget (SetSnapshotMemoryBudget), the oldest are written to files in the
//   program's temporary folder and read back on undo; a file that cannot be
//   written leaves its snapshot in memory. An undo that comes before the
//   worker finished with a snapshot gets the plain copy back.
// - Plain: a deep copy of the pixels; an undo hands the copy back without
//   touching the pixels.
// - Deflate: the Sub filter, then deflate level 1 with the run-length
//   strategy, on the calling thread: as small as Zstd in memory but far
//   slower to take and to restore; kept for comparison.
//
// Large pixel buffers are allocated for huge pages (madvise): faulting in
// 60 MB of small pages cost 180-250 ms here, far more than the copy itself.
//
// A snapshot never shares pixels with the image it was taken from: a command
// that writes through a pointer it fetched before the snapshot cannot change
// the saved state. Restoring gives back exactly the bytes taken, whatever
// path the snapshot went (plain, compressed, spilled); a snapshot that cannot
// be read back (its file damaged, memory out) restores as a null image, with
// a message through ShowImageMessage, never as other pixels.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum class ImageSnapshotEncoding { Plain, Deflate, Zstd };

// Where a snapshot's pixels are now.
enum class ImageSnapshotStorage { None, Plain, Compressed, Spilled };

namespace image_snapshot_detail {
struct SharedSnapshot;
}

class ImageSnapshot {
public:
    ImageSnapshot() = default;
    ~ImageSnapshot();
    ImageSnapshot(ImageSnapshot&& other) noexcept;
    ImageSnapshot& operator=(ImageSnapshot&& other) noexcept;
    // A snapshot owns its pixels alone.
    ImageSnapshot(const ImageSnapshot&) = delete;
    ImageSnapshot& operator=(const ImageSnapshot&) = delete;

    // Takes a snapshot of image in Format_BGR888 (other formats are converted).
    // Returns an empty snapshot when the memory cannot be had, or for a null
    // image. With Zstd the compression is queued for the worker thread; the
    // push waits only when several earlier snapshots still wait for it.
    static ImageSnapshot take(const QImage& image, ImageSnapshotEncoding encoding);

    bool isEmpty() const { return width_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes this snapshot holds in memory now (a spilled one: none).
    std::size_t byteCount() const;
    ImageSnapshotStorage storage() const;

    // The saved image, Format_BGR888. A null image when memory runs out or
    // the saved pixels cannot be read back. The rvalue form hands over a
    // plain snapshot's pixels without copying them.
    QImage restore() const&;
    QImage restore() &&;

private:
    void release();

    int width_ = 0;
    int height_ = 0;
    QImage plain_;                  // Plain
    std::vector<uint8_t> deflated_; // Deflate: one zlib stream of the filtered rows
    std::shared_ptr<image_snapshot_detail::SharedSnapshot> shared_; // Zstd
};

// The bytes that compressed snapshots may hold in memory together before the
// oldest are spilled to files: 128 MiB, or a sixteenth of the physical
// memory when that is less. 0 spills every compressed snapshot.
std::size_t DefaultSnapshotMemoryBudget();
void SetSnapshotMemoryBudget(std::size_t bytes);
std::size_t SnapshotMemoryBudget();

// Blocks until the worker thread has nothing left to do and has ended.
void WaitForSnapshotWork();

namespace image_snapshot_testing {
// Spill files open now (each is unlinked as soon as it is made, so it
// disappears with its snapshot or with the process).
int OpenSpillFiles();
// Runs before each frame the worker compresses (null: nothing); lets a test
// catch a snapshot while it is being compressed.
void SetCompressionHook(void (*hook)());
} // namespace image_snapshot_testing
