// Noise Reduction: the ring decision tables against a flood fill of the 3 x 3
// ring, the shapes it is known for, a plainly written reference of the whole
// filter on random layers, what it leaves on a real layer, and the command.
#include "test_binarize_support.h"

#include "binary/noise_reduction.h"
#include "core/document_fixture.h"
#include "document/undo_command.h"
#include "imaging/neighbourhood_buffers.h"

#include <cmath>
#include <functional>

namespace {

using namespace binary_test;

// Ring position k as (dx, dy), clockwise from the top-left.
constexpr int RingX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
// Even positions are the four corners and odd ones the four edge neighbours; bit k of a ring
// pattern stands for position k.
constexpr int RingY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// Groups of set ring positions that touch (8-connectivity in the plane),
// counted by flood fill; a ring with all four edge positions set counts 0.
int FloodFillGroups(unsigned pattern) {
    auto set = [pattern](int k) { return (pattern >> k) & 1; };
    // Four set edge positions form one group by the fill but count 0 here, as RingGroupCount must:
    // pattern 170, bits 1, 3, 5 and 7, gives 0.
    if (set(1) && set(3) && set(5) && set(7))
        return 0;
    bool seen[8] = {};
    int groups = 0;
    // Each set position not yet reached starts a new group, which is grown depth-first with the
    // stack.
    for (int start = 0; start < 8; ++start) {
        if (!set(start) || seen[start])
            continue;
        ++groups;
        std::vector<int> stack{start};
        seen[start] = true;
        while (!stack.empty()) {
            const int k = stack.back();
            stack.pop_back();
            // Positions touch when they are at most one apart in both x and y. Corner 0 at (-1,
            // -1) touches edges 1 and 7 but not corner 2 at (1, -1), so pattern 5 gives two
            // groups, while pattern 7, with edge 1 between them, gives one.
            for (int other = 0; other < 8; ++other)
                if (set(other) && !seen[other] && std::abs(RingX[k] - RingX[other]) <= 1 &&
                    std::abs(RingY[k] - RingY[other]) <= 1) {
                    seen[other] = true;
                    stack.push_back(other);
                }
        }
    }
    return groups;
}

TEST(NoiseReductionTables, RingGroupsMatchAFloodFillOfTheRing) {
    for (unsigned pattern = 0; pattern < 256; ++pattern)
        EXPECT_EQ(RingGroupCount(static_cast<uint8_t>(pattern)), FloodFillGroups(pattern))
            << "pattern " << pattern;
}

// The whole filter as the text of the operation reads, written without the
// tables, the mark arithmetic tricks or the flat run lists of the program.
struct Reference {
    // Values are held as ints and are inverted and framed during run; low and high are the marks,
    // 1 and 254 at the start, which run moves after each pass.
    int width, height;
    std::vector<int> v;
    int low = 1, high = 254;

    // Row-major with no bounds check; callers keep x and y one pixel inside the layer so the ring
    // stays on it.
    int& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }

    // In a lowering pass a neighbour counts as set at or above low; in a raising pass, only above
    // high. Lowering is allowed when no neighbour is set, or three are with two of them corners.
    // Raising is allowed when six or more are set, or five with two corners. Both need at most one
    // group. An isolated pixel in a lowering pass has count 0 and pattern 0, so it is lowered.
    bool decide(int x, int y, bool lowering) {
        bool set[8];
        int count = 0, corners = 0;
        for (int k = 0; k < 8; ++k) {
            const int n = at(x + RingX[k], y + RingY[k]);
            set[k] = lowering ? n >= low : n > high;
            count += set[k];
            corners += set[k] && k % 2 == 0;
        }
        unsigned pattern = 0;
        for (int k = 0; k < 8; ++k)
            pattern |= unsigned(set[k]) << k;
        // The flood fill of each pattern, done once.
        static const std::vector<int> groups = [] {
            std::vector<int> all(256);
            for (unsigned q = 0; q < 256; ++q)
                all[q] = FloodFillGroups(q);
            return all;
        }();
        const int c = groups[pattern];
        if (lowering)
            return c <= 1 && (8 - count == 8 || (8 - count == 5 && corners == 2));
        return c <= 1 && (count >= 6 || (count == 5 && corners == 2));
    }

