#include "binary/morphology.h"

#include "binary/binary_display.h"
#include "document/document.h"
#include "document/undo_stack.h"
#include "imaging/image_commit.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

void ClearFrame(std::span<uint8_t> pixels, int width, int height) {
    const auto w = static_cast<size_t>(width);
    const int rows = std::min(2, height);
    for (int y = 0; y < rows; ++y) {
        std::memset(pixels.data() + y * w, 0, w);
        std::memset(pixels.data() + (height - 1 - y) * w, 0, w);
    }
    const int columns = std::min(2, width);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels.data() + y * w;
        std::memset(row, 0, columns);
        std::memset(row + width - columns, 0, columns);
    }
}

// Eight bytes at a time (the compiler does not vectorise these loops at our
// optimisation level): a word's bytes become 0xFF where non-zero, 0 where
// zero.
uint64_t Load(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void Store(uint8_t* bytes, uint64_t word) {
    std::memcpy(bytes, &word, sizeof word);
}

uint64_t NonZeroMask(uint64_t word) {
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t high = (((word & Low7) + Low7) | word) & ~Low7;
    return (high >> 7) * 0xFF;
}

// The 3 x 3 count compared with 0 or 9 is an OR or an AND of "non-zero" over
// the window, done separably: each row's bytes as masks, a horizontal
// combination per row into a ring of three row buffers, then a vertical
// combination. Erode keeps the pixel's own value where the window is full, so
// it ANDs the value with the window mask. Bytes outside the interior are
// copied. `work` holds 4 x width bytes.
template <bool Dilate>
void Pass(const uint8_t* source, uint8_t* destination, int width, int height, uint8_t* work) {
    const auto w = static_cast<size_t>(width);
    if (width < 3 || height < 3) {
        std::memcpy(destination, source, w * height);
        return;
    }
    std::memcpy(destination, source, w);
    std::memcpy(destination + (height - 1) * w, source + (height - 1) * w, w);
    uint8_t* mask = work + 3 * w;
    const size_t last = w - 1; // columns 1 .. last - 1 are combined
    auto combine = [](uint64_t a, uint64_t b, uint64_t c) {
        return Dilate ? a | b | c : a & b & c;
    };
    auto horizontal = [&](int y) {
        const uint8_t* row = source + y * w;
        size_t x = 0;
        for (; x + 8 <= w; x += 8)
            Store(mask + x, NonZeroMask(Load(row + x)));
        for (; x < w; ++x)
            mask[x] = row[x] ? 0xFF : 0;
        uint8_t* out = work + (y % 3) * w;
        x = 1;
        for (; x + 9 <= w; x += 8)
            Store(out + x, combine(Load(mask + x - 1), Load(mask + x), Load(mask + x + 1)));
        for (; x < last; ++x)
            out[x] = combine(mask[x - 1], mask[x], mask[x + 1]) & 0xFF;
    };
    horizontal(0);
    horizontal(1);
    for (int y = 1; y < height - 1; ++y) {
        horizontal(y + 1);
        const uint8_t* above = work + ((y - 1) % 3) * w;
        const uint8_t* here = work + (y % 3) * w;
        const uint8_t* below = work + ((y + 1) % 3) * w;
        const uint8_t* in = source + y * w;
        uint8_t* out = destination + y * w;
        out[0] = in[0];
        out[last] = in[last];
        auto vertical = [&](size_t x) {
            const uint64_t window = combine(Load(above + x), Load(here + x), Load(below + x));
            return Dilate ? window : window & Load(in + x);
        };
        size_t x = 1;
        for (; x + 8 <= last; x += 8)
            Store(out + x, vertical(x));
        for (; x < last; ++x) {
            const uint8_t window = combine(above[x], here[x], below[x]) & 0xFF;
            out[x] = Dilate ? window : window & in[x];
        }
    }
}

void RunPass(const uint8_t* source, uint8_t* destination, int width, int height,
             MorphologyPass pass, uint8_t* work) {
    if (pass == MorphologyPass::Dilate)
        Pass<true>(source, destination, width, height, work);
    else
        Pass<false>(source, destination, width, height, work);
}

} // namespace

void RunMorphologyPass(std::span<const uint8_t> source, std::span<uint8_t> destination, int width,
                       int height, MorphologyPass pass) {
    if (width < 1 || height < 1 || source.size() != static_cast<size_t>(width) * height ||
        destination.size() != source.size())
        return;
    std::vector<uint8_t> work(4 * static_cast<size_t>(width));
    RunPass(source.data(), destination.data(), width, height, pass, work.data());
}

bool ApplyMorphology(std::span<uint8_t> pixels, int width, int height, MorphologyKind kind) {
    if (width < 1 || height < 1 || pixels.size() != static_cast<size_t>(width) * height)
        return false;
    // Everything is allocated before the first byte changes.
    std::vector<uint8_t> copy;
    std::vector<uint8_t> work;
    try {
        copy.resize(pixels.size());
        work.resize(4 * static_cast<size_t>(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    ClearFrame(pixels, width, height);
    const bool startsWithDilate = kind == MorphologyKind::Dilate || kind == MorphologyKind::Close;
    const MorphologyPass first = startsWithDilate ? MorphologyPass::Dilate : MorphologyPass::Erode;
    RunPass(pixels.data(), copy.data(), width, height, first, work.data());
    if (kind == MorphologyKind::Dilate || kind == MorphologyKind::Erode) {
        std::memcpy(pixels.data(), copy.data(), copy.size());
        return true;
    }
    const MorphologyPass second = startsWithDilate ? MorphologyPass::Erode : MorphologyPass::Dilate;
    RunPass(copy.data(), pixels.data(), width, height, second, work.data());
    return true;
}

bool Morphology(MorphologyKind kind) {
    Document& document = TheDocument();
    if (!document.binaryLayer.exists())
        return false;
    WaitCursor wait;
    RecordUndo(UndoKind::BinaryLayerChange);
    if (!ApplyMorphology(document.binaryLayer.pixels, document.width, document.height, kind))
        return false;
    ShowLayerChange();
    document.modified = true;
    return true;
}
