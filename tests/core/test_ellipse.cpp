// The three-point ellipse: semi-axes recovered from constructed ellipses, the
// perimeter series against numerical integration, and the outline polygon.
#include "measure/ellipse_geometry.h"
#include "measure/geometry.h"
#include "measure_test_support.h"

#include <cmath>
#include <numbers>
#include <random>

using namespace measure_test;

namespace {

constexpr double pi = std::numbers::pi;

// Arc length of the ellipse (a cos t, b sin t) by the midpoint rule; the
// integrand is smooth and periodic, so the rule converges very fast.
double IntegratedPerimeter(double a, double b) {
    constexpr int steps = 200000;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        const double t = (i + 0.5) * 2 * pi / steps;
        sum += std::sqrt(a * a * std::sin(t) * std::sin(t) + b * b * std::cos(t) * std::cos(t));
    }
    return sum * 2 * pi / steps;
}

TEST(EllipsePerimeter, GaussKummerSeriesAgainstIntegration) {
    // The series is cut after h^8, so its error grows as the ellipse flattens.
    const struct {
        double b;
        double tolerance; // relative
    } cases[] = {{1.0, 1e-12}, {0.8, 1e-12}, {0.5, 1e-11}, {0.25, 1e-7}, {0.1, 1e-5}, {0.0, 5e-4}};
    for (const auto& c : cases) {
        const double expected = IntegratedPerimeter(1.0, c.b);
        EXPECT_NEAR(EllipsePerimeter(1.0, c.b), expected, c.tolerance * expected) << "b = " << c.b;
        // Symmetric in a and b, and proportional to the size.
        EXPECT_NEAR(EllipsePerimeter(c.b, 1.0), EllipsePerimeter(1.0, c.b), 1e-12);
        EXPECT_NEAR(EllipsePerimeter(7.0, 7.0 * c.b), 7.0 * EllipsePerimeter(1.0, c.b), 1e-10);
    }
    EXPECT_DOUBLE_EQ(EllipsePerimeter(3, 3), 6 * pi);
}

// An ellipse with semi-axes a (along the drawn axis) and b, centre c and
// rotation theta; the user's third point at parameter t, its foot on the axis.
MeasureObject DrawnEllipse(QPointF c, double a, double b, double theta, double t) {
    const QPointF u(std::cos(theta), std::sin(theta));
    const QPointF v(-std::sin(theta), std::cos(theta));
    MeasureObject ellipse = MakeObject(
        tool::Ellipse, {c - a * u, c + a * u, c + a * std::cos(t) * u + b * std::sin(t) * v});
    const QPointF foot = c + a * std::cos(t) * u;
    ellipse.auxX = foot.x();
    ellipse.auxY = foot.y();
    return ellipse;
}

TEST(EllipseAxes, RecoversConstructedEllipses) {
    std::mt19937 random(6);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 500; ++i) {
        const double a = 5 + 200 * unit(random);
        const double b = a * (0.05 + 0.95 * unit(random)); // the drawn axis is the major one
        // Keep the point away from the axis ends, where the foot meets P0 or P1.
        const double t = 0.1 + (pi - 0.2) * unit(random);
        const MeasureObject ellipse =
            DrawnEllipse({300 * unit(random), 300 * unit(random)}, a, b, 2 * pi * unit(random), t);
        const auto axes = EllipseAxes(ellipse);
        ASSERT_TRUE(axes) << i;
        EXPECT_NEAR(axes->a, a, 1e-9 * a) << i;
        EXPECT_NEAR(axes->b, b, 1e-6 * a) << i;
    }
}