    // A pixel already at the target mark is left alone; the result counts towards the pass's
    // changes.
    bool visit(int x, int y, bool lowering) {
        int& value = at(x, y);
        if (lowering ? value > low : value < high) {
            if (decide(x, y, lowering)) {
                value = lowering ? low : high;
                return true;
            }
        }
        return false;
    }

    // Pass 0 lowers over the whole interior; later passes alternate direction and visit only where
    // pass 0 marked visited. The return value is the number of passes run.
    int run(Layer& layer) {
        width = layer.width;
        height = layer.height;
        v.assign(layer.pixels.begin(), layer.pixels.end());
        // Inverting swaps 0 and 255, and the one-pixel frame is set to 0. run calls this before
        // the passes and again at the end, so the outermost rows and columns always end 0.
        auto invertAndFrame = [&] {
            for (int& value : v)
                value = 255 - value;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                        at(x, y) = 0;
        };
        invertAndFrame();
        std::vector<std::vector<bool>> visited(height, std::vector<bool>(width, false));
        std::vector<int> changed;
        int count = 0;
        for (int y = 1; y < height - 1; ++y) {
            std::vector<std::pair<int, int>> runs;
            for (int x = 1; x < width - 1; ++x) {
                // Before its own visit, each pixel above low joins the row's last run when it lies
                // at most four columns after that run's end. Pixels at columns 5 and 9 share run 5
                // to 9, while a pixel at 10 after one at 5 starts a new run. Runs are widened by
                // one column on each side when marked.
                if (at(x, y) > low) {
                    if (!runs.empty() && runs.back().second == x - 1)
                        runs.back().second = x;
                    else if (!runs.empty() && x - runs.back().second <= 4)
                        runs.back().second = x;
                    else
                        runs.emplace_back(x, x);
                }
                count += visit(x, y, true);
            }
            for (auto [first, last] : runs)
                for (int x = std::max(1, first - 1); x <= std::min(width - 2, last + 1); ++x)
                    visited[y][x] = true;
        }
        // Pass 0's count; high then drops by one before the alternating passes begin with a
        // raising pass.
        changed.push_back(count);
        high -= 1;
        bool lowering = false;
        // At most 19 more passes, so run never returns more than 20. After a lowering pass high
        // drops by one, and after a raising pass low rises by one.
        for (int t = 1; t < 20; ++t) {
            count = 0;
            for (int y = 1; y < height - 1; ++y)
                for (int x = 1; x < width - 1; ++x)
                    if (visited[y][x])
                        count += visit(x, y, lowering);
            changed.push_back(count);
            if (lowering)
                high -= 1;
            else
                low += 1;
            // Stops once two passes in a row change nothing; the direction flips only when the
            // pass before changed something. Trace: pass 0 changes 3 and pass 1 changes 0, so pass
            // 2 lowers; if it also changes 0, run stops with 3 passes. A 10 x 10 square changes
            // nothing in passes 0 and 1 and stops at 2.
            if (changed[t] == 0 && changed[t - 1] == 0)
                break;
            if (changed[t - 1] != 0)
                lowering = !lowering;
        }
        // Values at or below low become 0 and those at or above high become 255; bytes in between
        // keep their value, which is how odd bytes survive.
        for (int y = 1; y < height - 1; ++y)
            for (int x = 1; x < width - 1; ++x)
                at(x, y) = at(x, y) <= low ? 0 : at(x, y) >= high ? 255 : at(x, y);
        invertAndFrame();
        for (size_t i = 0; i < v.size(); ++i)
            layer.pixels[i] = static_cast<uint8_t>(v[i]);
        return static_cast<int>(changed.size());
    }
};

