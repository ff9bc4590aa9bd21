#include "measure/intensity_sampling.h"

#include "measure/ellipse_geometry.h"
#include "measure/geometry.h"
#include "measure/polygon_fill.h"
#include "model/document.h"
#include "model/pixel_coordinates.h"
#include "model/row_bands.h"
#include "utilkit/utilkit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Int of a coordinate; whole numbers, such as the vertices of analysed
// outlines, are taken as they are without the call.
int RoundedCoordinate(double value) {
    if (value >= -2147483648.0 && value <= 2147483647.0) {
        const int whole = static_cast<int>(value);
        if (static_cast<double>(whole) == value)
            return whole;
    }
    return Int(value);
}

// MaskOf into `mask`, reusing the capacity of its polygon.
void FillMask(const MeasureObject& object, SamplingMask& mask) {
    mask.shape = SamplingMask::Shape::None;
    mask.polygon.clear();
    mask.circleCenter = QPoint();
    mask.circleRadius = 0;
    switch (object.toolType) {
    case tool::Area:
    case tool::Rectangle:
        if (object.points.size() < 3)
            break;
        mask.shape = SamplingMask::Shape::Polygon;
        mask.polygon.reserve(object.points.size());
        for (const QPointF& p : object.points)
            mask.polygon.emplace_back(RoundedCoordinate(p.x()), RoundedCoordinate(p.y()));
        break;
    case tool::Circle:
        if (object.points.size() < 2)
            break;
        mask.shape = SamplingMask::Shape::Circle;
        mask.circleCenter = QPoint(Int(object.points[1].x()), Int(object.points[1].y()));
        mask.circleRadius = TruncatedToInt(Distance(object.points[0], object.points[1]));
        break;
    case tool::Ellipse:
        if (const auto axes = EllipseAxes(object)) {
            const QPoint e0(TruncatedToInt(object.points[0].x()),
                            TruncatedToInt(object.points[0].y()));
            const QPoint e1(TruncatedToInt(object.points[1].x()),
                            TruncatedToInt(object.points[1].y()));
            mask.polygon = EllipseOutline(e0, e1, axes->a, axes->b);
            mask.shape = SamplingMask::Shape::Polygon;
        }
        break;
    default:
        break;
    }
}

} // namespace

SamplingMask MaskOf(const MeasureObject& object) {
    SamplingMask mask;
    FillMask(object, mask);
    return mask;
}

namespace {

// Sums the channels of BGR888 pixel runs. The bytes go through 48 lanes, 16
// pixels at a time, lane k adding byte k of every block: contiguous bytes
// into contiguous lanes is a loop the compiler turns into whole-vector
// additions, where three interleaved channel sums would stay one byte at a
// time. Lane k belongs to channel k % 3. A 16-bit lane holds 257 blocks of
// 255 at most, so the lanes are folded into the 64-bit sums by then.
class ChannelSums {
public:
    void addRun(const uchar* p, qsizetype pixels) {
        count_ += uint64_t(pixels);
        const uchar* const runEnd = p + 3 * pixels;
        while (pixels >= BlockPixels) {
            if (blocks_ == MaximumBlocks)
                fold();
            const qsizetype blocks =
                std::min<qsizetype>(pixels / BlockPixels, MaximumBlocks - blocks_);
            AddBlocks(p, blocks, lanes_, runEnd);
            p += blocks * BlockBytes;
            blocks_ += blocks;
            pixels -= blocks * BlockPixels;
        }
        uint64_t blue = 0, green = 0, red = 0;
        for (; pixels > 0; --pixels, p += 3) {
            blue += p[0];
            green += p[1];
            red += p[2];
        }
        channels_[0] += blue;
        channels_[1] += green;
        channels_[2] += red;
    }

    PixelSums result() {
        fold();
        return PixelSums{count_, channels_[2], channels_[1], channels_[0]};
    }

private:
    static constexpr int BlockPixels = 16;
    static constexpr int BlockBytes = 3 * BlockPixels;
    static constexpr qsizetype MaximumBlocks = 65535 / 255;

