#include "binary/morphology.h"

#include "binary/binary_display.h"
#include "imaging/image_commit.h"
#include "imaging/neighbourhood_buffers.h"
#include "model/document.h"
#include "model/image_buffers.h"
#include "model/undo_stack.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int Block = 64;

// The 3 x 3 count compared with 0 or 9 is whether the window's largest byte
// is non-zero (dilate) or its smallest byte is (erode), taken separably: the
// extreme of the three rows column by column, then of three neighbouring
// columns. Byte maxima and minima are single SSE2/AVX2 instructions, so the
// loops below vectorise in fixed blocks at -O2.
template <MorphologyPass pass> ORVALIS_INLINE_KERNEL uint8_t Pick(uint8_t a, uint8_t b) {
    if constexpr (pass == MorphologyPass::Dilate)
        return a > b ? a : b;
    else
        return a < b ? a : b;
}

// column[x] = extreme of above[x], here[x], below[x] for x < count. `ahead`
// is the row the next call reads first, asked for early: the hardware
// prefetcher of virtual machines often falls behind.
template <MorphologyPass pass>
ORVALIS_INLINE_KERNEL void ColumnExtremes(const uint8_t* __restrict above,
                                          const uint8_t* __restrict here,
                                          const uint8_t* __restrict below, const uint8_t* ahead,
                                          uint8_t* __restrict column, int count) {
    int x = 0;
    for (; x + Block <= count; x += Block) {
        __builtin_prefetch(ahead + x);
        for (int j = 0; j < Block; ++j)
            column[x + j] = Pick<pass>(Pick<pass>(above[x + j], here[x + j]), below[x + j]);
    }
    for (; x < count; ++x)
        column[x] = Pick<pass>(Pick<pass>(above[x], here[x]), below[x]);
}

// out[i] for i < count from the window extreme of column[i .. i + 2]: dilate
// writes 255 where it is non-zero (and 0 elsewhere: the pixel itself is in
// its window, so it was 0), erode keeps the pixel's own value `own[i]` where
// it is non-zero and writes 0 elsewhere.
template <MorphologyPass pass> ORVALIS_INLINE_KERNEL uint8_t Output(uint8_t extreme, uint8_t own) {
    if constexpr (pass == MorphologyPass::Dilate) {
        (void)own;
        return extreme ? 255 : 0;
    } else {
        return extreme ? own : 0;
    }
}

template <MorphologyPass pass>
ORVALIS_INLINE_KERNEL void WindowRow(const uint8_t* __restrict column,
                                     const uint8_t* __restrict own, uint8_t* __restrict out,
                                     int count) {
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = Output<pass>(
                Pick<pass>(Pick<pass>(column[i + j], column[i + j + 1]), column[i + j + 2]),
                own[i + j]);
    for (; i < count; ++i)
        out[i] =
            Output<pass>(Pick<pass>(Pick<pass>(column[i], column[i + 1]), column[i + 2]), own[i]);
}

ORVALIS_ROW_KERNEL void DilateColumns(const uint8_t* above, const uint8_t* here,
                                      const uint8_t* below, const uint8_t* ahead, uint8_t* column,
                                      int count) {
    ColumnExtremes<MorphologyPass::Dilate>(above, here, below, ahead, column, count);
}

ORVALIS_ROW_KERNEL void ErodeColumns(const uint8_t* above, const uint8_t* here,
                                     const uint8_t* below, const uint8_t* ahead, uint8_t* column,
                                     int count) {
    ColumnExtremes<MorphologyPass::Erode>(above, here, below, ahead, column, count);
}

ORVALIS_ROW_KERNEL void DilateWindows(const uint8_t* column, const uint8_t* own, uint8_t* out,
                                      int count) {
    WindowRow<MorphologyPass::Dilate>(column, own, out, count);
}

ORVALIS_ROW_KERNEL void ErodeWindows(const uint8_t* column, const uint8_t* own, uint8_t* out,
                                     int count) {
    WindowRow<MorphologyPass::Erode>(column, own, out, count);
}

// Whether the source is read as if its two-pixel frame were clear: the first
// pass of an operation works on the layer as it is and never writes the
// cleared frame into it, so the layer stays untouched until the last step.
enum class Frame { AsIs, Cleared };

