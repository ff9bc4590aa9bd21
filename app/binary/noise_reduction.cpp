#include "binary/noise_reduction.h"

#include "binary/binary_display.h"
#include "imaging/image_commit.h"
#include "imaging/neighbourhood_buffers.h"
#include "model/document.h"
#include "model/image_buffers.h"
#include "model/undo_stack.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

constexpr int MaxPasses = 20;
constexpr int MergeGap = 4; // a run starting this close after the previous one joins it

bool Bit(uint8_t pattern, int position) {
    return (pattern >> (position & 7)) & 1;
}

enum class PassKind { Lowering, Raising };

// Runs of background as the first pass finds them: for row y, the runs
// starts[rowFirst[y]..rowFirst[y + 1]) and ends (inclusive) beside them.
struct RowRuns {
    std::vector<int32_t> rowFirst;
    std::vector<int32_t> starts;
    std::vector<int32_t> ends;
};

constexpr int Lanes = 16; // pixels screened at once
constexpr uint64_t AllColumns = ~uint64_t{0};
constexpr int TileShift = 5; // mark values are kept per 32 columns of a row

// The values a mark can have: L from 1 to 20, H from 234 to 254. Bytes
// between read the same for every L and H (background to a lowering pass,
// object to a raising pass). Each mark value has a bit of a 64-bit set.
uint64_t MarkBit(int value) {
    if (value >= 1 && value <= 20)
        return uint64_t{1} << value;
    if (value >= 234 && value <= 254)
        return uint64_t{1} << (21 + 254 - value);
    return 0;
}

// The bits of the mark values low..low2 and high2..high.
uint64_t MarkBits(int low, int low2, int high2, int high) {
    uint64_t bits = 0;
    for (int v = low; v <= low2; ++v)
        bits |= MarkBit(v);
    for (int v = high2; v <= high; ++v)
        bits |= MarkBit(v);
    return bits;
}

#if defined(__x86_64__)
// Screening of sixteen pixels from `at` on: bit j set when pixel j passes the
// cheap test of Filter::visit (which decides it exactly). Unsigned byte
// comparisons are made of minima and maxima: a <= b exactly when
// min(a, b) == a.
struct Screen {
    static __m128i load(const uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static __m128i atMost(__m128i a, __m128i b) { return _mm_cmpeq_epi8(_mm_min_epu8(a, b), a); }
    // The smallest and largest of the four edge neighbours.
    static __m128i edgeMinimum(const uint8_t* at, std::ptrdiff_t w) {
        return _mm_min_epu8(_mm_min_epu8(load(at - 1), load(at + 1)),
                            _mm_min_epu8(load(at - w), load(at + w)));
    }
    static __m128i edgeMaximum(const uint8_t* at, std::ptrdiff_t w) {
        return _mm_max_epu8(_mm_max_epu8(load(at - 1), load(at + 1)),
                            _mm_max_epu8(load(at - w), load(at + w)));
    }
    // Above L, with an edge neighbour below L.
    static unsigned lowering(const uint8_t* at, std::ptrdiff_t w, int low) {
        const __m128i above = atMost(load(at), _mm_set1_epi8(static_cast<char>(low)));
        const __m128i below = atMost(edgeMinimum(at, w), _mm_set1_epi8(static_cast<char>(low - 1)));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(above, below)));
    }
    // Below H, with an edge neighbour above H.
    static unsigned raising(const uint8_t* at, std::ptrdiff_t w, int high) {
        const __m128i below = atMost(load(at), _mm_set1_epi8(static_cast<char>(high - 1)));
        const __m128i notAbove = atMost(edgeMaximum(at, w), _mm_set1_epi8(static_cast<char>(high)));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(notAbove, below)));
    }
    // Values above L.
    static unsigned above(const uint8_t* at, int low) {
        return ~static_cast<unsigned>(
                   _mm_movemask_epi8(atMost(load(at), _mm_set1_epi8(static_cast<char>(low))))) &
               0xFFFF;
    }
    // Values a mark can have (1 to 20, 234 to 254).
    static unsigned markLike(const uint8_t* at) {
        const __m128i v = load(at);
        const __m128i lowMark = atMost(_mm_sub_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(19));
        const __m128i highMark =
            atMost(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(234))), _mm_set1_epi8(20));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(lowMark, highMark)));
    }
};
#else
// Without SSE2 every pixel goes to the exact test.
struct Screen {
    static unsigned lowering(const uint8_t*, std::ptrdiff_t, int) { return 0xFFFF; }
    static unsigned raising(const uint8_t*, std::ptrdiff_t, int) { return 0xFFFF; }
    static unsigned above(const uint8_t* at, int low) {
        unsigned bits = 0;
        for (int j = 0; j < Lanes; ++j)
            bits |= unsigned(at[j] > low) << j;
        return bits;
    }
    static unsigned markLike(const uint8_t* at) {
        unsigned bits = 0;
        for (int j = 0; j < Lanes; ++j)
            bits |= unsigned(MarkBit(at[j]) != 0) << j;
        return bits;
    }
};
#endif

