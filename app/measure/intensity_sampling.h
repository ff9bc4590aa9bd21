// Average intensity, red, green, blue and hue of the image pixels an Area,
// Circle, Rectangle or Ellipse encloses, and the intensity calibration that
// maps raw intensities to a user scale.
#pragma once

#include "model/calibration.h"
#include "model/measure_object.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <vector>

// Which pixels an object encloses (the coverage rule is in polygon_fill.h).
struct SamplingMask {
    enum class Shape { None, Polygon, Circle };
    Shape shape = Shape::None;
    std::vector<QPoint> polygon; // Polygon: integer vertices, image pixels
    QPoint circleCenter;         // Circle: the circle's centre, a pixel corner
    int circleRadius = 0;        // Circle: radius in whole pixels
};

// - Area, Rectangle: the polygon of the points, each coordinate rounded with
//   Int (halves away from zero).
// - Circle: centre (Int(x), Int(y)) of the center point P1, radius the
//   distance P0-P1 truncated to whole pixels.
// - Ellipse: EllipseOutline of the truncated axis ends and the semi-axes of
//   EllipseAxes; no mask when those are undefined.
// - Every other type (Barcode included): no mask.
SamplingMask MaskOf(const MeasureObject& object);

struct PixelSums {
    uint64_t count = 0;
    uint64_t red = 0;
    uint64_t green = 0;
    uint64_t blue = 0;
};

// Sums the bytes of the covered pixels of `image` (Format_BGR888) that lie
// inside it. 64-bit sums: a mask over a large image exceeds 32 bits.
PixelSums SumMaskPixels(const SamplingMask& mask, const QImage& image);

struct IntensityValues {
    double intensity = MissingValue; // Avg. Intensity
    double red = MissingValue;       // Red - Avg. Intensity
    double green = MissingValue;
    double blue = MissingValue;
    double hue = MissingValue; // degrees, 0 <= hue < 360
};

// Averages scaled to 0..1 (raw intensity = (R + G + B) / 765 per pixel),
// then mapped through the calibration: v -> (v - black) / (white - black),
// or every value = white when white equals black. No pixels: all missing.
IntensityValues IntensitiesFromSums(const PixelSums& sums, const IntensityCalibration& calibration);

// Hue of calibrated channels, degrees in 0 <= hue < 360:
// atan2(sqrt(3) (g - b), 2r - g - b); equal channels give 0.
double HueDegrees(double red, double green, double blue);

// The object's mask sampled from `displayImage` (any format; a format other
// than Format_BGR888 is converted first). A null image gives no pixels.
IntensityValues SampleIntensities(const MeasureObject& object, const QImage& displayImage,
                                  const IntensityCalibration& calibration);

// The same from the document's display image and intensity calibration.
IntensityValues SampleIntensities(const MeasureObject& object);
