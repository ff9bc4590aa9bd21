// Parsing a compound file into a Model. Every structure is validated before
// it is trusted: sector numbers against the file's size, every chain against
// cycles and cross-links (one visited bit per sector, shared by all chains),
// the directory tree against cycles, each stream's size against what its
// chain and the file can hold. Stream data itself is not read: the model
// records where each stream's bytes are.
//
// Memory use is bounded by the file's size: the FAT, the directory, the mini
// FAT and the range lists are all at most a fixed fraction of it.
#pragma once

#include "cfb/compound_model.h"

#include <cstdint>
#include <memory>

namespace utilkit::cfb {

enum class ParseStatus { Ok, NotCompoundFile, Corrupt, ReadError };

struct ParseResult {
    ParseStatus status = ParseStatus::Corrupt;
    std::unique_ptr<Model> model;
    unsigned sectorShift = 0;
};

// fd must be readable; fileSize is its current size. May throw std::bad_alloc.
ParseResult ParseCompoundFile(int fd, uint64_t fileSize);

} // namespace utilkit::cfb