// A pass decides every pixel from the values before the pass: a changed pixel
// takes the current mark, which every later test of the same pass reads as
// the pixel's old side (lowering: old > L and new L are both >= L; raising:
// old < H and new H are both not > H). So the order of the visits does not
// matter, and sixteen pixels can be screened at once.
//
// A pixel's answer depends only on how its 3 x 3 window reads at the pass's
// L or H. Pass t (t >= 2) of a kind follows pass s of the same kind, and the
// pixel gave its answer there: if it changed, it now holds a mark that pass t
// does not examine; otherwise it can only change when a byte of its window
// reads differently now. Such a byte was written since pass s or was passed
// by the moving L or H, so its value lies in L(s)..L(t) or H(t)..H(s) (marks
// written since pass s have exactly those values). `marks` keeps, per 32
// columns of a row, the set of mark values found in the windows of its
// pixels, and pass t visits only the stretches whose set meets those ranges.
class Filter {
public:
    Filter(uint8_t* pixels, int width, int height, const NoiseReductionTables& tables)
        : p(pixels), w(width), h(height), tilesPerRow(((width - 1) >> TileShift) + 1),
          tables(tables), marks(static_cast<size_t>(tilesPerRow) * static_cast<size_t>(height), 0) {
    }

    // Pattern bit k set when neighbour k >= threshold.
    unsigned pattern(const uint8_t* at, int threshold) const {
        const uint8_t* up = at - w;
        const uint8_t* down = at + w;
        return unsigned(up[-1] >= threshold) | unsigned(up[0] >= threshold) << 1 |
               unsigned(up[1] >= threshold) << 2 | unsigned(at[1] >= threshold) << 3 |
               unsigned(down[1] >= threshold) << 4 | unsigned(down[0] >= threshold) << 5 |
               unsigned(down[-1] >= threshold) << 6 | unsigned(at[-1] >= threshold) << 7;
    }

    // Examines one pixel; true when it changed. Most pixels lie inside a
    // region or the background, with all four edge neighbours on their own
    // side: then at most four ring positions differ, which neither table
    // accepts (lowering needs 5 or 8 clear, raising 5 or more set), so those
    // are passed over before the full pattern is read.
    bool visit(uint8_t* at, PassKind kind) const {
        if (kind == PassKind::Lowering) {
            if (*at > low && (at[-1] < low || at[1] < low || at[-w] < low || at[w] < low) &&
                tables.lowering[pattern(at, low)]) {
                *at = static_cast<uint8_t>(low);
                return true;
            }
        } else if (*at < high && (at[-1] > high || at[1] > high || at[-w] > high || at[w] > high) &&
                   tables.raising[pattern(at, high + 1)]) {
            *at = static_cast<uint8_t>(high);
            return true;
        }
        return false;
    }

