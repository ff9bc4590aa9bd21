// The Canny edge detector against a plain reference written from its
// definition, its documented examples, the checks of the dialog's fields and
// the dialog's commit.
#include "document/undo_command.h"
#include "imaging/canny_command.h"
#include "imaging/canny_edges.h"
#include "imaging/neighbourhood_buffers.h"

#include "core/document_fixture.h"
#include "imaging_test_support.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

using namespace imaging_test;

namespace {

// --- Reference: one pixel at a time, straight from the definition ---------

std::vector<uint8_t> ReferenceCanny(const std::vector<uint8_t>& grey, int w, int h, double sigma,
                                    double low, double high) {
    // The window reaches ceil(2.5 sigma) pixels each side. For sigma 2.0 that is 5, giving 11
    // taps.
    const int c = static_cast<int>(std::ceil(2.5 * sigma));
    std::vector<float> k(2 * c + 1);
    float total = 0.0f;
    for (int x = -c; x <= c; ++x) {
        // Uses the Gaussian density with decimal approximations of e and 2 pi. The division by the
        // total afterwards makes the taps sum to 1, so the constant factor only affects rounding.
        k[x + c] = static_cast<float>(std::pow(2.71828, -0.5 * x * x / (sigma * sigma)) /
                                      (sigma * std::sqrt(6.2831853)));
        total += k[x + c];
    }
    for (float& v : k)
        v /= total;

    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
    std::vector<float> rows(grey.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Near a border only the taps that land inside the line are used, and the sum is
            // divided by their total weight. At x = 0 with a reach of 3, taps 0 to 3 are used and
            // renormalised.
            float dot = 0.0f, used = 0.0f;
            for (int d = -c; d <= c; ++d)
                if (x + d >= 0 && x + d < w) {
                    dot += static_cast<float>(grey[at(x + d, y)]) * k[d + c];
                    used += k[d + c];
                }
            rows[at(x, y)] = dot / used;
        }
    std::vector<int> s(grey.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dot = 0.0f, used = 0.0f;
            for (int d = -c; d <= c; ++d)
                if (y + d >= 0 && y + d < h) {
                    dot += rows[at(x, y + d)] * k[d + c];
                    used += k[d + c];
                }
            // The column pass result is scaled by 90, rounded half up and stored through int16_t.
            // The largest value, 255 x 90 = 22950, still fits.
            s[at(x, y)] = static_cast<int16_t>(dot * 90.0 / used + 0.5);
        }

    std::vector<int> gx(grey.size()), gy(grey.size()), m(grey.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Central differences are clamped at the border. At x = 0 the difference is s[1] -
            // s[0], and on a width of 1 it is 0.
            const int left = std::max(x - 1, 0), right = std::min(x + 1, w - 1);
            const int up = std::max(y - 1, 0), down = std::min(y + 1, h - 1);
            gx[at(x, y)] = s[at(right, y)] - s[at(left, y)];
            gy[at(x, y)] = s[at(x, down)] - s[at(x, up)];
            const float squares = static_cast<float>(gx[at(x, y)] * gx[at(x, y)]) +
                                  static_cast<float>(gy[at(x, y)] * gy[at(x, y)]);
            // The magnitude is the rounded length of the gradient. With each component at most
            // 22950, it is at most about 32456, inside the 32768 histogram bins below.
            m[at(x, y)] = static_cast<int>(std::sqrt(squares) + 0.5f);
        }

    const int noEdge = 255, candidate = 128, edge = 0;
    std::vector<int> map(grey.size(), noEdge);
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    // Suppression only visits interior pixels, so the outer ring never becomes a candidate and
    // stays 255.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const int M = m[at(x, y)];
            if (M == 0)
                continue;
            const int dx = gx[at(x, y)], dy = gy[at(x, y)];
            const int sx = sign(dx), sy = sign(dy);
            int axisX, axisY;
            float r;
            // The dominant gradient component picks the axis neighbour, and r in [0, 1] is the
            // minor component over the major one. The magnitude is interpolated between that axis
            // neighbour and the diagonal one. For dx = 4, dy = 2, r = 0.5 and ahead = 0.5 m(x+1,
            // y) + 0.5 m(x+1, y+1).
            if (std::abs(dx) >= std::abs(dy)) {
                axisX = sx, axisY = 0;
                r = static_cast<float>(std::abs(dy)) / static_cast<float>(std::abs(dx));
            } else {
                axisX = 0, axisY = sy;
                r = static_cast<float>(std::abs(dx)) / static_cast<float>(std::abs(dy));
            }
            const float ahead =
                (1.0f - r) * m[at(x + axisX, y + axisY)] + r * m[at(x + sx, y + sy)];
            const float behind =
                (1.0f - r) * m[at(x - axisX, y - axisY)] + r * m[at(x - sx, y - sy)];
            // The test is strict ahead and non-strict behind. Of two equal magnitudes in a row
            // along the gradient, only the one further ahead survives.
            if (static_cast<float>(M) > ahead && static_cast<float>(M) >= behind)
                map[at(x, y)] = candidate;
        }