TEST(NoiseReduction, AgreesWithThePlainReference) {
    struct Case {
        const char* name;
        Layer layer;
    };
    std::vector<Case> cases = {
        {"sparse specks", Random(41, 29, 0.03, 11)}, {"dense holes", Random(41, 29, 0.97, 12)},
        {"half", Random(64, 48, 0.5, 13)},           {"mostly set", Random(33, 65, 0.8, 14)},
        {"narrow", Random(3, 40, 0.5, 15)},          {"flat", Random(50, 4, 0.5, 16)},
        {"micrograph", MicrographLayer()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer expected = c.layer;
        const int expectedPasses = Reference().run(expected);
        Layer layer = c.layer;
        const std::optional<int> passes =
            ApplyNoiseReduction(layer.pixels, layer.width, layer.height);
        ASSERT_TRUE(passes);
        EXPECT_EQ(*passes, expectedPasses);
        EXPECT_EQ(layer.pixels, expected.pixels);
    }
}

// Blobs of set pixels with ragged edges, specks and pinholes, and some bytes
// that are neither 0 nor 255 (any non-zero byte of a layer counts as set).
Layer RaggedLayer(int width, int height, uint32_t seed) {
    // One blob per 400 pixels plus one, with radius 1 to 10. Pixels within 1.5 of a blob edge, and
    // 3% of the rest, are set by a coin toss. Set pixels get 9 for 2% and 240 for 1% of them;
    // clear ones get 200 for 1%.
    Layer layer = Empty(width, height);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Blob {
        double x, y, r;
    };
    std::vector<Blob> blobs;
    for (int i = 0; i < 1 + width * height / 400; ++i)
        blobs.push_back({unit(random) * width, unit(random) * height, 1 + unit(random) * 9});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double nearest = 1e9;
            for (const Blob& b : blobs)
                nearest = std::min(nearest, std::hypot(x - b.x, y - b.y) - b.r);
            bool set = nearest < 0;
            if (std::abs(nearest) < 1.5 || unit(random) < 0.03)
                set = unit(random) < 0.5;
            const double odd = unit(random);
            layer.at(x, y) = !set         ? (odd < 0.01 ? 200 : 0)
                             : odd < 0.02 ? 9
                             : odd < 0.03 ? 240
                                          : 255;
        }
    return layer;
}

// Discs with ragged rims, specks, pinholes and a few bytes of mark values,
// drawn disc by disc so that large layers are quick to make.
Layer LargeLayer(int width, int height, uint32_t seed) {
    // One disc per 300 pixels, with radius 2 to 14, filled within r - 1 and with 60% of its rim.
    // Then 2% of bytes are flipped to 255 minus their value, and 0.1% each are set to 3 and to
    // 250.
    Layer layer = Empty(width, height);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> column(0, width - 1), row(0, height - 1), radius(2, 14);
    std::bernoulli_distribution rimKept(0.6);
    for (int disc = 0; disc < width * height / 300; ++disc) {
        const int cx = column(random), cy = row(random), r = radius(random);
        for (int y = std::max(0, cy - r); y <= std::min(height - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(width - 1, cx + r); ++x) {
                const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d2 <= (r - 1) * (r - 1) || (d2 <= r * r && rimKept(random)))
                    layer.at(x, y) = 255;
            }
    }
    std::uniform_int_distribution<int> noise(0, 999);
    for (uint8_t& pixel : layer.pixels) {
        const int n = noise(random);
        pixel = n < 20 ? static_cast<uint8_t>(255 - pixel) : n == 20 ? 3 : n == 21 ? 250 : pixel;
    }
    return layer;
}

class NoiseReductionBands : public testing::Test {
protected:
    // Restores thread count 0 after each test, so the counts set here do not reach other tests.
    void TearDown() override { SetFilterThreadCount(0); }
};

// A layer of two megabytes or more runs in bands of rows; where the bands
// meet must not show.
TEST_F(NoiseReductionBands, GiveTheReferenceLayerOnAnyNumberOfThreads) {
    // 2048 x 1030 is 2,109,440 bytes, just above 2 x 1024 x 1024, so the layer runs in bands.
    const Layer original = LargeLayer(2048, 1030, 5);
    Layer expected = original;
    const int expectedPasses = Reference().run(expected);
    // At least four passes, so the bands must agree across several passes, not only the first.
    ASSERT_GE(expectedPasses, 4);
    for (int threads : {1, 2, 3}) {
        SetFilterThreadCount(threads);
        Layer layer = original;
        const std::optional<int> passes =
            ApplyNoiseReduction(layer.pixels, layer.width, layer.height);
        ASSERT_TRUE(passes) << threads << " threads";
        EXPECT_EQ(*passes, expectedPasses) << threads << " threads";
        // Compared with == inside EXPECT_TRUE, so a failure does not print two layers of two
        // million bytes each.
        EXPECT_TRUE(layer.pixels == expected.pixels) << threads << " threads";
    }
}

