// The vectorised, banded morphology against the count rule written out
// pixel by pixel, on layers of awkward sizes, with any byte values, on one
// to three threads.
#include "test_binarize_support.h"

#include "binary/morphology.h"
#include "imaging/neighbourhood_buffers.h"

namespace {

using namespace binary_test;

// One pass as the rule reads: count the non-zero bytes of the 3 x 3 window
// of every pixel inside the one-pixel border; every other byte is copied.
Layer PlainPass(const Layer& source, MorphologyPass pass) {
    Layer out = source;
    for (int y = 1; y < source.height - 1; ++y)
        for (int x = 1; x < source.width - 1; ++x) {
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    count += source.at(x + dx, y + dy) != 0;
            if (pass == MorphologyPass::Dilate && count > 0)
                out.at(x, y) = 255;
            if (pass == MorphologyPass::Erode && count < 9)
                out.at(x, y) = 0;
        }
    return out;
}

Layer PlainMorphology(Layer layer, MorphologyKind kind) {
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x)
            if (x < 2 || y < 2 || x >= layer.width - 2 || y >= layer.height - 2)
                layer.at(x, y) = 0;
    const MorphologyPass dilate = MorphologyPass::Dilate, erode = MorphologyPass::Erode;
    switch (kind) {
    case MorphologyKind::Dilate:
        return PlainPass(layer, dilate);
    case MorphologyKind::Erode:
        return PlainPass(layer, erode);
    case MorphologyKind::Close:
        return PlainPass(PlainPass(layer, dilate), erode);
    case MorphologyKind::Open:
        return PlainPass(PlainPass(layer, erode), dilate);
    }
    return layer;
}

// Mostly 0 and 255 with some other non-zero bytes (the operations treat
// every non-zero byte as set, and erosion keeps the pixel's own value); the
// share of set pixels changes from row to row, so large layers hold both
// sparse and dense stretches.
Layer MixedLayer(int width, int height, uint32_t seed) {
    Layer layer = Empty(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        std::bernoulli_distribution set(0.05 + 0.9 * ((y * 7) % 37) / 36.0);
        for (int x = 0; x < width; ++x) {
            const uint32_t r = random();
            layer.at(x, y) = !set(random) ? 0
                             : r % 8 == 0 ? static_cast<uint8_t>(1 + r % 254)
                                          : 255;
        }
    }
    return layer;
}

constexpr MorphologyKind Kinds[] = {MorphologyKind::Dilate, MorphologyKind::Erode,
                                    MorphologyKind::Open, MorphologyKind::Close};

class MorphologyReference : public testing::Test {
protected:
    void TearDown() override { SetFilterThreadCount(0); }
};

TEST_F(MorphologyReference, AgreesWithTheCountRuleOnAwkwardSizes) {
    std::vector<std::pair<int, int>> sizes;
    for (int width : {1, 2, 3, 4, 5, 15, 16, 17, 33, 64, 65, 1001})
        for (int height : {1, 2, 3, 4, 5, 9})
            sizes.emplace_back(width, height);
    sizes.emplace_back(97, 131);
    for (auto [width, height] : sizes) {
        const Layer original = MixedLayer(width, height, width * 1000 + height);
        for (MorphologyKind kind : Kinds) {
            SCOPED_TRACE(testing::Message()
                         << width << "x" << height << " kind " << static_cast<int>(kind));
            const Layer expected = PlainMorphology(original, kind);
            Layer layer = original;
            ASSERT_TRUE(ApplyMorphology(layer.pixels, width, height, kind));
            ASSERT_EQ(layer.pixels, expected.pixels);
        }
        for (MorphologyPass pass : {MorphologyPass::Dilate, MorphologyPass::Erode}) {
            SCOPED_TRACE(testing::Message()
                         << width << "x" << height << " single pass "
                         << (pass == MorphologyPass::Dilate ? "dilate" : "erode"));
            std::vector<uint8_t> out(original.pixels.size(), 7);
            RunMorphologyPass(original.pixels, out, width, height, pass);
            ASSERT_EQ(out, PlainPass(original, pass).pixels);
        }
    }
}

// A layer of more than two megabytes is split into row bands; the band
// edges must not show, whatever the number of threads.
TEST_F(MorphologyReference, BandsGiveTheSameBytesOnAnyNumberOfThreads) {
    const Layer original = MixedLayer(1503, 1411, 99);
    for (MorphologyKind kind : Kinds) {
        const Layer expected = PlainMorphology(original, kind);
        for (int threads : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << static_cast<int>(kind) << ", " << threads << " threads");
            SetFilterThreadCount(threads);
            Layer layer = original;
            ASSERT_TRUE(ApplyMorphology(layer.pixels, layer.width, layer.height, kind));
            EXPECT_EQ(layer.pixels, expected.pixels);
        }
    }
    const Layer dilated = PlainPass(original, MorphologyPass::Dilate);
    for (int threads : {1, 3}) {
        SetFilterThreadCount(threads);
        std::vector<uint8_t> out(original.pixels.size());
        RunMorphologyPass(original.pixels, out, original.width, original.height,
                          MorphologyPass::Dilate);
        EXPECT_EQ(out, dilated.pixels) << threads << " threads";
    }
}

} // namespace