    // The runs of values above L of every interior row, as pass 0 finds them
    // (run before it). Rows are independent, so they are found in bands.
    void recordRuns(RowRuns& runs) const {
        struct Part {
            RowRuns runs;
            int first = 0;
            bool failed = false;
        };
        std::vector<Part> parts = RunInRowBands(
            h, static_cast<size_t>(w), [] { return Part{}; },
            [&](Part& part, int firstRow, int endRow) {
                part.first = std::max(firstRow, 1);
                try {
                    for (int y = part.first; y < std::min(endRow, h - 1); ++y) {
                        part.runs.rowFirst.push_back(static_cast<int32_t>(part.runs.starts.size()));
                        recordRow(y, part.runs);
                    }
                } catch (const std::bad_alloc&) {
                    part.failed = true; // reported below, outside the thread
                }
            });
        runs.rowFirst.assign(static_cast<size_t>(h) + 1, 0);
        for (const Part& part : parts) {
            if (part.failed)
                throw std::bad_alloc();
            const auto offset = static_cast<int32_t>(runs.starts.size());
            for (size_t k = 0; k < part.runs.rowFirst.size(); ++k)
                runs.rowFirst[part.first + k] = offset + part.runs.rowFirst[k];
            runs.starts.insert(runs.starts.end(), part.runs.starts.begin(), part.runs.starts.end());
            runs.ends.insert(runs.ends.end(), part.runs.ends.begin(), part.runs.ends.end());
        }
        for (int y = std::max(h - 1, 1); y <= h; ++y)
            runs.rowFirst[y] = static_cast<int32_t>(runs.starts.size());
    }

    // One pass, in bands of rows: every interior pixel (pass 0, `runs` null)
    // or, in each row, the columns from one before to one after each run,
    // inside 1..width - 2, and of them only the stretches whose windows hold
    // a mark value of `wanted` (AllColumns: every one). The number of changed
    // pixels.
    //
    // A band writes the pixels of its rows but its first, and reads one row
    // beyond each end; the first rows of the bands are done afterwards on
    // this thread. So no pixel is written while another thread reads it,
    // and since the order of the visits does not matter the result is that
    // of one band. Marks noted in a band's first row and the row after its
    // last are kept aside until the bands are done.
    int64_t runPass(PassKind kind, const RowRuns* runs, uint64_t wanted) {
        std::vector<Band> bands = RunInRowBands(
            h, static_cast<size_t>(w),
            [&] {
                Band band;
                band.edgeMarks.assign(2 * static_cast<size_t>(tilesPerRow), 0);
                return band;
            },
            [&](Band& band, int firstRow, int endRow) {
                band.first = firstRow;
                band.end = endRow;
                for (int y = firstRow + 1; y < std::min(endRow, h - 1); ++y)
                    band.changed += visitRow(y, kind, runs, wanted, &band);
            });
        int64_t changed = 0;
        for (const Band& band : bands) {
            changed += band.changed;
            mergeMarks(band.first, band.edgeMarks.data());
            if (band.end < h)
                mergeMarks(band.end, band.edgeMarks.data() + tilesPerRow);
        }
        for (const Band& band : bands)
            if (band.first >= 1 && band.first <= h - 2)
                changed += visitRow(band.first, kind, runs, wanted, nullptr);
        return changed;
    }

    int low = 1;
    int high = 254;

private:
    // What a band of rows keeps for itself: the marks noted in the rows it
    // shares with its neighbours (its first row and the row after its last).
    struct Band {
        int first = 0;
        int end = 0;
        std::vector<uint64_t> edgeMarks; // the shared rows, tilesPerRow each
        int64_t changed = 0;
    };

    void mergeMarks(int row, const uint64_t* rowMarks) {
        uint64_t* into = marks.data() + static_cast<size_t>(row) * tilesPerRow;
        for (int tile = 0; tile < tilesPerRow; ++tile)
            into[tile] |= rowMarks[tile];
    }

    int64_t visitRow(int y, PassKind kind, const RowRuns* runs, uint64_t wanted, Band* band) {
        uint8_t* row = p + static_cast<size_t>(y) * w;
        if (!runs)
            return visitWholeRow(row, y, band);
        int64_t changed = 0;
        int next = 1; // first column not yet visited in this row
        for (int32_t i = runs->rowFirst[y]; i < runs->rowFirst[y + 1]; ++i) {
            const int from = std::max(next, runs->starts[i] - 1);
            const int to = std::min(w - 2, runs->ends[i] + 1);
            if (wanted == AllColumns)
                changed += visitColumns(row, y, from, to, kind, band);
            else
                changed += visitWantedColumns(row, y, from, to, kind, wanted, band);
            next = std::max(next, to + 1);
        }
        return changed;
    }

