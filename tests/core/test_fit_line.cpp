// Fit Line: the major-axis fit, its jackknife interval, the t quantile, the
// line's ends and the command with its messages.
#include "measure/fit_line.h"
#include "measure_test_support.h"

#include <cmath>
#include <numbers>
#include <random>

using namespace measure_test;

namespace {

// The expected values are the two-sided 95 % Student t quantiles, rounded to three decimals in the
// table, hence the tolerance of 5e-4.
TEST(TQuantile95, KnownTableValues) {
    const struct {
        int degreesOfFreedom;
        double value;
    } table[] = {{1, 12.706}, {2, 4.303}, {5, 2.571}, {10, 2.228}, {30, 2.042}, {120, 1.980}};
    for (const auto& row : table)
        EXPECT_NEAR(TQuantile95(row.degreesOfFreedom), row.value, 5e-4) << row.degreesOfFreedom;
}

// The angle is in degrees from the image vertical, positive when x grows as y grows down the
// screen, as the cases show: (0,0) to (10,10) gives 45, and a horizontal line gives 90.
struct AngleCase {
    const char* name;
    std::vector<QPointF> points;
    double angle;
};

TEST(FitLineThrough, AnglesFromTheImageVertical) {
    // The steep case has dx/dy = tan(10°), so the expected angle is atan(dx/dy) = 10°.
    const AngleCase cases[] = {
        {"vertical", {{10, 0}, {10, 50}, {10, 20}}, 0},
        {"horizontal", {{0, 30}, {40, 30}, {90, 30}}, 90},
        {"falling to the right on screen (pixel slope 1)", {{0, 0}, {10, 10}, {30, 30}}, 45},
        {"rising to the right on screen (pixel slope -1)", {{0, 30}, {10, 20}, {30, 0}}, -45},
        {"steep, pixel slope 1 / tan(10 degrees)",
         {{0, 0},
          {std::tan(10 * std::numbers::pi / 180), 1},
          {10 * std::tan(10 * std::numbers::pi / 180), 10}},
         10},
        {"two points", {{0, 0}, {10, 10}}, 45},
    };
    for (const AngleCase& c : cases) {
        const auto fit = FitLineThrough(c.points);
        ASSERT_TRUE(fit) << c.name;
        EXPECT_NEAR(fit->angle, c.angle, 1e-9) << c.name;
        // An interval is expected exactly when there are three or more points; the two-point case
        // must return a fit without one.
        EXPECT_EQ(fit->interval.has_value(), c.points.size() > 2) << c.name;
        // Points exactly on a line: every jackknife refit agrees, no spread.
        if (fit->interval) {
            EXPECT_NEAR(fit->interval->first, c.angle, 1e-6) << c.name;
            EXPECT_NEAR(fit->interval->second, c.angle, 1e-6) << c.name;
        }
    }
    // A single point gives no fit at all, not even one without an interval.
    EXPECT_FALSE(FitLineThrough(std::vector<QPointF>{{1, 1}}));
}

// The orthogonal fit is the major axis of the points' scatter: rotating the
// points rotates the fitted direction with them, which an ordinary y-on-x
// regression would not do.
TEST(FitLineThrough, FollowsARotatedScatter) {
    std::mt19937 random(7);
    // The spread along x (sd 40) is much larger than across it (sd 3), so the unrotated scatter
    // lies close to horizontal.
    std::normal_distribution<double> along(0, 40), across(0, 3);
    std::vector<QPointF> base;
    for (int i = 0; i < 40; ++i)
        base.emplace_back(along(random), across(random));
    const auto reference = FitLineThrough(base); // nearly horizontal
    // The fit must be Sloped so that reference->slope is meaningful below.
    ASSERT_TRUE(reference && reference->direction == LineFit::Direction::Sloped);
    // baseSlope is the direction of the base scatter in radians; each rotated fit is compared
    // against it.
    const double baseSlope = std::atan(reference->slope);
    // At 110 and 160 degrees the rotated line tilts the other way, so std::atan folds its
    // direction back into (-pi/2, pi/2).
    for (double degrees : {20.0, 60.0, 110.0, 160.0}) {
        const double r = degrees * std::numbers::pi / 180;
        std::vector<QPointF> turned;
        for (const QPointF& p : base)
            turned.emplace_back(500 + p.x() * std::cos(r) - p.y() * std::sin(r),
                                400 + p.x() * std::sin(r) + p.y() * std::cos(r));
        const auto fit = FitLineThrough(turned);
        ASSERT_TRUE(fit && fit->direction == LineFit::Direction::Sloped);
        const double direction = std::atan(fit->slope);
        // Line directions are equal modulo pi, so the difference is reduced with remainder: at
        // 110° with baseSlope near 0, atan gives about -70°, and -70 - 110 = -180 reduces to 0.
        double difference = std::remainder(direction - baseSlope - r, std::numbers::pi);
        // The tolerance is tight because a rotation moves the scatter's major axis exactly with
        // it.
        EXPECT_NEAR(difference, 0, 1e-9) << degrees;
        ASSERT_TRUE(fit->interval);
        // With noise the jackknife interval has a width, and the fitted angle must lie strictly
        // inside it.
        EXPECT_LT(fit->interval->first, fit->angle);
        EXPECT_GT(fit->interval->second, fit->angle);
    }
}

TEST(FitLineThrough, IntervalWidensWithScatter) {
    std::mt19937 random(8);
    std::normal_distribution<double> noise(0, 1);
    // Starting at 0 also requires the first, narrowest interval to have a positive width.
    double previousWidth = 0;
    for (double scatter : {0.5, 2.0, 8.0}) {
        std::vector<QPointF> points;
        // The points form a near-vertical column at x = 100 with x jittered by the scatter; one
        // generator serves all three passes, so the noise draws differ between them.
        for (int i = 0; i < 10; ++i)
            points.emplace_back(100 + scatter * noise(random), 20.0 * i);
        const auto fit = FitLineThrough(points);
        ASSERT_TRUE(fit && fit->interval);
        const double width = fit->interval->second - fit->interval->first;
        EXPECT_GT(width, previousWidth) << scatter;
        previousWidth = width;
    }
}

// The ends may reach past the points' bounding box (x 100 to 400, y 100 to 250) by 30 in x and 15
// in y, a tenth of the extents 300 and 150.
TEST(FittedLineEnds, StayInTheWidenedBoxAndOnTheLine) {
    const std::vector<QPointF> points = {{100, 100}, {200, 150}, {300, 210}, {400, 250}};
    const auto fit = FitLineThrough(points);
    ASSERT_TRUE(fit && fit->direction == LineFit::Direction::Sloped);
    const auto [first, second] = FittedLineEnds(points, *fit, 1000, 1000);
    for (const QPointF& end : {first, second}) {
        EXPECT_NEAR(end.y(), fit->slope * end.x() + fit->intercept, 1e-9);
        EXPECT_GE(end.x(), 100 - 30 - 1e-9);
        EXPECT_LE(end.x(), 400 + 30 + 1e-9);
        EXPECT_GE(end.y(), 100 - 15 - 1e-9);
        EXPECT_LE(end.y(), 250 + 15 + 1e-9);
    }
    // The ends come back ordered left to right.
    EXPECT_LT(first.x(), second.x());

    // Clamped to the image: a box reaching past the right edge stops there.
    const auto [left, right] = FittedLineEnds(points, *fit, 410, 1000);
    EXPECT_LE(right.x(), 410 + 1e-9);
    EXPECT_NEAR(left.x(), 70, 1e-9);
}

TEST(FittedLineEnds, HorizontalAndVerticalLinesThroughTheMeans) {
    const std::vector<QPointF> level = {{10, 40}, {50, 40}, {110, 40}};
    // The points span x 10 to 110, a tenth of that extent is 10, so the ends are at 0 and 120 on y
    // = 40.
    const auto horizontal = FittedLineEnds(level, *FitLineThrough(level), 500, 500);
    EXPECT_EQ(horizontal.first, QPointF(0, 40)); // 10 - 10 is the left limit
    EXPECT_EQ(horizontal.second, QPointF(120, 40));
    const std::vector<QPointF> upright = {{30, 100}, {30, 200}};
    // The points span y 100 to 200, so the margin of 10 gives 90 and 210; the image height 205
    // clamps the lower end.
    const auto vertical = FittedLineEnds(upright, *FitLineThrough(upright), 500, 205);
    EXPECT_EQ(vertical.first, QPointF(30, 90));
    EXPECT_EQ(vertical.second, QPointF(30, 205));
}

class FitLineCommand : public MeasureFixture {
protected:
    void SetUp() override {
        MeasureFixture::SetUp();
        // Every command test runs on a 400 by 300 black image.
        UseUniformImage(400, 300, QColor(0, 0, 0));
    }
    // Gives each object a fresh guid, marks it selected and appends it to the document; the
    // returned reference lets a test change the object afterwards, as the messages test does to
    // unselect one.
    static MeasureObject& AddSelected(ToolType type, std::vector<QPointF> points) {
        MeasureObject object = MakeObject(type, std::move(points));
        object.guid = QUuid::createUuid();
        object.selected = true;
        TheDocument().objects.push_back(std::move(object));
        return TheDocument().objects.back();
    }
};

TEST_F(FitLineCommand, ThreeMarkersOnAVerticalLine) {
    AddSelected(tool::Marker1, {{100, 50}});
    AddSelected(tool::Marker2, {{100, 150}});
    // A circle's reference point is its second point (see FitLineReferencePoint below), here (100,
    // 250), so all three points lie on x = 100.
    AddSelected(tool::Circle, {{130, 250}, {100, 250}}); // its center counts
    AddSelected(tool::Length, {{0, 0}, {300, 10}});      // ignored
    const FitLineResult result = FitLine();
    ASSERT_NE(result.line, nullptr);
    EXPECT_TRUE(result.message.isEmpty());
    // The new line goes to the front of the object list.
    const MeasureObject& line = TheDocument().objects.front();
    EXPECT_EQ(&line, result.line);
    EXPECT_EQ(line.toolType, tool::Length);
    EXPECT_EQ(line.pointsToFinish, 2);
    EXPECT_EQ(line.label, QStringLiteral("Fitted line"));
    ASSERT_EQ(line.points.size(), 2u);
    // The points span y 50 to 250, so the ends are 20 beyond them, at 30 and 270, and the length
    // is 240.
    EXPECT_EQ(line.points[0], QPointF(100, 30));
    EXPECT_EQ(line.points[1], QPointF(100, 270));
    EXPECT_EQ(line.measure(column::Length), 240);
    EXPECT_EQ(line.infoBoxText, QString::fromUtf8("Angle: 0.00°\n95%CI: 0.00 to 0.00"));
    EXPECT_EQ(UndoDepth(), 1);
    // The whole object list is saved in a single undo entry, so undoing removes the line in one
    // step.
    EXPECT_EQ(UndoEntries().front().kind, UndoKind::ObjectsReplaced);
    EXPECT_EQ(UndoEntries().front().objects.size(), 4u); // the list before the line
    EXPECT_TRUE(TheDocument().modified);
}

TEST_F(FitLineCommand, TwoPointsHaveNoInterval) {
    // A Middle object contributes the midpoint of its two points, so the fit runs through (10,10)
    // and (110,110) at 45 degrees.
    AddSelected(tool::Middle, {{0, 0}, {20, 20}}); // midpoint (10, 10)
    AddSelected(tool::Marker1, {{110, 110}});
    // With this setting the finished line's info box is made visible.
    TheSettings().showInfoBoxAfterFinalizing = true;
    const FitLineResult result = FitLine();
    ASSERT_NE(result.line, nullptr);
    EXPECT_EQ(result.line->infoBoxText, QString::fromUtf8("Angle: 45.00°"));
    EXPECT_TRUE(result.line->infoBoxVisible);
}

TEST_F(FitLineCommand, CommaSeparatorInTheAngleText) {
    // Under this locale the decimal separator is a comma, so no '.' may appear anywhere in the
    // info text.
    EnvironmentLocale comma("de_DE.UTF-8");
    AddSelected(tool::Marker1, {{0, 0}});
    AddSelected(tool::Marker1, {{10, 10}});
    // The three points lie close to a 45-degree line, so the angle text starts with a 4.
    AddSelected(tool::Marker1, {{20, 19}});
    const FitLineResult result = FitLine();
    ASSERT_NE(result.line, nullptr);
    EXPECT_FALSE(result.line->infoBoxText.contains(QLatin1Char('.')));
    EXPECT_TRUE(result.line->infoBoxText.startsWith(QString::fromUtf8("Angle: 4")));
    EXPECT_TRUE(result.line->infoBoxText.contains(QStringLiteral("95%CI: ")));
}

TEST_F(FitLineCommand, MessagesWhenNothingCanBeFitted) {
    const QString tooFew = QStringLiteral("Cannot fit line (at least 2 points are required).");
    const QString allEqual =
        QStringLiteral("Cannot fit line\n(at least 2 different points are required).");
    // With no objects at all the "too few" message is given.
    EXPECT_EQ(FitLine().message, tooFew);

    AddSelected(tool::Marker1, {{5, 5}});
    MeasureObject& unselected = AddSelected(tool::Marker1, {{50, 50}});
    unselected.selected = false;
    // An unselected object is not counted, so one selected marker is still too few.
    EXPECT_EQ(FitLine().message, tooFew);

    // Two points that coincide give the second message, and the document is left unchanged, with
    // no undo entry.
    AddSelected(tool::Circle, {{9, 5}, {5, 5}}); // center equals the first marker
    const FitLineResult result = FitLine();
    EXPECT_EQ(result.message, allEqual);
    EXPECT_EQ(result.line, nullptr);
    EXPECT_EQ(TheDocument().objects.size(), 3u);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST(FitLineReferencePoint, PerType) {
    // The foot (4, 0) is set as the auxiliary point; the reference point is halfway between the
    // third point (4, 8) and that foot, (4, 4).
    MeasureObject perpendicular = MakeObject(tool::Perpendicular, {{0, 0}, {10, 0}, {4, 8}});
    perpendicular.auxX = 4;
    perpendicular.auxY = 0;
    EXPECT_EQ(FitLineReferencePoint(perpendicular), QPointF(4, 4));
    EXPECT_EQ(FitLineReferencePoint(MakeObject(tool::Middle, {{0, 0}, {6, 2}})), QPointF(3, 1));
    EXPECT_EQ(FitLineReferencePoint(MakeObject(tool::Circle, {{9, 9}, {1, 2}})), QPointF(1, 2));
    // An Area object has no reference point, nor does a marker without points.
    EXPECT_FALSE(FitLineReferencePoint(MakeObject(tool::Area, {{0, 0}, {6, 2}, {3, 3}})));
    EXPECT_FALSE(FitLineReferencePoint(MakeObject(tool::Marker1, {})));
    // A perpendicular without an auxiliary point has no foot and therefore no reference point.
    EXPECT_FALSE(FitLineReferencePoint(MakeObject(tool::Perpendicular, {{0, 0}, {1, 0}, {0, 1}})));
}

} // namespace
