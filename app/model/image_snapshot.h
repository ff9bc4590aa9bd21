// A private copy of the whole image for the undo stack.
//
// Two encodings, chosen by measurement (bench/bench_undo.cpp: 14 image
// operations on a 20-megapixel image, 5477 x 3651 BGR888, 60 MB):
// - Plain: a deep copy of the pixels. 35 to 60 ms per push; an undo hands the
//   copy back without touching the pixels (2.5 ms). 14 entries hold 744 MB.
// - Deflate: each row is stored as the difference to the pixel on its left
//   (PNG's Sub filter), then deflated at level 1 with the run-length
//   strategy. 14 entries hold 360 MB of a noisy photograph, but a push costs
//   0.75 s and an undo 0.37 s: too slow to hide behind an image command, so
//   Plain is the default and Deflate is there for machines short of memory.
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