    // The lanes are copied to a local array: bytes may alias anything, so
    // adding into a member through `p` would keep every lane in memory.
    // Bytes up to `fetchEnd` (the end of the run) may be fetched ahead.
    static void AddBlocks(const uchar* p, qsizetype blocks, uint16_t (&stored)[BlockBytes],
                          [[maybe_unused]] const uchar* fetchEnd) {
#if defined(__SSE2__)
        // The 48 lanes in six registers, and the bytes a few cache lines
        // ahead asked for: a long run is streamed from memory, and the
        // hardware stops fetching ahead at every page boundary.
        constexpr qsizetype FetchAhead = 64 * BlockBytes;
        const auto lane = [&](int r) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + 8 * r));
        };
        // Named one by one: an array indexed in a loop stays in memory.
        __m128i l0 = lane(0), l1 = lane(1), l2 = lane(2), l3 = lane(3), l4 = lane(4), l5 = lane(5);
        const __m128i zero = _mm_setzero_si128();
        for (qsizetype b = 0; b < blocks; ++b, p += BlockBytes) {
            if (fetchEnd - p > FetchAhead)
                __builtin_prefetch(p + FetchAhead);
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
            l0 = _mm_add_epi16(l0, _mm_unpacklo_epi8(b0, zero));
            l1 = _mm_add_epi16(l1, _mm_unpackhi_epi8(b0, zero));
            l2 = _mm_add_epi16(l2, _mm_unpacklo_epi8(b1, zero));
            l3 = _mm_add_epi16(l3, _mm_unpackhi_epi8(b1, zero));
            l4 = _mm_add_epi16(l4, _mm_unpacklo_epi8(b2, zero));
            l5 = _mm_add_epi16(l5, _mm_unpackhi_epi8(b2, zero));
        }
        const __m128i sums[6] = {l0, l1, l2, l3, l4, l5};
        for (int r = 0; r < 6; ++r)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(stored + 8 * r), sums[r]);
#else
        uint16_t lanes[BlockBytes];
        std::copy(std::begin(stored), std::end(stored), lanes);
        for (qsizetype b = 0; b < blocks; ++b, p += BlockBytes)
            for (int k = 0; k < BlockBytes; ++k)
                lanes[k] = uint16_t(lanes[k] + p[k]);
        std::copy(std::begin(lanes), std::end(lanes), stored);
#endif
    }

    void fold() {
        for (int k = 0; k < BlockBytes; ++k) {
            channels_[k % 3] += lanes_[k];
            lanes_[k] = 0;
        }
        blocks_ = 0;
    }

    uint16_t lanes_[BlockBytes] = {};
    qsizetype blocks_ = 0;
    uint64_t channels_[3] = {}; // blue, green, red
    uint64_t count_ = 0;
};

} // namespace

namespace {

// The image rectangle holding every pixel the mask can cover (empty when it
// covers none of the image).
QRect MaskBounds(const SamplingMask& mask, const QRect& image) {
    switch (mask.shape) {
    case SamplingMask::Shape::Polygon: {
        if (mask.polygon.empty())
            return QRect();
        int left = mask.polygon.front().x(), right = left;
        int top = mask.polygon.front().y(), bottom = top;
        for (const QPoint& p : mask.polygon) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        return QRect(QPoint(left, top), QPoint(right, bottom)) & image;
    }
    case SamplingMask::Shape::Circle: {
        const int64_t r = mask.circleRadius;
        const int64_t cx = mask.circleCenter.x(), cy = mask.circleCenter.y();
        const auto clamp = [](int64_t v, int low, int high) {
            return static_cast<int>(std::clamp<int64_t>(v, low, high));
        };
        if (r <= 0 || cx + r <= image.left() || cx - r > image.right() || cy + r <= image.top() ||
            cy - r > image.bottom())
            return QRect();
        return QRect(QPoint(clamp(cx - r, image.left(), image.right()),
                            clamp(cy - r, image.top(), image.bottom())),
                     QPoint(clamp(cx + r - 1, image.left(), image.right()),
                            clamp(cy + r - 1, image.top(), image.bottom())));
    }
    case SamplingMask::Shape::None:
        break;
    }
    return QRect();
}

// Masks whose bounding box spans fewer image bytes than this are summed on
// the calling thread: starting threads would cost more than they save.
constexpr std::size_t BandedMaskBytes = std::size_t(4) << 20;

// Sums the mask's pixels within `clip` (inside the image) into `sums`.
void SumMaskRuns(const SamplingMask& mask, const QImage& image, const QRect& clip,
                 ChannelSums& sums) {
    const uchar* const bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const int end = clip.bottom() + 1;
    const auto addRun = [&](const PixelRun& run) {
        const uchar* const first = bits + run.y * stride + qsizetype(run.begin) * 3;
        // Runs come row by row, so the pixels below this run are likely
        // next: ask for the next three rows' bytes now (both ends, as a run
        // can straddle cache lines). Small shapes scattered over a large
        // image otherwise wait for memory at the start of every row.
        const qsizetype lastByte = qsizetype(run.end - run.begin) * 3 - 1;
        for (int ahead = 1; ahead <= 3 && run.y + ahead < end; ++ahead) {
            __builtin_prefetch(first + ahead * stride);
            __builtin_prefetch(first + ahead * stride + lastByte);
        }
        sums.addRun(first, run.end - run.begin);
    };
    switch (mask.shape) {
    case SamplingMask::Shape::Polygon:
        FillPolygonRuns(mask.polygon, clip, addRun);
        break;
    case SamplingMask::Shape::Circle:
        FillCircleRuns(mask.circleCenter.x(), mask.circleCenter.y(), mask.circleRadius, clip,
                       addRun);
        break;
    case SamplingMask::Shape::None:
        break;
    }
}

} // namespace

