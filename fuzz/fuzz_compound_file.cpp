// Arbitrary bytes opened as a compound file. Whatever the reader accepts is
// walked completely (every storage, every stream read to its end), one
// stream is changed, and the whole model is written out and read back: the
// copy must parse and hold exactly the same tree and bytes. The reader must
// never crash, leak or allocate beyond what the input's size justifies.
#include "cfb/compound_file.h"
#include "cfb/compound_writer.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using utilkit::cfb::CompoundFile;
using utilkit::cfb::Node;

int MemoryFile(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    return fd;
}

void Load(int fd, const uint8_t* data, size_t size) {
    if (ftruncate(fd, 0) != 0 ||
        (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        std::abort();
}

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Every node of the tree in a deterministic order, with its depth.
std::vector<const Node*> Walk(Node* root) {
    std::vector<const Node*> order;
    std::vector<const Node*> pending{root};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        order.push_back(node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back(it->second);
    }
    return order;
}

// Reads both streams to their ends and compares them piece by piece.
void CompareStreams(CompoundFile& a, const Node& streamA, CompoundFile& b, const Node& streamB) {
    Check(streamA.size == streamB.size);
    std::vector<uint8_t> pieceA(65536), pieceB(65536);
    for (uint64_t position = 0;; position += pieceA.size()) {
        const uint64_t gotA = a.Read(streamA, position, pieceA.data(), pieceA.size());
        const uint64_t gotB = b.Read(streamB, position, pieceB.data(), pieceB.size());
        // A file the reader accepted has every stream fully readable.
        Check(gotA == gotB &&
              gotA == std::min<uint64_t>(pieceA.size(),
                                         streamA.size - std::min(position, streamA.size)));
        Check(std::equal(pieceA.begin(), pieceA.begin() + gotA, pieceB.begin()));
        if (gotA < pieceA.size())
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int input = MemoryFile("fuzz-compound-input");
    static const int output = MemoryFile("fuzz-compound-output");
    Load(input, data, size);
    CompoundFile::OpenResult opened = CompoundFile::FromDescriptor(input);
    if (!opened.file)
        return 0;
    CompoundFile& file = *opened.file;

    // Change the first non-empty stream in place: it is loaded into memory,
    // which must also be safe for whatever the reader accepted.
    for (const Node* node : Walk(file.Root())) {
        if (node->type == utilkit::cfb::EntryType::Stream && node->size > 0) {
            const uint8_t mark = 0xA5;
            file.Write(const_cast<Node&>(*node), node->size / 2, &mark, 1);
            break;
        }
    }

    Load(output, nullptr, 0);
    const utilkit::cfb::WriteOutcome written =
        utilkit::cfb::WriteCompoundFile(file.GetModel(), input, output, 0, false);
    Check(written.error == 0);
    CompoundFile::OpenResult copy = CompoundFile::FromDescriptor(output);
    Check(copy.file != nullptr);

    const std::vector<const Node*> original = Walk(file.Root());
    const std::vector<const Node*> rewritten = Walk(copy.file->Root());
    Check(original.size() == rewritten.size());
    for (size_t i = 0; i < original.size(); ++i) {
        const Node& a = *original[i];
        const Node& b = *rewritten[i];
        Check(a.type == b.type && a.name == b.name && a.classId == b.classId);
        if (a.type == utilkit::cfb::EntryType::Stream)
            CompareStreams(file, a, *copy.file, b);
    }
    return 0;
}