    // A histogram of candidate magnitudes; maxM records the largest.
    std::vector<long long> histogram(32768, 0);
    long long n = 0;
    int maxM = 0;
    for (std::size_t i = 0; i < map.size(); ++i)
        if (map[i] == candidate) {
            ++histogram[m[i]];
            if (m[i] >= 1)
                ++n;
            maxM = std::max(maxM, m[i]);
        }
    // The high threshold T is the smallest magnitude at which the running count of candidates
    // reaches round(n x high), capped at maxM - 1. With n = 10 and high 0.7, the count is 7. A
    // high above 1 asks for more than n, so T stops at the cap.
    const long long count = static_cast<long long>(n * high + 0.5);
    int T = 1;
    long long running = histogram[1];
    while (T < maxM - 1 && running < count)
        running += histogram[++T];
    // With a largest magnitude below 3, the cap maxM - 1 would be under 2, so T is pinned to 1.
    if (maxM < 3)
        T = 1;
    // The low threshold is round(T x low). A low above 1 puts it at or above T, so growth can only
    // reach pixels stronger than the seeds.
    const int t = static_cast<int>(T * low + 0.5);

    // Breadth first, the other order from the library's stack.
    std::deque<std::pair<int, int>> queue;
    // Every candidate at or above T becomes an edge and seeds the queue, in row order.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (map[at(x, y)] == candidate && m[at(x, y)] >= T) {
                map[at(x, y)] = edge;
                queue.emplace_back(x, y);
            }
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= w || v >= h)
                    continue;
                // Growth spreads to the 8 neighbours that are still candidates with magnitude
                // strictly above t. Marking them edge before queueing stops any pixel from being
                // queued twice.
                if (map[at(u, v)] == candidate && m[at(u, v)] > t) {
                    map[at(u, v)] = edge;
                    queue.emplace_back(u, v);
                }
            }
    }
    std::vector<uint8_t> out(grey.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = map[i] == edge ? 0 : 255;
    return out;
}

// The output is pre-filled with 77, so a pixel the detector failed to write compares as neither 0
// nor 255. The call must also report success.
std::vector<uint8_t> Canny(const std::vector<uint8_t>& grey, int w, int h, double sigma = 1.2,
                           double low = 0.2, double high = 0.7) {
    std::vector<uint8_t> out(grey.size(), 77);
    EXPECT_TRUE(CannyEdges(grey.data(), w, h, out.data(), sigma, low, high));
    return out;
}

// Random bytes smoothed into blobs, so that edges have length and weak
// branches for the hysteresis to follow.
std::vector<uint8_t> Blobs(int w, int h, uint32_t seed) {
    // Each pixel is set from a 5 x 5 mean of noise, clipped at the image border, as 200 if the
    // mean is above 127 and 40 otherwise. The low four bits of its own noise value are added,
    // keeping values in 40 to 55 or 200 to 215.
    const GreyBuffer noise = RandomGrey(w, h, seed);
    std::vector<uint8_t> out(noise.bytes.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0, count = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) {
                        sum += noise.bytes[(y + dy) * w + x + dx];
                        ++count;
                    }
            out[y * w + x] = static_cast<uint8_t>(sum / count > 127 ? 200 : 40) +
                             static_cast<uint8_t>(noise.bytes[y * w + x] % 16);
        }
    return out;
}

