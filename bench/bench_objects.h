// Objects of every measuring type, cycling through them, placed at random in
// an image with sizes up to about 120 pixels: what a busy document holds.
// Areas and centres are slightly irregular octagons (a centre found),
// markers single points, the other types three points.
#pragma once

#include "model/measure_object.h"
#include "model/tool_type.h"

#include <QPointF>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace bench {

inline std::vector<MeasureObject> MixedObjects(unsigned seed, int count, int width, int height) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(60, width - 60), y(60, height - 60);
    std::uniform_real_distribution<double> size(5, 60), turn(0, 2 * std::numbers::pi);
    std::vector<MeasureObject> objects;
    objects.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        MeasureObject o;
        o.toolType = tool::FirstMeasuring + i % tool::MeasuringCount;
        const QPointF c(x(random), y(random));
        const double r = size(random), t = turn(random);
        const QPointF u(std::cos(t), std::sin(t)), v(-std::sin(t), std::cos(t));
        switch (o.toolType) {
        case tool::Area:
        case tool::Center:
            for (int k = 0; k < 8; ++k) {
                const double a = t + k * std::numbers::pi / 4;
                const double rr = r * (0.8 + 0.05 * k);
                o.points.emplace_back(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
            }
            o.centerFound = true;
            break;
        case tool::Rectangle:
        case tool::Barcode:
            o.points = {c, c + QPointF(r, 0), c + QPointF(r, r * 0.7), c + QPointF(0, r * 0.7)};
            break;
        case tool::Perpendicular:
        case tool::Ellipse:
            o.points = {c - r * u, c + r * u, c + 0.3 * r * u + 0.5 * r * v};
            o.auxX = (c + 0.3 * r * u).x();
            o.auxY = (c + 0.3 * r * u).y();
            break;
        case tool::Marker1:
        case tool::Marker2:
            o.points = {c};
            break;
        default:
            o.points = {c - r * u, c + 0.7 * r * v, c + r * u};
            break;
        }
        objects.push_back(std::move(o));
    }
    return objects;
}

} // namespace bench