TEST(NoiseReduction, AgreesWithThePlainReferenceOnAwkwardSizes) {
    std::vector<std::pair<int, int>> sizes;
    // Widths around 16 and 32 and a long 1001 are tried against heights of one to nine rows;
    // heights 1 and 2 are all frame.
    for (int width : {1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 33, 34, 1001})
        for (int height : {1, 2, 3, 4, 9})
            sizes.emplace_back(width, height);
    sizes.insert(sizes.end(), {{61, 47}, {130, 75}, {257, 33}});
    for (auto [width, height] : sizes) {
        for (const Layer& original : {RaggedLayer(width, height, width * 37 + height),
                                      Random(width, height, 0.5, width + height)}) {
            SCOPED_TRACE(testing::Message() << width << "x" << height);
            Layer expected = original;
            const int expectedPasses = Reference().run(expected);
            Layer layer = original;
            const std::optional<int> passes = ApplyNoiseReduction(layer.pixels, width, height);
            ASSERT_TRUE(passes);
            ASSERT_EQ(layer.pixels, expected.pixels);
            if (width >= 3 && height >= 3) { // smaller layers are all frame: no pass runs
                ASSERT_EQ(*passes, expectedPasses);
            }
        }
    }
}

void Fill(Layer& layer, int left, int top, int width, int height, uint8_t value = 255) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            layer.at(x, y) = value;
}

// A byte of 2 (neither set nor clear) beside a one-pixel bump reads as
// object while H is 253 and as background once H has fallen: the bump stays
// in pass 1 and goes in pass 3, with nothing changed near it before. A hole
// and a speck far away keep the passes going.
TEST(NoiseReduction, OddBytesChangeTheirSideAsTheMarksMove) {
    Layer layer = Empty(40, 20);
    Fill(layer, 3, 10, 34, 8);
    layer.at(20, 9) = 255; // the bump
    layer.at(19, 9) = 2;
    layer.at(33, 14) = 0;  // a hole, filled in pass 0
    layer.at(34, 3) = 255; // a speck, removed in pass 1
    Layer expected = layer;
    const int expectedPasses = Reference().run(expected);
    ASSERT_GE(expectedPasses, 4);
    // The reference drops the bump, so the case checks that the filter follows the moving marks to
    // the same end.
    EXPECT_EQ(expected.at(20, 9), 0);
    const std::optional<int> passes = ApplyNoiseReduction(layer.pixels, 40, 20);
    ASSERT_TRUE(passes);
    EXPECT_EQ(*passes, expectedPasses);
    EXPECT_EQ(layer.pixels, expected.pixels);
}

