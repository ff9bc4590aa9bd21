#include "binary/noise_reduction.h"

#include "binary/binary_display.h"
#include "document/document.h"
#include "document/undo_stack.h"
#include "imaging/image_commit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int MaxPasses = 20;
constexpr int MergeGap = 4; // a run starting this close after the previous one joins it

bool Bit(uint8_t pattern, int position) {
    return (pattern >> (position & 7)) & 1;
}

enum class PassKind { Lowering, Raising };

// Runs of background recorded by the first pass: for row y, the runs
// starts[rowFirst[y]..rowFirst[y + 1]) and ends (inclusive) beside them.
struct RowRuns {
    std::vector<int32_t> rowFirst;
    std::vector<int32_t> starts;
    std::vector<int32_t> ends;
};

class Filter {
public:
    Filter(uint8_t* pixels, int width, int height, const NoiseReductionTables& tables)
        : p(pixels), w(width), h(height), tables(tables) {}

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

    // Pass 0: every interior pixel, recording the runs of values above L.
    int64_t firstPass(RowRuns& runs) {
        int64_t changed = 0;
        runs.rowFirst.assign(static_cast<size_t>(h) + 1, 0);
        for (int y = 1; y < h - 1; ++y) {
            runs.rowFirst[y] = static_cast<int32_t>(runs.starts.size());
            uint8_t* row = p + static_cast<size_t>(y) * w;
            const size_t rowFirst = runs.starts.size();
            int runStart = -1;
            for (int x = 1; x < w - 1; ++x) {
                const bool above = row[x] > low;
                if (above && runStart < 0)
                    runStart = x;
                if (!above && runStart >= 0) {
                    addRun(runs, rowFirst, runStart, x - 1);
                    runStart = -1;
                }
                changed += visit(row + x, PassKind::Lowering);
            }
            if (runStart >= 0)
                addRun(runs, rowFirst, runStart, w - 2);
            runs.rowFirst[y + 1] = static_cast<int32_t>(runs.starts.size());
        }
        runs.rowFirst[h - 1] = static_cast<int32_t>(runs.starts.size());
        return changed;
    }

    // A later pass: in each row, the columns from one before to one after each
    // run, inside 1..width - 2, each once, left to right.
    int64_t laterPass(const RowRuns& runs, PassKind kind) {
        int64_t changed = 0;
        for (int y = 1; y < h - 1; ++y) {
            uint8_t* row = p + static_cast<size_t>(y) * w;
            int next = 1; // first column not yet visited in this row
            for (int32_t i = runs.rowFirst[y]; i < runs.rowFirst[y + 1]; ++i) {
                const int from = std::max(next, runs.starts[i] - 1);
                const int to = std::min(w - 2, runs.ends[i] + 1);
                for (int x = from; x <= to; ++x)
                    changed += visit(row + x, kind);
                next = std::max(next, to + 1);
            }
        }
        return changed;
    }

    int low = 1;
    int high = 254;

private:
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
    const NoiseReductionTables& tables;
};

void InvertAndClearFrame(uint8_t* p, int width, int height) {
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i)
        p[i] = static_cast<uint8_t>(~p[i]);
    std::memset(p, 0, width);
    std::memset(p + static_cast<size_t>(height - 1) * width, 0, width);
    for (int y = 0; y < height; ++y) {
        p[static_cast<size_t>(y) * width] = 0;
        p[static_cast<size_t>(y) * width + width - 1] = 0;
    }
}

// Runs the passes on the inverted, framed bytes; the number of passes.
int RunPasses(uint8_t* p, int width, int height) {
    const NoiseReductionTables tables = BuildNoiseReductionTables();
    Filter filter(p, width, height, tables);
    RowRuns runs;
    std::array<int64_t, MaxPasses> changed{};
    changed[0] = filter.firstPass(runs);
    filter.high -= 1;
    PassKind kind = PassKind::Raising;
    int t = 1;
    for (;; ++t) {
        changed[t] = filter.laterPass(runs, kind);
        if (kind == PassKind::Raising)
            filter.low += 1;
        else
            filter.high -= 1;
        if (t == MaxPasses - 1 || (changed[t] == 0 && changed[t - 1] == 0))
            break;
        if (changed[t - 1] != 0)
            kind = kind == PassKind::Raising ? PassKind::Lowering : PassKind::Raising;
    }
    for (int y = 1; y < height - 1; ++y) {
        uint8_t* row = p + static_cast<size_t>(y) * width;
        for (int x = 1; x < width - 1; ++x) {
            if (row[x] <= filter.low)
                row[x] = 0;
            else if (row[x] >= filter.high)
                row[x] = 255;
        }
    }
    return t + 1;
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
    // The filter runs on a copy so that running out of memory for the copy or
    // the run lists leaves the layer as it was.
    try {
        std::vector<uint8_t> work(pixels.begin(), pixels.end());
        InvertAndClearFrame(work.data(), width, height);
        int passes = 0;
        if (width >= 3 && height >= 3)
            passes = RunPasses(work.data(), width, height);
        InvertAndClearFrame(work.data(), width, height);
        std::memcpy(pixels.data(), work.data(), work.size());
        return passes;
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
