#include "measure/fit_line.h"

#include "measure/compute_measures.h"
#include "measure/geometry.h"
#include "measure/info_anchor.h"
#include "measure/info_text.h"
#include "measure/measure_texts.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"
#include "model/undo_stack.h"
#include "utilkit/utilkit.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Flat = 1e-8;

struct Spread {
    double meanX = 0, meanY = 0;
    double sxx = 0, syy = 0, sxy = 0;
};

// Means and sums of squared deviations, leaving out the point `skipped`
// (none when it is out of range).
Spread SpreadOf(std::span<const QPointF> points, size_t skipped) {
    Spread s;
    double count = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == skipped)
            continue;
        s.meanX += points[i].x();
        s.meanY += points[i].y();
        count += 1;
    }
    s.meanX /= count;
    s.meanY /= count;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == skipped)
            continue;
        const double dx = points[i].x() - s.meanX, dy = points[i].y() - s.meanY;
        s.sxx += dx * dx;
        s.syy += dy * dy;
        s.sxy += dx * dy;
    }
    return s;
}

LineFit FitSpread(const Spread& s) {
    LineFit fit;
    fit.meanX = s.meanX;
    fit.meanY = s.meanY;
    if (s.sxx < Flat) {
        fit.direction = LineFit::Direction::Vertical;
        fit.angle = 0;
    } else if (s.syy < Flat) {
        fit.direction = LineFit::Direction::Horizontal;
        fit.angle = 90;
    } else if (s.sxy == 0) {
        // The slope formula divides by the covariance; the major axis is
        // then the wider of the two spreads.
        const bool vertical = s.syy >= s.sxx;
        fit.direction = vertical ? LineFit::Direction::Vertical : LineFit::Direction::Horizontal;
        fit.angle = vertical ? 0 : 90;
    } else {
        const double difference = s.syy - s.sxx;
        fit.direction = LineFit::Direction::Sloped;
        fit.slope =
            (difference + std::sqrt(4 * s.sxy * s.sxy + difference * difference)) / (2 * s.sxy);
        fit.intercept = s.meanY - fit.slope * s.meanX;
        const double t = std::atan(fit.slope) * 180 / std::numbers::pi;
        fit.angle = t > 0 ? 90 - t : -(t + 90);
    }
    return fit;
}

} // namespace