    // Pass 0 on row y: every interior pixel lowered where the table says so.
    // Bytes with a mark's value read differently as the marks move: they are
    // noted like marks.
    int64_t visitWholeRow(uint8_t* row, int y, Band* band) {
        int64_t changed = 0;
        int x = 1;
        const uint8_t* ahead = rowAhead(y);
        for (; x + Lanes < w; x += Lanes) {
            __builtin_prefetch(ahead + x);
            for (unsigned bits = Screen::markLike(row + x); bits; bits &= bits - 1) {
                const int column = x + std::countr_zero(bits);
                noteMark(column, y, row[column], band);
            }
            changed += visitScreened(row, x, y, Screen::lowering(row + x, w, low),
                                     PassKind::Lowering, band);
        }
        for (; x < w - 1; ++x) {
            noteMark(x, y, row[x], band);
            changed += visitOne(row, x, y, PassKind::Lowering, band);
        }
        return changed;
    }

    void recordRow(int y, RowRuns& runs) const {
        const uint8_t* row = p + static_cast<size_t>(y) * w;
        const size_t rowFirst = runs.starts.size();
        int runStart = -1;
        int x = 1;
        for (; x + Lanes < w; x += Lanes)
            addRuns(runs, rowFirst, Screen::above(row + x, low), Lanes, x, runStart);
        for (; x < w - 1; ++x)
            addRuns(runs, rowFirst, row[x] > low, 1, x, runStart);
        if (runStart >= 0)
            addRun(runs, rowFirst, runStart, w - 2);
    }

    // The stretches of columns from..to of row y whose windows hold a mark
    // value of `wanted`.
    int64_t visitWantedColumns(uint8_t* row, int y, int from, int to, PassKind kind,
                               uint64_t wanted, Band* band) {
        const uint64_t* rowMarks = marks.data() + static_cast<size_t>(y) * tilesPerRow;
        const int lastTile = to >> TileShift;
        int64_t changed = 0;
        int tile = from >> TileShift;
        while (tile <= lastTile) {
            if (!(rowMarks[tile] & wanted)) {
                ++tile;
                continue;
            }
            const int first = tile;
            while (tile <= lastTile && (rowMarks[tile] & wanted))
                ++tile;
            changed += visitColumns(row, y, std::max(from, first << TileShift),
                                    std::min(to, (tile << TileShift) - 1), kind, band);
        }
        return changed;
    }

    // Columns from..to of row y (inside 1..width - 2), screened sixteen at a
    // time where the sixteen and their right neighbour lie in the row.
    int64_t visitColumns(uint8_t* row, int y, int from, int to, PassKind kind, Band* band) {
        int64_t changed = 0;
        int x = from;
        const uint8_t* ahead = rowAhead(y);
        for (; x + Lanes <= to + 1 && x + Lanes < w; x += Lanes) {
            __builtin_prefetch(ahead + x);
            const unsigned bits = kind == PassKind::Lowering ? Screen::lowering(row + x, w, low)
                                                             : Screen::raising(row + x, w, high);
            changed += visitScreened(row, x, y, bits, kind, band);
        }
        for (; x <= to; ++x)
            changed += visitOne(row, x, y, kind, band);
        return changed;
    }

    // The row below the next one, which the next row's screens read first:
    // asked for early, because the hardware prefetcher of virtual machines
    // often falls behind.
    const uint8_t* rowAhead(int y) const {
        return p + static_cast<size_t>(y + 2 < h ? y + 2 : y) * w;
    }

    int64_t visitScreened(uint8_t* row, int x, int y, unsigned bits, PassKind kind, Band* band) {
        int64_t changed = 0;
        for (; bits; bits &= bits - 1)
            changed += visitOne(row, x + std::countr_zero(bits), y, kind, band);
        return changed;
    }

