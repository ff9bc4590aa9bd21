// The sparse, chunked buffer that holds written streams, against a plain
// byte vector doing the same writes.
#include "cfb/stream_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using utilkit::cfb::StreamBuffer;

TEST(CompoundFileBuffer, MatchesAPlainVectorUnderRandomWritesAndReads) {
    constexpr uint64_t kChunk = StreamBuffer::kChunkSize;
    // Positions cluster around chunk boundaries, where the bookkeeping is.
    const uint64_t anchors[] = {0, 1, kChunk - 3, kChunk, 2 * kChunk - 1, 3 * kChunk + 5};
    std::mt19937 random(12345);
    StreamBuffer buffer;
    std::vector<uint8_t> reference;
    for (int step = 0; step < 400; ++step) {
        const uint64_t anchor = anchors[random() % std::size(anchors)];
        const uint64_t position = anchor + random() % 300;
        const size_t length = random() % 4 == 0 ? random() % (kChunk + 10) : random() % 200;
        if (random() % 3 != 0) {
            std::vector<uint8_t> bytes(length);
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(random());
            buffer.Write(position, bytes.data(), bytes.size());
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
    // What the writer sees: the stored runs, with zeros wherever no run is.
    std::vector<uint8_t> assembled(buffer.Size(), 0);
    buffer.ForEachRun([&](uint64_t position, const uint8_t* bytes, size_t length) {
        ASSERT_LE(position + length, assembled.size());
        std::copy(bytes, bytes + length, assembled.begin() + position);
    });
    EXPECT_TRUE(assembled == reference);
}

} // namespace
