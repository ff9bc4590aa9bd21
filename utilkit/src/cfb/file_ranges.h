// Where the bytes of a stream lie: a list of (logical position, offset,
// length) ranges. Nearly every stream is one range (the writer lays every
// chain out contiguously), so the first range is held inline and a list
// reaches the heap only for a fragmented stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    const FileRange* begin() const { return many_ ? many_->data() : &one_; }
    const FileRange* end() const { return begin() + size(); }
    size_t size() const { return many_ ? many_->size() : one_.length != 0 ? 1 : 0; }
    bool empty() const { return size() == 0; }

    // Appends a range, merged into the last one when the two touch both in
    // the stream and where they lie. May throw std::bad_alloc.
    void Append(uint64_t logical, uint64_t offset, uint64_t length) {
        if (length == 0)
            return;
        const FileRange range{logical, offset, length};
        if (empty()) {
            one_ = range;
            return;
        }
        FileRange& last = many_ ? many_->back() : one_;
        if (last.offset + last.length == offset && last.logical + last.length == logical) {
            last.length += length;
            return;
        }
        if (!many_)
            many_ = std::make_unique<std::vector<FileRange>>(1, one_);
        many_->push_back(range);
    }

    void clear() {
        one_ = FileRange{};
        many_.reset();
    }

private:
    FileRange one_{}; // the only range (none when its length is 0), unless many_
    std::unique_ptr<std::vector<FileRange>> many_; // every range, when there are several
};

} // namespace utilkit::cfb
