// The sparse, chunked buffer that holds written streams, against a plain
// byte vector doing the same writes: in memory only, with full chunks
// moved to a staging file, and with small chunks from a pool shared by
// many buffers.
#include "cfb/posix_io.h"
#include "cfb/stream_buffer.h"
#include "test_compound_file_support.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using utilkit::cfb::SmallBlocks;
using utilkit::cfb::StagingArea;
using utilkit::cfb::StreamBuffer;

void RunRandomWritesAndReads(StreamBuffer& buffer, StagingArea* staging) {
    constexpr uint64_t kChunk = StreamBuffer::kChunkSize;
    // Positions cluster around chunk boundaries, where the bookkeeping is.
    const uint64_t anchors[] = {0,         1, kChunk - 3, kChunk, 2 * kChunk - 1, 3 * kChunk + 5,
                                6 * kChunk};
    std::mt19937 random(12345);
    std::vector<uint8_t> reference;
    for (int step = 0; step < 400; ++step) {
        const uint64_t anchor = anchors[random() % std::size(anchors)];
        // Now and then a whole chunk in one call, which may skip memory.
        const bool wholeChunk = random() % 8 == 0;
        const uint64_t position = wholeChunk ? anchor & ~(kChunk - 1) : anchor + random() % 300;
        const size_t length = wholeChunk          ? kChunk
                              : random() % 4 == 0 ? random() % (kChunk + 10)
                                                  : random() % 200;
        if (random() % 3 != 0) {
            std::vector<uint8_t> bytes(length);
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(random());
            ASSERT_EQ(buffer.Write(position, bytes.data(), bytes.size()), length);
            if (length > 0) {
                if (reference.size() < position + length)
                    reference.resize(position + length, 0);
                std::copy(bytes.begin(), bytes.end(), reference.begin() + position);
            }
            ASSERT_EQ(buffer.Size(), reference.size()) << "step " << step;
        } else {
            std::vector<uint8_t> got(length, 0xEE);
            const size_t count = buffer.Read(position, got.data(), length);
            const size_t expected = position >= reference.size()
                                        ? 0
                                        : std::min<uint64_t>(length, reference.size() - position);
            ASSERT_EQ(count, expected) << "step " << step;
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + count, reference.begin() + position))
                << "step " << step;
        }
    }
    // What the writer sees: chunks in memory or in the staging file, with
    // zeros past what each stores.
    std::vector<uint8_t> assembled(buffer.Size(), 0);
    int staged = 0;
    buffer.ForEachChunk([&](const StreamBuffer::ChunkView& chunk) {
        ASSERT_LE(chunk.position + chunk.length, assembled.size());
        if (chunk.staged) {
            ++staged;
            ASSERT_NE(staging, nullptr);
            ASSERT_EQ(utilkit::cfb::ReadAt(staging->Descriptor(), assembled.data() + chunk.position,
                                           chunk.length, *chunk.staged),
                      static_cast<int64_t>(chunk.length));
        } else if (chunk.stored > 0) {
            std::copy(chunk.bytes, chunk.bytes + chunk.stored, assembled.begin() + chunk.position);
        }
    });
    EXPECT_TRUE(assembled == reference);
    EXPECT_EQ(staged > 0, staging != nullptr);
}

TEST(CompoundFileBuffer, MatchesAPlainVectorInMemory) {
    StreamBuffer buffer;
    RunRandomWritesAndReads(buffer, nullptr);
}

TEST(CompoundFileBuffer, MatchesAPlainVectorWithFullChunksStaged) {
    cfbtest::TempFolder folder;
    {
        StagingArea staging;
        staging.Enable(folder.File("target.cfb"), 0644);
        StreamBuffer buffer;
        buffer.SetStaging(&staging);
        RunRandomWritesAndReads(buffer, &staging);
    }
    // An abandoned staging file does not outlive its area.
    EXPECT_TRUE(folder.Entries().empty());
}

// Buffers that share a pool must never share a block: each one grows,
// shrinks to nothing, moves and is replaced among the others, and is
// compared with its own reference, the others every few steps. Buffers
// past clearAt bytes start over.
void RunBuffersSharingAPool(SmallBlocks& blocks, int count, int steps, size_t clearAt) {
    std::vector<StreamBuffer> buffers;
    for (int i = 0; i < count; ++i)
        buffers.emplace_back(nullptr, &blocks);
    std::vector<std::vector<uint8_t>> references(count);
    std::mt19937 random(777);
    for (int step = 0; step < steps; ++step) {
        const int i = static_cast<int>(random() % count);
        const unsigned action = random() % 20;
        if (action == 0 || references[i].size() > clearAt) {
            buffers[i].Clear();
            references[i].clear();
        } else if (action == 1) {
            // Replaced by another buffer's contents, which that one loses.
            const int j = static_cast<int>(random() % count);
            if (j != i) {
                buffers[i] = std::move(buffers[j]);
                buffers[j] = StreamBuffer(nullptr, &blocks);
                references[i] = std::move(references[j]);
                references[j].clear();
            }
        } else {
            // Small writes, some past the pool's largest block, most
            // appending as a program writes a stream.
            const uint64_t position =
                action < 12 ? references[i].size() : random() % (references[i].size() + 300);
            const size_t length = random() % (action == 2 ? 6000 : 700);
            std::vector<uint8_t> bytes(length);
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(random());
            ASSERT_EQ(buffers[i].Write(position, bytes.data(), length), length);
            if (length > 0) {
                if (references[i].size() < position + length)
                    references[i].resize(position + length, 0);
                std::copy(bytes.begin(), bytes.end(), references[i].begin() + position);
            }
        }
        // Damage done to another buffer shows at the next full check.
        const bool checkAll = step % 50 == 0 || step == steps - 1;
        for (int k = 0; k < count; ++k) {
            if (k != i && !checkAll)
                continue;
            // Read in two parts, the second from inside the buffer.
            const size_t size = references[k].size();
            const size_t split = size / 3;
            std::vector<uint8_t> got(size + 1, 0xEE);
            ASSERT_EQ(buffers[k].Read(0, got.data(), split), split);
            ASSERT_EQ(buffers[k].Read(split, got.data() + split, size + 1 - split), size - split)
                << "step " << step << ", buffer " << k;
            got.pop_back();
            ASSERT_TRUE(got == references[k]) << "step " << step << ", buffer " << k;
        }
    }
}

TEST(CompoundFileBuffer, BuffersSharingAPoolKeepTheirOwnBytes) {
    SmallBlocks blocks;
    RunBuffersSharingAPool(blocks, 12, 3000, 20000);
}

// Enough small buffers that full slabs move to the staging file, where
// their blocks are then read, written, grown and freed.
TEST(CompoundFileBuffer, BuffersSharingAPoolKeepTheirOwnBytesOnceWrittenAhead) {
    cfbtest::TempFolder folder;
    StagingArea staging;
    staging.Enable(folder.File("target.cfb"), 0644);
    SmallBlocks blocks;
    blocks.SetStaging(&staging);
    RunBuffersSharingAPool(blocks, 600, 20000, 4000);
    EXPECT_GE(blocks.StagedSlabs().size(), 1u);
}

} // namespace