TEST(NoiseReduction, KnownShapes) {
    struct Case {
        const char* name;
        std::function<void(Layer&)> draw;
        std::function<void(Layer&)> expected;
        int passes; // 0: not checked
    };
    // All cases run on a 17 x 16 layer; a full layer keeps only its inner 15 x 14, since the frame
    // ends clear.
    const Case cases[] = {
        {"isolated set pixel", [](Layer& l) { l.at(8, 8) = 255; }, [](Layer&) {}, 0},
        {"isolated hole",
         [](Layer& l) {
             Fill(l, 3, 3, 10, 10);
             l.at(7, 7) = 0;
         },
         [](Layer& l) { Fill(l, 3, 3, 10, 10); }, 0},
        {"10 x 10 square stays", [](Layer& l) { Fill(l, 3, 3, 10, 10); },
         [](Layer& l) { Fill(l, 3, 3, 10, 10); }, 2},
        {"one-pixel bump removed",
         [](Layer& l) {
             Fill(l, 3, 5, 10, 8);
             l.at(7, 4) = 255;
         },
         [](Layer& l) { Fill(l, 3, 5, 10, 8); }, 0},
        {"one-pixel notch filled",
         [](Layer& l) {
             Fill(l, 3, 5, 10, 8);
             l.at(7, 5) = 0;
         },
         [](Layer& l) { Fill(l, 3, 5, 10, 8); }, 0},
        {"empty layer", [](Layer&) {}, [](Layer&) {}, 2},
        // The outermost rows and columns end clear.
        {"full layer", [](Layer& l) { Fill(l, 0, 0, l.width, l.height); },
         [](Layer& l) { Fill(l, 1, 1, l.width - 2, l.height - 2); }, 2},
        {"region touching column 0 and row 0", [](Layer& l) { Fill(l, 0, 0, 6, 5); },
         [](Layer& l) { Fill(l, 1, 1, 5, 4); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer = Empty(17, 16);
        c.draw(layer);
        Layer expected = Empty(17, 16);
        c.expected(expected);
        const std::optional<int> passes = ApplyNoiseReduction(layer.pixels, 17, 16);
        ASSERT_TRUE(passes);
        EXPECT_EQ(layer.pixels, expected.pixels);
        if (c.passes) {
            EXPECT_EQ(*passes, c.passes);
        }
    }
    // Layers under 3 pixels on a side are all frame: the call succeeds and clears every byte.
    for (auto [width, height] : {std::pair{1, 1}, {2, 5}, {5, 2}}) {
        Layer layer = Empty(width, height);
        Fill(layer, 0, 0, width, height);
        ASSERT_TRUE(ApplyNoiseReduction(layer.pixels, width, height));
        EXPECT_EQ(layer.pixels, Empty(width, height).pixels) << width << "x" << height;
    }
    // Seven bytes cannot be a 2 x 2 layer: the call returns no value and the bytes stay untouched.
    std::vector<uint8_t> wrongSize(7, 255);
    EXPECT_FALSE(ApplyNoiseReduction(wrongSize, 2, 2));
    EXPECT_EQ(wrongSize, std::vector<uint8_t>(7, 255));
}

// On a real layer, what is left has no isolated pixel and no isolated hole
// away from the frame, and the frame is clear.
TEST(NoiseReduction, LeavesNoSpecksOrPinholesInARealLayer) {
    Layer layer = MicrographLayer();
    // Counts the pixels equal to value whose eight neighbours all differ, skipping two rows and
    // columns at each edge so the cleared frame is not counted.
    auto isolated = [](const Layer& l, uint8_t value) {
        int count = 0;
        for (int y = 2; y < l.height - 2; ++y)
            for (int x = 2; x < l.width - 2; ++x) {
                if (l.at(x, y) != value)
                    continue;
                bool alone = true;
                for (int k = 0; k < 8; ++k)
                    alone = alone && l.at(x + RingX[k], y + RingY[k]) != value;
                count += alone;
            }
        return count;
    };
    const int specks = isolated(layer, 255);
    const int pinholes = isolated(layer, 0);
    ASSERT_GT(specks + pinholes, 0); // the fixture has something to remove
    const std::optional<int> passes = ApplyNoiseReduction(layer.pixels, layer.width, layer.height);
    ASSERT_TRUE(passes);
    // The pass count stays under the cap of 20 that the reference loop sets.
    ASSERT_LT(*passes, 20);
    EXPECT_EQ(isolated(layer, 255), 0);
    EXPECT_EQ(isolated(layer, 0), 0);
    for (int x = 0; x < layer.width; ++x)
        EXPECT_TRUE(layer.at(x, 0) == 0 && layer.at(x, layer.height - 1) == 0);
    for (int y = 0; y < layer.height; ++y)
        EXPECT_TRUE(layer.at(0, y) == 0 && layer.at(layer.width - 1, y) == 0);
}

class NoiseReductionCommand : public DocumentTest {};

// With no layer the command does nothing and records no undo. With one isolated pixel it clears
// the layer, marks the document modified and records one undo entry that brings the pixel back.
TEST_F(NoiseReductionCommand, RecordsTheLayerForUndo) {
    OpenImage(17, 16);
    EXPECT_FALSE(NoiseReduction());
    EXPECT_EQ(UndoDepth(), 0);
    Layer layer = Empty(17, 16);
    layer.at(8, 8) = 255;
    document().binaryLayer.pixels = layer.pixels;
    ASSERT_TRUE(NoiseReduction());
    EXPECT_EQ(document().binaryLayer.pixels, Empty(17, 16).pixels);
    EXPECT_TRUE(document().modified);
    EXPECT_FALSE(document().compositeImage.isNull());
    ASSERT_EQ(UndoDepth(), 1);
    Undo();
    EXPECT_EQ(document().binaryLayer.pixels, layer.pixels);
}

} // namespace
