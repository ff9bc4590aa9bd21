// Where the bytes of a stream lie: a list of (logical position, offset,
// length) ranges. Nearly every stream is one range (the writer lays every
// chain out contiguously), so the first range is held inline and a list
// reaches the heap only for a fragmented stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace utilkit::cfb {

// length bytes of the stream from logical position sit at offset (in the
// file, or in the mini stream).
struct FileRange {
    uint64_t logical;
    uint64_t offset;
    uint64_t length;
};

class FileRangeList {
public:
    const FileRange* begin() const { return count_ > 1 ? many_.data() : &one_; }
    const FileRange* end() const { return begin() + count_; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Appends a range, merged into the last one when the two touch both in
    // the stream and where they lie. May throw std::bad_alloc.
    void Append(uint64_t logical, uint64_t offset, uint64_t length) {
        if (length == 0)
            return;
        if (count_ > 0) {
            FileRange& last = count_ > 1 ? many_.back() : one_;
            if (last.offset + last.length == offset && last.logical + last.length == logical) {
                last.length += length;
                return;
            }
        }
        const FileRange range{logical, offset, length};
        if (count_ == 0) {
            one_ = range;
        } else {
            if (count_ == 1)
                many_.assign(1, one_);
            many_.push_back(range);
        }
        ++count_;
    }

    void clear() {
        count_ = 0;
        many_.clear();
        many_.shrink_to_fit();
    }

private:
    size_t count_ = 0;
    FileRange one_{};             // the only range, when count_ == 1
    std::vector<FileRange> many_; // every range, when count_ > 1
};

} // namespace utilkit::cfb