std::vector<uint8_t> SampleMicrograph(int w, int h) {
    // The sample file is read from the source tree, cropped to w x h at (100, 100) and converted
    // to 3-byte pixels. Only the first byte of each pixel is kept.
    QImage image(
        QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images/ihc-micrograph.jpg"));
    EXPECT_FALSE(image.isNull());
    image = image.copy(100, 100, w, h).convertToFormat(QImage::Format_BGR888);
    std::vector<uint8_t> grey(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[y * w + x] = image.constScanLine(y)[3 * x]; // the blue byte
    return grey;
}

// True when every pixel of the outer one-pixel ring is 255.
bool BordersWhite(const std::vector<uint8_t>& edges, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && edges[y * w + x] != 255)
                return false;
    return true;
}

// Edge pixels are the 0 bytes.
int EdgeCount(const std::vector<uint8_t>& edges) {
    return static_cast<int>(std::count(edges.begin(), edges.end(), uint8_t(0)));
}

// Every edge of `fewer` is an edge of `more`.
bool Subset(const std::vector<uint8_t>& fewer, const std::vector<uint8_t>& more) {
    for (std::size_t i = 0; i < fewer.size(); ++i)
        if (fewer[i] == 0 && more[i] != 0)
            return false;
    return true;
}

// --- The detector ----------------------------------------------------------

struct ReferenceCase {
    const char* name;
    int w, h;
    uint32_t seed; // 0: the sample micrograph
    // For a nonzero seed this chooses Blobs over plain random bytes.
    bool blobs;
    double sigma, low, high;
};

TEST(CannyEdges, EqualsTheReferenceOnRandomBlobsAndAPhotograph) {
    // The cases cover images with no interior pixels (1 x 1, one row, one column, 2 x 2) and a 5 x
    // 4 image where sigma 3 reaches ceil(7.5) = 8 pixels, a 17-tap window. They also cover a low
    // above 1 and a high above 1.
    const ReferenceCase cases[] = {
        {"1x1", 1, 1, 1, false, 1.2, 0.2, 0.7},
        {"one row", 9, 1, 2, false, 1.2, 0.2, 0.7},
        {"one column", 1, 9, 3, false, 1.2, 0.2, 0.7},
        {"2x2", 2, 2, 4, false, 1.2, 0.2, 0.7},
        {"3x3 noise", 3, 3, 5, false, 1.2, 0.2, 0.7},
        {"window wider than the image", 5, 4, 6, false, 3.0, 0.2, 0.7},
        {"odd noise", 13, 7, 7, false, 1.2, 0.2, 0.7},
        {"blobs default", 61, 47, 8, true, 1.2, 0.2, 0.7},
        {"blobs narrow", 61, 47, 9, true, 0.5, 0.4, 0.9},
        {"blobs wide", 80, 33, 10, true, 2.7, 0.1, 0.5},
        {"blobs low above one", 40, 40, 11, true, 1.2, 1.5, 0.7},
        {"blobs high above one", 40, 40, 12, true, 1.2, 0.2, 3.0},
        {"photograph default", 150, 110, 0, false, 1.2, 0.2, 0.7},
        {"photograph sigma 2", 150, 110, 0, false, 2.0, 0.3, 0.8},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> grey = c.seed == 0 ? SampleMicrograph(c.w, c.h)
                                          : c.blobs   ? Blobs(c.w, c.h, c.seed)
                                                      : RandomGrey(c.w, c.h, c.seed).bytes;
        const std::vector<uint8_t> edges = Canny(grey, c.w, c.h, c.sigma, c.low, c.high);
        EXPECT_EQ(edges, ReferenceCanny(grey, c.w, c.h, c.sigma, c.low, c.high));
        EXPECT_TRUE(BordersWhite(edges, c.w, c.h));
        // Only the blob and photograph cases must have edges. Plain noise on tiny images may
        // legitimately give none.
        if (c.blobs || c.seed == 0) {
            EXPECT_GT(EdgeCount(edges), 0); // the comparison saw edges, not only white
        }
    }
}

// Images large enough to be split into bands of rows: edges must run across
// the band borders exactly as they do on one thread.
TEST(CannyEdges, EqualsTheReferenceOnEveryNumberOfThreads) {
    struct Case {
        int w, h;
        uint32_t seed; // 0: the sample micrograph
        double sigma, low, high;
    };
    const Case cases[] = {
        {641, 433, 21, 1.2, 0.2, 0.7},  // blobs, odd sizes
        {700, 410, 0, 1.2, 0.2, 0.7},   // the micrograph
        {1025, 263, 22, 2.1, 0.1, 0.4}, // blobs, long weak edges
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> grey =
            c.seed == 0 ? SampleMicrograph(c.w, c.h) : Blobs(c.w, c.h, c.seed);
        const std::vector<uint8_t> reference =
            ReferenceCanny(grey, c.w, c.h, c.sigma, c.low, c.high);
        // More edge pixels than the width is a rough sign that edges are long enough to cross band
        // borders.
        EXPECT_GT(EdgeCount(reference), c.w); // edges long enough to cross bands
        for (const int threads : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << ", " << threads << " threads");
            // The same input is run with 1, 2 and 3 threads against one reference.
            SetFilterThreadCount(threads);
            EXPECT_EQ(Canny(grey, c.w, c.h, c.sigma, c.low, c.high), reference);
        }
    }
    // Set back to 0 so the last count of 3 does not carry over into later tests.
    SetFilterThreadCount(0);
}

