// A private copy of the whole image for the undo stack.
//
// Two encodings, chosen by measurement (bench/bench_undo.cpp, 20-megapixel
// image, 5477 x 3651 BGR888, 60 MB):
// - Plain: a deep copy of the pixels. About 35 ms to take; restoring moves the
//   copy back without touching the pixels. 60 MB per entry.
// - Deflate: each row is stored as the difference to the pixel on its left
//   (PNG's Sub filter), then deflated at level 1 with the run-length strategy.
//   Between a quarter and a half of the memory on photographs, but about
//   half a second to take and 0.4 s to restore: too slow to hide behind an
//   image command, so Plain is the default and Deflate is there for machines
//   short of memory.
//
// A snapshot never shares pixels with the image it was taken from: a command
// that writes through a pointer it fetched before the snapshot cannot change
// the saved state.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

enum class ImageSnapshotEncoding { Plain, Deflate };

class ImageSnapshot {
public:
    ImageSnapshot() = default;

    // Takes a snapshot of image in Format_BGR888 (other formats are converted).
    // Returns an empty snapshot when the memory cannot be had, or for a null
    // image.
    static ImageSnapshot take(const QImage& image, ImageSnapshotEncoding encoding);

    bool isEmpty() const { return width_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes this snapshot holds.
    std::size_t byteCount() const;

    // The saved image, Format_BGR888. A null image when memory runs out. The
    // rvalue form hands over a plain snapshot's pixels without copying them.
    QImage restore() const&;
    QImage restore() &&;

private:
    int width_ = 0;
    int height_ = 0;
    QImage plain_;                  // Plain
    std::vector<uint8_t> deflated_; // Deflate: one zlib stream of the filtered rows
};