TEST(EllipseAxes, UndefinedCases) {
    struct UndefinedCase {
        const char* name;
        MeasureObject ellipse;
    };
    MeasureObject noAux = MakeObject(tool::Ellipse, {{0, 0}, {100, 0}, {50, 20}});
    MeasureObject pointTooFar = DrawnEllipse({50, 50}, 40, 20, 0, pi / 2);
    pointTooFar.points[2] = QPointF(50, 10); // as far from the centre as a: v = 0
    MeasureObject fartherStill = pointTooFar;
    fartherStill.points[2] = QPointF(50, 0);
    MeasureObject zeroAxis = DrawnEllipse({50, 50}, 40, 20, 0, pi / 2);
    zeroAxis.points[1] = zeroAxis.points[0];
    MeasureObject footOnFirstEnd = DrawnEllipse({50, 50}, 40, 20, 0, pi / 2);
    footOnFirstEnd.auxX = footOnFirstEnd.points[0].x();
    footOnFirstEnd.auxY = footOnFirstEnd.points[0].y();
    MeasureObject footOnSecondEnd = footOnFirstEnd;
    footOnSecondEnd.auxX = footOnSecondEnd.points[1].x();
    footOnSecondEnd.auxY = footOnSecondEnd.points[1].y();
    MeasureObject twoPoints = MakeObject(tool::Ellipse, {{0, 0}, {100, 0}});
    twoPoints.auxX = 50;
    twoPoints.auxY = 0;
    const UndefinedCase cases[] = {
        {"no auxiliary point", noAux},
        {"third point half the axis above the centre", pointTooFar},
        {"third point farther than that", fartherStill},
        {"zero-length axis", zeroAxis},
        {"foot on the first axis end", footOnFirstEnd},
        {"foot on the second axis end", footOnSecondEnd},
        {"only two points", twoPoints},
    };
    for (const UndefinedCase& c : cases)
        EXPECT_FALSE(EllipseAxes(c.ellipse)) << c.name;
}

TEST(EllipseOutline, ClosedSymmetricAndOnTheEllipse) {
    struct OutlineCase {
        QPoint e0, e1;
        double b;
    };
    const OutlineCase cases[] = {
        {{10, 50}, {110, 50}, 20},  // horizontal, drawn left to right
        {{110, 50}, {10, 50}, 20},  // right to left
        {{40, 10}, {40, 90}, 15},   // vertical
        {{10, 90}, {90, 10}, 30},   // 45 degrees
        {{13, 27}, {141, 88}, 7.5}, // arbitrary
    };
    for (const OutlineCase& c : cases) {
        const double a = Distance(QPointF(c.e0), QPointF(c.e1)) / 2;
        const std::vector<QPoint> outline = EllipseOutline(c.e0, c.e1, a, c.b);
        SCOPED_TRACE(testing::Message()
                     << c.e0.x() << "," << c.e0.y() << " " << c.e1.x() << "," << c.e1.y());
        ASSERT_GE(outline.size(), 4u);
        EXPECT_EQ(outline.front(), outline.back());
        // It starts at the axis end lower on screen (the first when level).
        EXPECT_EQ(outline.front(), c.e1.y() > c.e0.y() ? c.e1 : c.e0);
        // Every point lies within a pixel and a half of the true ellipse:
        // its normalised radius is 1 up to the truncation.
        const QPointF centre = (QPointF(c.e0) + QPointF(c.e1)) / 2;
        const QPointF u = (QPointF(c.e1) - QPointF(c.e0)) / (2 * a);
        for (const QPoint& p : outline) {
            const QPointF d = QPointF(p) - centre;
            const double along = d.x() * u.x() + d.y() * u.y();
            const double across = -d.x() * u.y() + d.y() * u.x();
            const double radius =
                std::sqrt(along * along / (a * a) + across * across / (c.b * c.b));
            EXPECT_NEAR(radius, 1.0, 2.0 / c.b) << p.x() << "," << p.y();
        }
        // The shoelace area is pi a b up to a band of a pixel and a half
        // along the perimeter.
        double twiceArea = 0;
        for (size_t i = 0; i + 1 < outline.size(); ++i)
            twiceArea += double(outline[i].x()) * outline[i + 1].y() -
                         double(outline[i + 1].x()) * outline[i].y();
        EXPECT_NEAR(std::abs(twiceArea) / 2, pi * a * c.b, 1.5 * EllipsePerimeter(a, c.b));
    }
}

TEST(EllipseOutline, HugeAxesHaveNoOutline) {
    EXPECT_TRUE(EllipseOutline({0, 0}, {2100000000, 0}, 1.05e9, 10).empty());
}

} // namespace
