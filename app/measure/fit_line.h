// Fit Line (command 1266): a straight line through the reference points of
// the selected objects, added as a new Length object whose info box shows
// the line's angle and a jackknife 95% confidence interval.
#pragma once

#include "model/measure_object.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

// The reference point of an object for Fit Line: a Middle's midpoint, a
// Perpendicular line's midpoint of its foot and free end, a Circle's center,
// a marker's position. Other types (and objects without those points) have
// none.
std::optional<QPointF> FitLineReferencePoint(const MeasureObject& object);

// The reference points of the selected objects, in list order.
std::vector<QPointF> SelectedReferencePoints(const ObjectList& objects);

// A major-axis (orthogonal) regression line.
struct LineFit {
    enum class Direction { Vertical, Horizontal, Sloped };
    Direction direction = Direction::Vertical;
    // Degrees from the image's vertical: 0 vertical, 90 or -90 horizontal; a
    // line that falls towards larger x on screen (pixel slope > 0) is
    // positive, one that rises is negative.
    double angle = 0;
    double slope = 0;     // Sloped: pixel y = slope x + intercept
    double intercept = 0; // Sloped
    double meanX = 0;
    double meanY = 0;
    // Jackknife 95% interval of the angle, lower bound first; three or more
    // points only.
    std::optional<std::pair<double, double>> interval;
};

// Fits the line through the points. Vertical when the x spread (sum of
// squared deviations) is below 1e-8, horizontal (angle 90) when the y spread
// is; when the covariance is exactly 0 the wider spread decides (vertical
// for equal spreads). Empty for fewer than two points.
std::optional<LineFit> FitLineThrough(std::span<const QPointF> points);

// The t quantile of a two-sided 95% interval (the 0.975 quantile of
// Student's t) for the given degrees of freedom (>= 1): 12.706 for 1,
// 2.228 for 10.
double TQuantile95(int degreesOfFreedom);

// The fitted line's two ends: inside the points' bounding box widened by a
// tenth of its width and height on each side and clamped to the image
// (imageWidth x imageHeight pixels), horizontal or vertical lines through the
// means, a sloped line cut where it leaves that box's y range.
std::pair<QPointF, QPointF> FittedLineEnds(std::span<const QPointF> points, const LineFit& fit,
                                           double imageWidth, double imageHeight);

// The info-box text of a fitted line: "Angle: %.2f°" and, with an interval,
// "\n95%CI: %.2f to %.2f", with the user's decimal separator.
QString FittedLineText(const LineFit& fit, QChar decimalSeparator);

struct FitLineResult {
    MeasureObject* line = nullptr; // the new object, at the head of the list
    QString message;               // why nothing happened, for a warning box
};

// The command: fits the selected objects' reference points, records an undo
// entry, adds the line labelled "Fitted line" at the head of the list and
// measures it. With fewer than two points, or only equal ones, nothing
// changes and the message says why.
FitLineResult FitLine();
