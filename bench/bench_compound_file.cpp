// Compound files written and read back through the C exports, beside a plain
// file copy of the same size (read and write through a 1 MiB buffer, as cp
// does) as the peer. Each figure is bytes of stream data per second for the
// whole round trip. The compound-file save flushes to the disk (fsync) to be
// crash-safe, so the copy is timed both without and with a final fsync.
//
// Files go to $TMPDIR (or /tmp) and are removed afterwards.
#include "utilkit/utilkit.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The chunk size used both for writing and reading streams and for the plain copy's buffer.
constexpr size_t kPiece = size_t{1} << 20;
constexpr int kSmallStreamCount = 10000;

// The process id in the name keeps concurrent runs from sharing files; an unset or empty TMPDIR
// falls back to /tmp.
std::string ScratchPath(const std::string& name) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/orvalis-bench-" +
           std::to_string(getpid()) + "-" + name;
}

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end()); // ASCII paths and names only
}

// Fills the buffer with a fixed sequence computed from the index, so every run writes the same
// bytes.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
    return bytes;
}

// 100 bytes to 3 KB, spread evenly, the same every run.
size_t SmallStreamSize(int index) {
    // The product is taken before the remainder: index 0 gives 100, index 1 gives 100 + 7919 %
    // 2973 = 2073, and the largest is 3072, so every size fits the 4096-byte pattern.
    return 100 + static_cast<size_t>(index) * 7919 % 2973;
}

// The expected byte count, used to check the read-back and as the file size of the plain-copy
// peer.
uint64_t SmallStreamTotal() {
    uint64_t total = 0;
    for (int i = 0; i < kSmallStreamCount; ++i)
        total += SmallStreamSize(i);
    return total;
}

void CompoundLargeStream(benchmark::State& state) {
    // The argument is in MiB; the write loop writes whole pieces, so only a size that is a
    // multiple of kPiece is written exactly.
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const std::u16string path = Wide(ScratchPath("large.cfb"));
    const std::vector<uint8_t> piece = Pattern(kPiece);
    std::vector<uint8_t> readBack(kPiece);
    for (auto _ : state) {
        UKStorage* root = CreateStorage(path.c_str());
        UKStream* stream = CreateStream(root, u"OrvalisImage");
        for (size_t done = 0; done < size; done += kPiece)
            FIOLEWrite(stream, piece.data(), static_cast<uint32_t>(kPiece));
        CloseStream(&stream);
        CloseStorage(&root);

        bool isStorage = false;
        root = OpenStorage(path.c_str(), &isStorage);
        stream = OpenStream(root, u"OrvalisImage");
        uint64_t read = 0;
        // Reads until FIOLERead returns 0, then compares the total with the size written.
        while (uint32_t got = FIOLERead(stream, readBack.data(), static_cast<uint32_t>(kPiece)))
            read += got;
        CloseStream(&stream);
        CloseStorage(&root);
        if (read != size)
            state.SkipWithError("short read");
    }
    // Stream data is counted once per round trip, although it is both written and read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    unlink(ScratchPath("large.cfb").c_str());
}

void CompoundSmallStreams(benchmark::State& state) {
    const std::u16string path = Wide(ScratchPath("small.cfb"));
    const std::vector<uint8_t> bytes = Pattern(4096);
    std::vector<uint8_t> readBack(4096);
    // Stream names are built once, outside the timed loop.
    std::vector<std::u16string> names;
    for (int i = 0; i < kSmallStreamCount; ++i)
        names.push_back(Wide("Stream" + std::to_string(i)));
    for (auto _ : state) {
        UKStorage* root = CreateStorage(path.c_str());
        for (int i = 0; i < kSmallStreamCount; ++i) {
            UKStream* stream = CreateStream(root, names[i].c_str());
            FIOLEWrite(stream, bytes.data(), static_cast<uint32_t>(SmallStreamSize(i)));
            CloseStream(&stream);
        }
        CloseStorage(&root);

        bool isStorage = false;
        root = OpenStorage(path.c_str(), &isStorage);
        uint64_t read = 0;
        for (int i = 0; i < kSmallStreamCount; ++i) {
            UKStream* stream = OpenStream(root, names[i].c_str());
            // Asks for 4096 bytes, more than any stream holds; the sum over all streams is
            // compared with SmallStreamTotal after closing.
            read += FIOLERead(stream, readBack.data(), static_cast<uint32_t>(readBack.size()));
            CloseStream(&stream);
        }
        CloseStorage(&root);
        if (read != SmallStreamTotal())
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SmallStreamTotal()));
    unlink(ScratchPath("small.cfb").c_str());
}

// The peer: a plain copy of a file of the given size.
void PlainCopy(benchmark::State& state, uint64_t size, bool flush) {
    // The source is written once before the loop; the last write is trimmed with min because
    // SmallStreamTotal is not a multiple of kPiece.
    const std::string source = ScratchPath("copy-source");
    const std::string target = ScratchPath("copy-target");
    {
        const std::vector<uint8_t> piece = Pattern(kPiece);
        const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (uint64_t done = 0; done < size; done += kPiece)
            if (write(fd, piece.data(),
                      static_cast<size_t>(std::min<uint64_t>(kPiece, size - done))) < 0)
                state.SkipWithError("cannot write the source");
        close(fd);
    }
    std::vector<uint8_t> buffer(kPiece);
    for (auto _ : state) {
        const int in = open(source.c_str(), O_RDONLY);
        const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ssize_t got;
        // Copies until read returns 0 at end of file; each write must return the whole chunk read.
        while ((got = read(in, buffer.data(), buffer.size())) > 0)
            if (write(out, buffer.data(), static_cast<size_t>(got)) != got)
                state.SkipWithError("short write");
        // fsync before close makes the copy wait for the disk like the compound-file save.
        if (flush)
            fsync(out);
        close(out);
        close(in);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    unlink(source.c_str());
    unlink(target.c_str());
}

void CopyLikeLargeStream(benchmark::State& state) {
    // The first argument is the size in MiB, the second chooses the final fsync.
    PlainCopy(state, static_cast<uint64_t>(state.range(0)) << 20, state.range(1) != 0);
}

void CopyLikeSmallStreams(benchmark::State& state) {
    PlainCopy(state, SmallStreamTotal(), state.range(0) != 0);
}

} // namespace

BENCHMARK(CompoundLargeStream)
    ->ArgName("MB")
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CopyLikeLargeStream)
    ->ArgNames({"MB", "fsync"})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CompoundSmallStreams)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyLikeSmallStreams)
    ->ArgName("fsync")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
