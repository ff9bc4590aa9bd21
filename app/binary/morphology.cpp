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

// The 3 x 3 count compared with 0 or 9 is an OR or an AND of "non-zero" over
// the window, done separably: a horizontal pass per row into a ring of three
// row buffers (`ring`, 3 x width bytes), then a vertical combination. Erode
// keeps the pixel's own value where the window is full, so it ANDs the value
// with the window mask. Bytes outside the interior are copied.
template <bool Dilate>
void Pass(const uint8_t* source, uint8_t* destination, int width, int height, uint8_t* ring) {
    const auto w = static_cast<size_t>(width);
    if (width < 3 || height < 3) {
        std::memcpy(destination, source, w * height);
        return;
    }
    std::memcpy(destination, source, w);
    std::memcpy(destination + (height - 1) * w, source + (height - 1) * w, w);
    auto horizontal = [&](int y) {
        const uint8_t* row = source + y * w;
        uint8_t* out = ring + (y % 3) * w;
        for (int x = 1; x < width - 1; ++x) {
            const uint8_t a = row[x - 1] ? 0xFF : 0;
            const uint8_t b = row[x] ? 0xFF : 0;
            const uint8_t c = row[x + 1] ? 0xFF : 0;
            out[x] = Dilate ? (a | b | c) : (a & b & c);
        }
    };
    horizontal(0);
    horizontal(1);
    for (int y = 1; y < height - 1; ++y) {
        horizontal(y + 1);
        const uint8_t* above = ring + ((y - 1) % 3) * w;
        const uint8_t* here = ring + (y % 3) * w;
        const uint8_t* below = ring + ((y + 1) % 3) * w;
        const uint8_t* in = source + y * w;
        uint8_t* out = destination + y * w;
        out[0] = in[0];
        out[width - 1] = in[width - 1];
        for (int x = 1; x < width - 1; ++x) {
            if constexpr (Dilate)
                out[x] = above[x] | here[x] | below[x];
            else
                out[x] = in[x] & above[x] & here[x] & below[x];
        }
    }
}

void RunPass(const uint8_t* source, uint8_t* destination, int width, int height,
             MorphologyPass pass, uint8_t* ring) {
    if (pass == MorphologyPass::Dilate)
        Pass<true>(source, destination, width, height, ring);
    else
        Pass<false>(source, destination, width, height, ring);
}

} // namespace

void RunMorphologyPass(std::span<const uint8_t> source, std::span<uint8_t> destination, int width,
                       int height, MorphologyPass pass) {
    if (width < 1 || height < 1 || source.size() != static_cast<size_t>(width) * height ||
        destination.size() != source.size())
        return;
    std::vector<uint8_t> ring(3 * static_cast<size_t>(width));
    RunPass(source.data(), destination.data(), width, height, pass, ring.data());
}

bool ApplyMorphology(std::span<uint8_t> pixels, int width, int height, MorphologyKind kind) {
    if (width < 1 || height < 1 || pixels.size() != static_cast<size_t>(width) * height)
        return false;
    // Everything is allocated before the first byte changes.
    std::vector<uint8_t> copy;
    std::vector<uint8_t> ring;
    try {
        copy.resize(pixels.size());
        ring.resize(3 * static_cast<size_t>(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    ClearFrame(pixels, width, height);
    const bool startsWithDilate = kind == MorphologyKind::Dilate || kind == MorphologyKind::Close;
    const MorphologyPass first = startsWithDilate ? MorphologyPass::Dilate : MorphologyPass::Erode;
    RunPass(pixels.data(), copy.data(), width, height, first, ring.data());
    if (kind == MorphologyKind::Dilate || kind == MorphologyKind::Erode) {
        std::memcpy(pixels.data(), copy.data(), copy.size());
        return true;
    }
    const MorphologyPass second = startsWithDilate ? MorphologyPass::Erode : MorphologyPass::Dilate;
    RunPass(copy.data(), pixels.data(), width, height, second, ring.data());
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