    bool visitOne(uint8_t* row, int x, int y, PassKind kind, Band* band) {
        if (!visit(row + x, kind))
            return false;
        noteMark(x, y, row[x], band);
        return true;
    }

    // A byte of `value` at (x, y), inside the frame: the windows of the
    // pixels around it hold it. In a band, the rows it shares go aside.
    void noteMark(int x, int y, int value, Band* band) {
        const uint64_t bit = MarkBit(value);
        if (bit == 0)
            return;
        const int first = (x - 1) >> TileShift, last = (x + 1) >> TileShift;
        for (int row = y - 1; row <= y + 1; ++row) {
            uint64_t* rowMarks = marks.data() + static_cast<size_t>(row) * tilesPerRow;
            if (band && row == band->first)
                rowMarks = band->edgeMarks.data();
            else if (band && row == band->end)
                rowMarks = band->edgeMarks.data() + tilesPerRow;
            rowMarks[first] |= bit;
            rowMarks[last] |= bit;
        }
    }

    // The runs among the `count` flags of `bits` (bit j for column x + j);
    // `runStart` carries a run that is still open.
    static void addRuns(RowRuns& runs, size_t rowFirst, unsigned bits, int count, int x,
                        int& runStart) {
        const unsigned all = (1u << count) - 1;
        int j = 0;
        while (j < count) {
            const unsigned rest = (runStart < 0 ? bits : ~bits & all) >> j;
            if (rest == 0)
                break;
            j += std::countr_zero(rest);
            if (runStart < 0) {
                runStart = x + j;
            } else {
                addRun(runs, rowFirst, runStart, x + j - 1);
                runStart = -1;
            }
        }
    }

    static void addRun(RowRuns& runs, size_t rowFirst, int start, int end) {
        if (runs.starts.size() > rowFirst && start - runs.ends.back() <= MergeGap) {
            runs.ends.back() = end;
            return;
        }
        runs.starts.push_back(start);
        runs.ends.push_back(end);
    }

    uint8_t* p;
    int w;
    int h;
    int tilesPerRow;
    const NoiseReductionTables& tables;
    std::vector<uint64_t> marks;
};

constexpr int Block = 32;

// The work bytes of one interior row: the layer row inverted, its first and
// last byte 0.
ORVALIS_ROW_KERNEL void InvertRow(const uint8_t* __restrict in, uint8_t* __restrict out,
                                  int count) {
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = static_cast<uint8_t>(~in[i + j]);
    for (; i < count; ++i)
        out[i] = static_cast<uint8_t>(~in[i]);
}

// The layer bytes of one interior row from the work bytes: values up to L
// become object, from H on background, and the result is inverted back.
ORVALIS_ROW_KERNEL void FinishRow(const uint8_t* __restrict in, uint8_t* __restrict out, int count,
                                  uint8_t low, uint8_t high) {
    auto finish = [low, high](uint8_t v) {
        return static_cast<uint8_t>(v <= low ? 255 : v >= high ? 0 : ~v);
    };
    int i = 0;
    for (; i + Block <= count; i += Block)
        for (int j = 0; j < Block; ++j)
            out[i + j] = finish(in[i + j]);
    for (; i < count; ++i)
        out[i] = finish(in[i]);
}

// Runs the passes on the inverted, framed bytes; the number of passes and
// the final marks.
struct Outcome {
    int passes;
    int low;
    int high;
};