PixelSums SumMaskPixels(const SamplingMask& mask, const QImage& image) {
    if (image.isNull() || image.format() != QImage::Format_BGR888)
        return PixelSums{};
    const QRect box = MaskBounds(mask, image.rect());
    if (box.isEmpty())
        return PixelSums{};
    // A mask spanning megabytes of the image (a region over most of it) is
    // summed in bands of its rows on several threads: one thread alone waits
    // for memory. Every band rasterises its own rows, and the sums are whole
    // numbers, so the result does not depend on the bands.
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(box.width());
    if (rowBytes * static_cast<std::size_t>(box.height()) < BandedMaskBytes) {
        ChannelSums sums;
        SumMaskRuns(mask, image, box, sums);
        return sums.result();
    }
    std::vector<ChannelSums> bands = RunInRowBands(
        box.height(), rowBytes, [] { return ChannelSums(); },
        [&](ChannelSums& sums, int first, int end) {
            SumMaskRuns(mask, image, QRect(box.left(), box.top() + first, box.width(), end - first),
                        sums);
        });
    PixelSums total;
    for (ChannelSums& band : bands) {
        const PixelSums sums = band.result();
        total.count += sums.count;
        total.red += sums.red;
        total.green += sums.green;
        total.blue += sums.blue;
    }
    return total;
}

double HueDegrees(double red, double green, double blue) {
    double hue = std::atan2(std::sqrt(3.0) * (green - blue), 2 * red - green - blue) * 180 /
                 std::numbers::pi;
    if (hue < 0)
        hue += 360;
    // A tiny negative angle plus 360 can round to 360 itself.
    return hue >= 360 ? 0.0 : hue;
}

IntensityValues IntensitiesFromSums(const PixelSums& sums,
                                    const IntensityCalibration& calibration) {
    IntensityValues values;
    if (sums.count == 0)
        return values;
    const double n = static_cast<double>(sums.count);
    double red = static_cast<double>(sums.red) / n / 255;
    double green = static_cast<double>(sums.green) / n / 255;
    double blue = static_cast<double>(sums.blue) / n / 255;
    const double raw = static_cast<double>(sums.red + sums.green + sums.blue) / n / 765;
    const double black = calibration.blackLevel, white = calibration.whiteLevel;
    if (white == black) {
        values.intensity = red = green = blue = white;
    } else {
        const auto map = [black, white](double v) { return (v - black) / (white - black); };
        values.intensity = map(raw);
        red = map(red);
        green = map(green);
        blue = map(blue);
    }
    values.red = red;
    values.green = green;
    values.blue = blue;
    values.hue = HueDegrees(red, green, blue);
    return values;
}

IntensityValues SampleIntensities(const MeasureObject& object, const QImage& displayImage,
                                  const IntensityCalibration& calibration) {
    // Reused from call to call: thousands of analysed objects are sampled in
    // a row.
    thread_local SamplingMask mask;
    FillMask(object, mask);
    if (mask.shape == SamplingMask::Shape::None || displayImage.isNull())
        return IntensityValues{};
    if (displayImage.format() == QImage::Format_BGR888)
        return IntensitiesFromSums(SumMaskPixels(mask, displayImage), calibration);
    return IntensitiesFromSums(
        SumMaskPixels(mask, displayImage.convertToFormat(QImage::Format_BGR888)), calibration);
}

IntensityValues SampleIntensities(const MeasureObject& object) {
    const Document& document = TheDocument();
    return SampleIntensities(object, document.displayImage, document.intensityCalibration);
}