// Every gradient is 0, so no pixel becomes a candidate and the whole output is 255, the 1 x 1 case
// included.
TEST(CannyEdges, UniformImagesHaveNoEdges) {
    for (const auto& [w, h, value] : {std::tuple{1, 1, 0}, std::tuple{16, 9, 0},
                                      std::tuple{16, 9, 128}, std::tuple{31, 17, 255}}) {
        const std::vector<uint8_t> grey(static_cast<std::size_t>(w) * h, uint8_t(value));
        EXPECT_EQ(Canny(grey, w, h), std::vector<uint8_t>(grey.size(), 255)) << w << "x" << h;
    }
}

// A step from 0 to 255 gives one column (or row) of edge pixels, one pixel
// wide, at the step, from the second to the second-to-last row (column).
TEST(CannyEdges, StepEdgeGivesOneLineAtTheStep) {
    struct Step {
        int w, h, at;
        bool vertical;
    };
    // Vertical steps sit at columns 10 and 7, and horizontal steps at rows 10 and 13, on both even
    // and odd sizes.
    for (const Step s : {Step{20, 15, 10, true}, Step{21, 12, 7, true}, Step{15, 20, 10, false},
                         Step{12, 21, 13, false}}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " step at " << s.at);
        std::vector<uint8_t> grey(static_cast<std::size_t>(s.w) * s.h);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                grey[y * s.w + x] = (s.vertical ? x : y) >= s.at ? 255 : 0;
        const std::vector<uint8_t> edges = Canny(grey, s.w, s.h);
        // The line lies at the last dark or the first bright pixel.
        int line = -1;
        // Both sides of the step are tried. If both columns were whole edges, line ends as s.at,
        // and the exact check below then fails on the other column.
        for (int candidate : {s.at - 1, s.at}) {
            bool whole = true;
            // Only positions 1 to length - 2 are checked, because the border ring never holds
            // edges.
            for (int i = 1; i < (s.vertical ? s.h : s.w) - 1; ++i)
                whole = whole && edges[s.vertical ? i * s.w + candidate : candidate * s.w + i] == 0;
            if (whole)
                line = candidate;
        }
        ASSERT_NE(line, -1);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const int across = s.vertical ? x : y;
                const int along = s.vertical ? y : x;
                const int length = s.vertical ? s.h : s.w;
                // Exactly the chosen line without its two end pixels may be 0.
                const bool expected = across == line && along >= 1 && along <= length - 2;
                EXPECT_EQ(edges[y * s.w + x], expected ? 0 : 255) << x << "," << y;
            }
    }
}

// A higher high raises T, leaving fewer seeds, so its edges are a strict subset. A lower low
// lowers t, so hysteresis runs further from the same seeds, giving a strict superset.
TEST(CannyEdges, HigherHighKeepsFewerEdgesAndLowerLowRunsFurther) {
    const int w = 200, h = 150;
    const std::vector<uint8_t> grey = SampleMicrograph(w, h);
    const std::vector<uint8_t> base = Canny(grey, w, h, 1.2, 0.2, 0.7);
    const std::vector<uint8_t> higherHigh = Canny(grey, w, h, 1.2, 0.2, 0.95);
    const std::vector<uint8_t> lowerLow = Canny(grey, w, h, 1.2, 0.05, 0.7);
    EXPECT_TRUE(Subset(higherHigh, base));
    EXPECT_LT(EdgeCount(higherHigh), EdgeCount(base));
    EXPECT_TRUE(Subset(base, lowerLow));
    EXPECT_GT(EdgeCount(lowerLow), EdgeCount(base));
}