Outcome RunPasses(uint8_t* p, int width, int height) {
    const NoiseReductionTables tables = BuildNoiseReductionTables();
    Filter filter(p, width, height, tables);
    RowRuns runs;
    std::array<int64_t, MaxPasses> changed{};
    // L and H of the last pass of each kind.
    std::array<int, 2> lastLow{}, lastHigh{};
    auto remember = [&](PassKind kind) {
        lastLow[static_cast<int>(kind)] = filter.low;
        lastHigh[static_cast<int>(kind)] = filter.high;
    };
    remember(PassKind::Lowering);
    filter.recordRuns(runs);
    changed[0] = filter.runPass(PassKind::Lowering, nullptr, AllColumns);
    filter.high -= 1;
    PassKind kind = PassKind::Raising;
    int t = 1;
    for (;; ++t) {
        const auto k = static_cast<int>(kind);
        const uint64_t wanted =
            t == 1 ? AllColumns : MarkBits(lastLow[k], filter.low, filter.high, lastHigh[k]);
        remember(kind);
        changed[t] = filter.runPass(kind, &runs, wanted);
        if (kind == PassKind::Raising)
            filter.low += 1;
        else
            filter.high -= 1;
        if (t == MaxPasses - 1 || (changed[t] == 0 && changed[t - 1] == 0))
            break;
        if (changed[t - 1] != 0)
            kind = kind == PassKind::Raising ? PassKind::Lowering : PassKind::Raising;
    }
    return {t + 1, filter.low, filter.high};
}

} // namespace

int RingGroupCount(uint8_t pattern) {
    int groups = 0;
    for (int edge = 1; edge < 8; edge += 2)
        if (Bit(pattern, edge) && !Bit(pattern, edge + 6)) // the previous edge is clear
            ++groups;
    for (int corner = 0; corner < 8; corner += 2)
        if (Bit(pattern, corner) && !Bit(pattern, corner + 7) && !Bit(pattern, corner + 1))
            ++groups;
    return groups;
}

NoiseReductionTables BuildNoiseReductionTables() {
    NoiseReductionTables tables;
    for (int value = 0; value < 256; ++value) {
        const auto pattern = static_cast<uint8_t>(value);
        const int c = RingGroupCount(pattern);
        const int set = std::popcount(pattern);
        const int clear = 8 - set;
        const int corners = std::popcount(static_cast<uint8_t>(pattern & 0x55));
        tables.lowering[value] = c <= 1 && (clear == 8 || (clear == 5 && corners == 2));
        tables.raising[value] = c <= 1 && (set >= 6 || (set == 5 && corners == 2));
    }
    return tables;
}

std::optional<int> ApplyNoiseReduction(std::span<uint8_t> pixels, int width, int height) {
    if (width < 1 || height < 1 || pixels.size() != static_cast<size_t>(width) * height)
        return std::nullopt;
    // Layers under 3 pixels in either direction lie entirely in the frame.
    if (width < 3 || height < 3) {
        std::fill(pixels.begin(), pixels.end(), uint8_t{0});
        return 0;
    }
    // The filter runs on an inverted copy with a clear frame, so that running
    // out of memory for the copy or the run lists leaves the layer as it was.
    try {
        const auto w = static_cast<size_t>(width);
        const PixelBuffer work = TakePixelBuffer(pixels.size());
        if (!work)
            return std::nullopt;
        std::fill_n(work.get(), w, uint8_t{0});
        std::fill_n(work.get() + (height - 1) * w, w, uint8_t{0});
        for (int y = 1; y < height - 1; ++y) {
            uint8_t* row = work.get() + y * w;
            row[0] = row[w - 1] = 0;
            InvertRow(pixels.data() + y * w + 1, row + 1, width - 2);
        }
        const Outcome outcome = RunPasses(work.get(), width, height);
        std::fill_n(pixels.begin(), w, uint8_t{0});
        std::fill_n(pixels.end() - w, w, uint8_t{0});
        for (int y = 1; y < height - 1; ++y) {
            uint8_t* row = pixels.data() + y * w;
            row[0] = row[w - 1] = 0;
            FinishRow(work.get() + y * w + 1, row + 1, width - 2, static_cast<uint8_t>(outcome.low),
                      static_cast<uint8_t>(outcome.high));
        }
        return outcome.passes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool NoiseReduction() {
    Document& document = TheDocument();
    if (!document.binaryLayer.exists())
        return false;
    WaitCursor wait;
    RecordUndo(UndoKind::BinaryLayerChange);
    if (!ApplyNoiseReduction(document.binaryLayer.pixels, document.width, document.height))
        return false;
    ShowLayerChange();
    document.modified = true;
    return true;
}
