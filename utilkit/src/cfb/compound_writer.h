// Serialising a Model into a new compound file, in one sequential pass (see
// compound_layout.h). Siblings are written as a balanced binary tree in
// sibling order; its nodes on the deepest level are red when that level is
// incomplete and everything else is black, which satisfies every red-black
// rule readers check. Streams below 4096 bytes go into the mini stream.
#pragma once

#include "cfb/compound_model.h"

#include <utility>
#include <vector>

namespace utilkit::cfb {

// Where a stream's bytes ended up in the written file: in the file itself,
// or at a position in its mini stream.
struct Placement {
    Node* stream;
    FileRangeList ranges;
    bool inMiniStream = false;
};

struct WriteOutcome {
    int error = 0; // errno of the first failure; EFBIG when too large to address
    // When requested: every stream, and where the new mini stream lies in
    // the new file.
    std::vector<Placement> placements;
    std::vector<FileRange> miniStream;
    uint64_t miniStreamSize = 0;
    uint64_t fileSize = 0;
};

// Writes the model to outFd, reading kept stream bytes from sourceFd. outFd
// is either empty or the staging file whose blocks the model's written
// streams refer to, stagingEnd bytes long (0 when empty); staged blocks
// stay where they are. May throw std::bad_alloc.
WriteOutcome WriteCompoundFile(Model& model, int sourceFd, int outFd, uint64_t stagingEnd,
                               bool wantPlacements);

} // namespace utilkit::cfb