// Null buffers, a zero or negative size, a sigma at or below 0, non-finite or above MaxCannySigma,
// and a low or high at or below 0 or non-finite all fail. Very large finite thresholds together
// with the largest sigma are still accepted.
TEST(CannyEdges, RefusesMissingBuffersAndParametersOutOfRange) {
    std::vector<uint8_t> grey(16, 100), out(16);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(CannyEdges(nullptr, 4, 4, out.data(), 1.2, 0.2, 0.7));
    EXPECT_FALSE(CannyEdges(grey.data(), 4, 4, nullptr, 1.2, 0.2, 0.7));
    EXPECT_FALSE(CannyEdges(grey.data(), 0, 4, out.data(), 1.2, 0.2, 0.7));
    EXPECT_FALSE(CannyEdges(grey.data(), 4, -1, out.data(), 1.2, 0.2, 0.7));
    for (const double sigma : {0.0, -1.0, nan, inf, MaxCannySigma * 1.01})
        EXPECT_FALSE(CannyEdges(grey.data(), 4, 4, out.data(), sigma, 0.2, 0.7)) << sigma;
    for (const double value : {0.0, -0.5, nan, inf}) {
        EXPECT_FALSE(CannyEdges(grey.data(), 4, 4, out.data(), 1.2, value, 0.7)) << value;
        EXPECT_FALSE(CannyEdges(grey.data(), 4, 4, out.data(), 1.2, 0.2, value)) << value;
    }
    EXPECT_TRUE(CannyEdges(grey.data(), 4, 4, out.data(), MaxCannySigma, 1e300, 1e300));
}

// --- The dialog's fields ---------------------------------------------------

TEST(CannyFields, RefuseTextThatIsNotAPositiveNumber) {
    struct Case {
        const char* sigma;
        const char* low;
        const char* high;
        std::optional<CannyField> refused;
        const char* message;
    };
    // For sigma, 100 is accepted and 100.5 refused. A low of 5 above a high of 2.5 still passes
    // the field check. Text with a leading non-digit, such as x0.2, is refused.
    const Case cases[] = {
        {"1.2", "0.2", "0.7", std::nullopt, ""},
        {"100", "5", "2.5", std::nullopt, ""},
        {"", "0.2", "0.7", CannyField::Sigma, CannySigmaMessage},
        {"abc", "0.2", "0.7", CannyField::Sigma, CannySigmaMessage},
        {"0", "0.2", "0.7", CannyField::Sigma, CannySigmaMessage},
        {"-1.2", "0.2", "0.7", CannyField::Sigma, CannySigmaMessage},
        {"100.5", "0.2", "0.7", CannyField::Sigma, CannySigmaMessage},
        {"inf", "0.2", "0.7", CannyField::Sigma, CannySigmaMessage},
        {"1.2", "", "0.7", CannyField::Low, CannyLowMessage},
        {"1.2", "0", "0.7", CannyField::Low, CannyLowMessage},
        {"1.2", "x0.2", "0.7", CannyField::Low, CannyLowMessage},
        {"1.2", "0.2", "-0.7", CannyField::High, CannyHighMessage},
        {"1.2", "0.2", "nan", CannyField::High, CannyHighMessage},
        {"0", "0", "0", CannyField::Sigma, CannySigmaMessage}, // the first field wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sigma << " / " << c.low << " / " << c.high);
        const CannyFieldsCheck check = ReadCannyFields(
            QString::fromLatin1(c.sigma), QString::fromLatin1(c.low), QString::fromLatin1(c.high));
        if (!c.refused) {
            ASSERT_TRUE(check.parameters);
            EXPECT_EQ(check.parameters->sigma, QString::fromLatin1(c.sigma).toDouble());
            EXPECT_EQ(check.parameters->low, QString::fromLatin1(c.low).toDouble());
            EXPECT_EQ(check.parameters->high, QString::fromLatin1(c.high).toDouble());
        } else {
            EXPECT_FALSE(check.parameters);
            EXPECT_EQ(check.field, *c.refused);
            EXPECT_EQ(check.message, QString::fromLatin1(c.message));
        }
    }
}