struct Pass {
    const uint8_t* source;
    uint8_t* destination;
    int width;
    int height;
    MorphologyPass kind;
    Frame frame;
    const uint8_t* zeros; // a row of `width` zero bytes

    const uint8_t* sourceRow(int y) const {
        if (frame == Frame::Cleared && (y < 2 || y >= height - 2))
            return zeros;
        return source + static_cast<size_t>(y) * width;
    }

    // Output rows firstRow .. endRow - 1; `column` holds width bytes.
    void run(uint8_t* column, int firstRow, int endRow) const {
        const auto w = static_cast<size_t>(width);
        for (int y = firstRow; y < endRow; ++y) {
            uint8_t* out = destination + y * w;
            const uint8_t* here = sourceRow(y);
            if (y == 0 || y == height - 1 || width < 3) {
                // Every pixel of a cleared frame's narrow layer lies in the frame.
                std::memcpy(out, width < 3 && frame == Frame::Cleared ? zeros : here, w);
                continue;
            }
            const uint8_t* above = sourceRow(y - 1);
            const uint8_t* below = sourceRow(y + 1);
            const uint8_t* ahead = y + 2 < height ? sourceRow(y + 2) : below;
            if (kind == MorphologyPass::Dilate)
                DilateColumns(above, here, below, ahead, column, width);
            else
                ErodeColumns(above, here, below, ahead, column, width);
            if (frame == Frame::Cleared) {
                // Columns 0, 1, width - 2 and width - 1 are clear in every row.
                column[0] = column[1] = column[w - 2] = column[w - 1] = 0;
            }
            out[0] = here[0];
            out[w - 1] = here[w - 1];
            if (kind == MorphologyPass::Dilate)
                DilateWindows(column, here + 1, out + 1, width - 2);
            else
                ErodeWindows(column, here + 1, out + 1, width - 2);
            if (frame == Frame::Cleared)
                out[0] = out[w - 1] = 0;
        }
    }
};

// Runs `pass` over all rows in bands. Each band's column buffer is made
// before any band runs, so running out of memory changes nothing.
void RunBanded(const Pass& pass) {
    const auto w = static_cast<size_t>(pass.width);
    RunInRowBands(
        pass.height, w, [w] { return std::vector<uint8_t>(w); },
        [&](std::vector<uint8_t>& column, int firstRow, int endRow) {
            pass.run(column.data(), firstRow, endRow);
        });
}

} // namespace

void RunMorphologyPass(std::span<const uint8_t> source, std::span<uint8_t> destination, int width,
                       int height, MorphologyPass pass) {
    if (width < 1 || height < 1 || source.size() != static_cast<size_t>(width) * height ||
        destination.size() != source.size())
        return;
    RunBanded({source.data(), destination.data(), width, height, pass, Frame::AsIs, nullptr});
}

bool ApplyMorphology(std::span<uint8_t> pixels, int width, int height, MorphologyKind kind) {
    if (width < 1 || height < 1 || pixels.size() != static_cast<size_t>(width) * height)
        return false;
    const auto w = static_cast<size_t>(width);
    const bool startsWithDilate = kind == MorphologyKind::Dilate || kind == MorphologyKind::Close;
    const MorphologyPass first = startsWithDilate ? MorphologyPass::Dilate : MorphologyPass::Erode;
    const MorphologyPass second = startsWithDilate ? MorphologyPass::Erode : MorphologyPass::Dilate;
    const bool twoPasses = kind == MorphologyKind::Open || kind == MorphologyKind::Close;
    // Everything is allocated before the first byte changes, and the layer is
    // written only by the last step: a failure before it leaves the layer as
    // it was.
    try {
        // Every byte of the copy is written by the first pass.
        const PixelBuffer copy = TakePixelBuffer(pixels.size());
        if (!copy)
            return false;
        std::vector<uint8_t> zeros(w, 0);
        RunBanded({pixels.data(), copy.get(), width, height, first, Frame::Cleared, zeros.data()});
        if (twoPasses) {
            RunBanded({copy.get(), pixels.data(), width, height, second, Frame::AsIs, nullptr});
        } else {
            RunInRowBands(
                height, w, [] { return 0; },
                [&](int, int firstRow, int endRow) {
                    std::memcpy(pixels.data() + firstRow * w, copy.get() + firstRow * w,
                                (endRow - firstRow) * w);
                });
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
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
