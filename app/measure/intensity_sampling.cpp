#include "measure/intensity_sampling.h"

#include "document/document.h"
#include "measure/ellipse_geometry.h"
#include "measure/geometry.h"
#include "measure/pixel_coordinates.h"
#include "measure/polygon_fill.h"
#include "utilkit/utilkit.h"

#include <cmath>
#include <numbers>

SamplingMask MaskOf(const MeasureObject& object) {
    SamplingMask mask;
    switch (object.toolType) {
    case tool::Area:
    case tool::Rectangle:
        if (object.points.size() < 3)
            break;
        mask.shape = SamplingMask::Shape::Polygon;
        mask.polygon.reserve(object.points.size());
        for (const QPointF& p : object.points)
            mask.polygon.emplace_back(Int(p.x()), Int(p.y()));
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
    return mask;
}

PixelSums SumMaskPixels(const SamplingMask& mask, const QImage& image) {
    PixelSums sums;
    if (image.isNull() || image.format() != QImage::Format_BGR888)
        return sums;
    const QRect bounds = image.rect();
    const uchar* const bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const PixelRunVisitor addRun = [&](const PixelRun& run) {
        const uchar* p = bits + run.y * stride + qsizetype(run.begin) * 3;
        const uchar* const end = p + qsizetype(run.end - run.begin) * 3;
        uint64_t blue = 0, green = 0, red = 0;
        for (; p != end; p += 3) {
            blue += p[0];
            green += p[1];
            red += p[2];
        }
        sums.count += uint64_t(run.end - run.begin);
        sums.blue += blue;
        sums.green += green;
        sums.red += red;
    };
    switch (mask.shape) {
    case SamplingMask::Shape::Polygon:
        FillPolygonRuns(mask.polygon, bounds, addRun);
        break;
    case SamplingMask::Shape::Circle:
        FillCircleRuns(mask.circleCenter.x(), mask.circleCenter.y(), mask.circleRadius, bounds,
                       addRun);
        break;
    case SamplingMask::Shape::None:
        break;
    }
    return sums;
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
    const SamplingMask mask = MaskOf(object);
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