// --- The dialog's commit ---------------------------------------------------

class CannyCommandTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // A document is opened at 40 x 30, then its image is replaced by a known pattern: a square
        // over columns 12 to 27 and rows 10 to 19 whose first byte is 220.
        OpenImage(40, 30);
        // A bright square on a colour background whose red and green differ
        // from its blue, so only the blue byte decides.
        QImage image = UniformImage(40, 30, 30, 200, 90);
        for (int y = 10; y < 20; ++y)
            for (int x = 12; x < 28; ++x)
                image.scanLine(y)[3 * x] = 220;
        document().image = image;
        // A deep copy keeps the starting pixels for Expected, undo and cancel comparisons after
        // the command has written the document's image.
        original = image.copy();
    }

    // The expected result: the edges of the blue bytes in all three channels.
    QImage Expected(const CannyParameters& p) const {
        // Collects the first byte of each original pixel, runs the reference detector on it, and
        // writes each result byte into all three bytes of that pixel.
        std::vector<uint8_t> blue(40 * 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                blue[y * 40 + x] = original.constScanLine(y)[3 * x];
        const std::vector<uint8_t> edges = ReferenceCanny(blue, 40, 30, p.sigma, p.low, p.high);
        QImage image = original.copy();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                std::fill_n(image.scanLine(y) + 3 * x, 3, edges[y * 40 + x]);
        return image;
    }

    QImage original;
};

// Preview must show the result without an undo entry or the modified flag. Accept keeps the same
// pixels, closes the command, sets modified and adds exactly one ImageChange entry, which Undo
// reverts to the original.
TEST_F(CannyCommandTest, PreviewShowsEdgesAndOkKeepsThemWithOneUndoEntry) {
    CannyCommand command;
    ASSERT_TRUE(command.open());
    const CannyParameters defaults;
    command.preview(defaults);
    EXPECT_TRUE(SamePixels(document().image, Expected(defaults)));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);

    command.accept(defaults);
    EXPECT_FALSE(command.active());
    EXPECT_TRUE(SamePixels(document().image, Expected(defaults)));
    EXPECT_TRUE(document().modified);
    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::ImageChange);

    Undo();
    EXPECT_TRUE(SamePixels(document().image, original));
}

// OK right after a preview with the same fields does not compute again (the
// pixel changed behind the preview's back stays) but still records the
// undo entry; other fields compute again.
TEST_F(CannyCommandTest, OkAfterPreviewComputesOnlyWhenTheFieldsChanged) {
    const CannyParameters first{1.2, 0.2, 0.7};
    const CannyParameters second{2.0, 0.2, 0.7};
    for (const bool changeFields : {false, true}) {
        SCOPED_TRACE(changeFields ? "changed fields" : "same fields");
        // Each pass starts from the original image and an empty undo stack, so the depth of 1
        // counts only this accept.
        document().image = original.copy();
        ClearUndo();
        CannyCommand command;
        ASSERT_TRUE(command.open());
        command.preview(first);
        // The marker is written after the preview. It survives only if accept reuses the previewed
        // pixels instead of computing again.
        document().image.scanLine(0)[0] = 7; // a marker no computation writes
        command.accept(changeFields ? second : first);
        EXPECT_EQ(UndoDepth(), 1);
        if (changeFields) {
            EXPECT_TRUE(SamePixels(document().image, Expected(second)));
        } else {
            EXPECT_EQ(document().image.constScanLine(0)[0], 7);
        }
    }
}

// Two different previews in a row followed by cancel must return the exact original bytes and
// padding, leaving no undo entry and no modified flag.
TEST_F(CannyCommandTest, CancelAfterPreviewsRestoresTheImageBitForBit) {
    CannyCommand command;
    ASSERT_TRUE(command.open());
    command.preview({1.2, 0.2, 0.7});
    command.preview({0.8, 0.3, 0.9});
    command.cancel();
    EXPECT_TRUE(SamePixels(document().image, original));
    EXPECT_TRUE(PaddingIntact(document().image));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);
}

TEST_F(CannyCommandTest, DoesNotOpenWithoutAnImage) {
    // A null QImage stands for no image, and open must refuse it.
    document().image = QImage();
    CannyCommand command;
    EXPECT_FALSE(command.open());
}

} // namespace