std::optional<QPointF> FitLineReferencePoint(const MeasureObject& object) {
    const std::vector<QPointF>& p = object.points;
    switch (object.toolType) {
    case tool::Middle:
        if (p.size() >= 2)
            return Midpoint(p[0], p[1]);
        break;
    case tool::Perpendicular:
        if (p.size() >= 3 && object.hasAuxPoint())
            return Midpoint(QPointF(object.auxX, object.auxY), p[2]);
        break;
    case tool::Circle:
        if (p.size() >= 2)
            return p[1];
        break;
    case tool::Marker1:
    case tool::Marker2:
        if (!p.empty())
            return p[0];
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::vector<QPointF> SelectedReferencePoints(const ObjectList& objects) {
    std::vector<QPointF> points;
    for (const MeasureObject& object : objects) {
        if (!object.selected || object.deleted)
            continue;
        if (const auto point = FitLineReferencePoint(object))
            points.push_back(*point);
    }
    return points;
}

double TQuantile95(int degreesOfFreedom) {
    const boost::math::students_t distribution(std::max(degreesOfFreedom, 1));
    return boost::math::quantile(boost::math::complement(distribution, 0.025));
}

std::optional<LineFit> FitLineThrough(std::span<const QPointF> points) {
    const size_t n = points.size();
    if (n < 2)
        return std::nullopt;
    LineFit fit = FitSpread(SpreadOf(points, n));
    if (n == 2)
        return fit;

    // Jackknife: refit without each point in turn; the pseudo-values' spread
    // gives the standard error of the angle.
    const double count = static_cast<double>(n);
    double sum = 0, sumOfSquares = 0;
    for (size_t j = 0; j < n; ++j) {
        const double without = FitSpread(SpreadOf(points, j)).angle;
        const double pseudo = count * fit.angle - (count - 1) * without;
        sum += pseudo;
        sumOfSquares += pseudo * pseudo;
    }
    const double variance = (sumOfSquares - sum * sum / count) / (count - 1);
    const double standardError = variance > 0 ? std::sqrt(variance) / std::sqrt(count) : 0.0;
    const double t = TQuantile95(static_cast<int>(n) - 2);
    fit.interval = std::make_pair(fit.angle - t * standardError, fit.angle + t * standardError);
    return fit;
}

std::pair<QPointF, QPointF> FittedLineEnds(std::span<const QPointF> points, const LineFit& fit,
                                           double imageWidth, double imageHeight) {
    double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const double xRange = maxX - minX, yRange = maxY - minY;
    const double xLo = std::max(0.0, minX - xRange / 10);
    const double xHi = std::min(imageWidth, maxX + xRange / 10);
    const double yLo = std::max(0.0, minY - yRange / 10);
    const double yHi = std::min(imageHeight, maxY + yRange / 10);

    const auto horizontal = [&] {
        return std::make_pair(QPointF(xLo, fit.meanY), QPointF(xHi, fit.meanY));
    };
    const auto vertical = [&] {
        return std::make_pair(QPointF(fit.meanX, yLo), QPointF(fit.meanX, yHi));
    };
    if (yRange < Flat)
        return horizontal();
    if (xRange < Flat || fit.direction == LineFit::Direction::Vertical)
        return vertical();
    if (fit.direction == LineFit::Direction::Horizontal || std::abs(fit.slope) < Flat)
        return horizontal();

    const double s = fit.slope, b = fit.intercept;
    QPointF first(xLo, s * xLo + b), second(xHi, s * xHi + b);
    const auto moveTo = [s, b](QPointF& p, double yLimit) {
        p = QPointF((yLimit - b) / s, yLimit);
    };
    if (s < 0) {
        if (first.y() > yHi)
            moveTo(first, yHi);
        if (second.y() < yLo)
            moveTo(second, yLo);
    } else {
        if (first.y() < yLo)
            moveTo(first, yLo);
        if (second.y() > yHi)
            moveTo(second, yHi);
    }
    return std::make_pair(first, second);
}

QString FittedLineText(const LineFit& fit, QChar decimalSeparator) {
    QString text = fit.interval
                       ? FormatInfoText("Angle: %.2f°\n95%%CI: %.2f to %.2f",
                                        {fit.angle, fit.interval->first, fit.interval->second})
                       : FormatInfoText("Angle: %.2f°", {fit.angle});
    ApplyDecimalSeparator(text, decimalSeparator);
    return text;
}

FitLineResult FitLine() {
    Document& document = TheDocument();
    const std::vector<QPointF> points = SelectedReferencePoints(document.objects);
    FitLineResult result;
    if (points.size() < 2) {
        result.message = QString::fromUtf8(measure_text::FitLineNeedsTwoPoints);
        return result;
    }
    const auto [xMin, xMax] = std::minmax_element(
        points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    const auto [yMin, yMax] = std::minmax_element(
        points.begin(), points.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
    if (xMax->x() - xMin->x() == 0 && yMax->y() - yMin->y() == 0) {
        result.message = QString::fromUtf8(measure_text::FitLineNeedsDifferentPoints);
        return result;
    }
    const std::optional<LineFit> fit = FitLineThrough(points);
    if (!fit)
        return result;

    RecordUndo(UndoKind::ObjectsReplaced);
    MeasureObject line = CreateObject(2);
    line.toolType = tool::Length;
    line.label = QString::fromUtf8(measure_text::FittedLineLabel).left(LabelCapacity - 1);
    const auto [first, second] = FittedLineEnds(points, *fit, document.width, document.height);
    line.points = {first, second};
    line.infoBoxVisible = TheSettings().showInfoBoxAfterFinalizing;
    document.objects.push_front(std::move(line));
    MeasureObject& listed = document.objects.front();

    ComputeMeasures(listed);
    UpdateInfoAnchor(listed);
    // The angle text lasts until the line's next computation.
    listed.infoBoxText = FittedLineText(*fit, QChar(GetsDecimal()));
    document.modified = true;
    NotifyDocumentObservers(&DocumentObserver::objectRowChanged, listed);
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
    result.line = &listed;
    return result;
}
