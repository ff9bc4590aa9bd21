// The unit, the unit line and its dialog, the reset, the origin and the
// conversions.
#include "measure/calibration_operations.h"
#include "measure/object_operations.h"
#include "measure_test_support.h"

#include <cmath>
#include <limits>

using namespace measure_test;

namespace {

// The cases show the rule: the text of the first parenthesised group, cut to five characters and
// led by a space; an unclosed group runs to the end of the name, an empty group gives a lone
// space, and a name with no parenthesis gives nothing.
TEST(AbbreviationFromUnitName, Table) {
    const struct {
        const char* name;
        const char* abbreviation;
    } cases[] = {
        {"millimeter (mm)", " mm"},
        {"micrometer (µm)", " µm"},
        {"degrees (°)", " °"},
        {"decameter (dam)", " dam"},
        {"pixels", ""},
        {"", ""},
        {"long (abcdefgh)", " abcde"},
        {"open (ended", " ended"},
        {"a (b) (c)", " b"},
        {"empty ()", " "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbbreviationFromUnitName(QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.abbreviation))
            << c.name;
}

// Seventeen entries with ids counting up from 5009 in list order. UnitListIndex matches the start
// of a name without regard to case and returns the first match, so "m" finds meter at 4 before
// micrometer at 7 and mile at 15; no match and an empty query both give -1.
TEST(UnitList, IdsAndNames) {
    const char* names[] = {"units (u)",       "kilometer (km)",  "hectometer (hm)",
                           "decameter (dam)", "meter (m)",       "centimeter (cm)",
                           "millimeter (mm)", "micrometer (µm)", "nanometer (nm)",
                           "picometer (pm)",  "femtometer (fm)", "attometer (am)",
                           "inch (in)",       "foot (ft)",       "yard (yd)",
                           "mile (mi)",       "degrees (°)"};
    const std::span<const UnitListEntry> units = UnitList();
    ASSERT_EQ(units.size(), std::size(names));
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].id, 5009 + static_cast<int>(i));
        EXPECT_EQ(units[i].name, QString::fromUtf8(names[i]));
    }
    EXPECT_EQ(UnitListIndex(QStringLiteral("MILLI")), 6);
    EXPECT_EQ(UnitListIndex(QStringLiteral("m")), 4); // "meter" before "micrometer", "mile"
    EXPECT_EQ(UnitListIndex(QStringLiteral("pixels")), -1);
    EXPECT_EQ(UnitListIndex(QString()), -1);
}

// Pixels per unit = pixel length / value must come out a positive finite
// number; a value refused here never reaches the calibration.
TEST(CheckUnitValue, PixelsPerUnitMustStayPositiveAndFinite) {
    const double max = std::numeric_limits<double>::max();
    const double infinity = std::numeric_limits<double>::infinity();
    // The smallest value a 250-pixel line takes: 250 / value is the largest
    // double or below, one step smaller overflows.
    double smallest = 250 / max;
    // The quotient of 250 / max rounds to max or overflows; the loop climbs one representable
    // value at a time until it is finite, and the assertion after it proves the next value down
    // still overflows, so the table straddles the exact boundary.
    while (std::isinf(250 / smallest))
        smallest = std::nextafter(smallest, infinity);
    ASSERT_TRUE(std::isinf(250 / std::nextafter(smallest, 0.0)));
    // The verdicts follow the quotient: an overflow is TooSmall (1e-307 gives 2.5e309), an
    // infinite value or one whose quotient underflows to zero is TooLarge (1e-20 / 1e305 is below
    // the smallest subnormal), and zero, negative zero, negatives and NaN are NotPositive.
    const struct {
        const char* name;
        double pixelLength;
        double value;
        UnitValueCheck expected;
    } cases[] = {
        {"ten", 250, 10, UnitValueCheck::Usable},
        {"1e-300: 2.5e302 pixels per unit", 250, 1e-300, UnitValueCheck::Usable},
        {"1e300: 2.5e-298 pixels per unit", 250, 1e300, UnitValueCheck::Usable},
        {"the smallest accepted value", 250, smallest, UnitValueCheck::Usable},
        {"one step below it", 250, std::nextafter(smallest, 0.0), UnitValueCheck::TooSmall},
        {"1e-320, a subnormal number", 250, 1e-320, UnitValueCheck::TooSmall},
        {"1e-307", 250, 1e-307, UnitValueCheck::TooSmall},
        {"the largest double: a subnormal pixels per unit", 250, max, UnitValueCheck::Usable},
        {"infinity", 250, infinity, UnitValueCheck::TooLarge},
        {"a sub-pixel line as 1e300 units", 1e-20, 1e300, UnitValueCheck::Usable},
        {"a sub-pixel line as 1e305 units: 0 pixels per unit", 1e-20, 1e305,
         UnitValueCheck::TooLarge},
        {"zero", 250, 0, UnitValueCheck::NotPositive},
        {"negative zero", 250, -0.0, UnitValueCheck::NotPositive},
        {"negative", 250, -1e-300, UnitValueCheck::NotPositive},
        {"not a number", 250, std::numeric_limits<double>::quiet_NaN(),
         UnitValueCheck::NotPositive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckUnitValue(c.pixelLength, c.value), c.expected);
        if (c.expected == UnitValueCheck::Usable) {
            // Each Usable case is checked against the division itself, so the verdict cannot pass
            // a quotient the calibration could not hold.
            const double pixelsPerUnit = c.pixelLength / c.value;
            EXPECT_TRUE(std::isfinite(pixelsPerUnit) && pixelsPerUnit > 0);
        }
    }
}

// Origin x = x - pixelsPerUnit X and origin y = y + pixelsPerUnit Y, refused
// when they would overflow.
TEST(OriginPuttingPointAt, RefusesCoordinatesWhoseOriginOverflows) {
    const double max = std::numeric_limits<double>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With pixelsPerUnit 4 and coordinate 5, 120 - 20 gives 100 and 80 + 20 gives 100; 4 × 1e308
    // overflows and is refused, while 1 × max leaves 120 - max, which rounds to -max, so only the
    // product's overflow is refused, not a sum in which the point's own coordinate is lost.
    const struct {
        const char* name;
        double pixelsPerUnit;
        double coordinate;
        std::optional<double> originX; // for x = 120
        std::optional<double> originY; // for y = 80
    } cases[] = {
        {"five units", 4, 5, 100, 100},
        {"zero", 4, 0, 120, 80},
        {"1e-320 vanishes beside the point", 4, 1e-320, 120, 80},
        {"1e308 at 4 pixels per unit", 4, 1e308, std::nullopt, std::nullopt},
        {"-1e308 at 4 pixels per unit", 4, -1e308, std::nullopt, std::nullopt},
        {"1e308 at 1 pixel per unit", 1, 1e308, 120 - 1e308, 80 + 1e308},
        {"the largest double at 1 pixel per unit", 1, max, -max, max},
        {"the largest double at 2 pixels per unit", 2, max, std::nullopt, std::nullopt},
        {"1e308 at 1e-10 pixels per unit", 1e-10, 1e308, 120 - 1e-10 * 1e308, 80 + 1e-10 * 1e308},
        {"not a number", 1, nan, std::nullopt, std::nullopt},
        {"infinity", 1e-10, std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OriginXPuttingPointAt(120, c.pixelsPerUnit, c.coordinate), c.originX);
        EXPECT_EQ(OriginYPuttingPointAt(80, c.pixelsPerUnit, c.coordinate), c.originY);
    }
}

class CalibrationTest : public MeasureFixture {
protected:
    // Every request the unit dialog would get is recorded and answered with the test's current
    // answer; a 400 x 300 black image gives the objects an image to measure against.
    void SetUp() override {
        MeasureFixture::SetUp();
        UseUniformImage(400, 300, QColor(0, 0, 0));
        SetUnitDialogHook([this](const UnitDialogRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    void TearDown() override {
        // Both dialog hooks are cleared before the shared reset so no test's lambda, which
        // captures this fixture, outlives it.
        SetUnitDialogHook(nullptr);
        SetPointCoordinatesDialogHook(nullptr);
        MeasureFixture::TearDown();
    }

    static MeasureObject& AddObject(ToolType type, std::vector<QPointF> points, const char* label) {
        // The object is placed at the front of the list and measured with the calibration current
        // at that moment, so its info box already shows the unit in force, for example 4.000 mm
        // for 100 pixels at 25 pixels per mm.
        MeasureObject object = MakeObject(type, std::move(points));
        object.guid = QUuid::createUuid();
        object.label = QString::fromUtf8(label);
        TheDocument().objects.push_front(std::move(object));
        ComputeMeasures(TheDocument().objects.front());
        return TheDocument().objects.front();
    }

    // Returned for every request; an empty value stands for the user pressing Cancel.
    std::optional<UnitDialogChoice> answer;
    // Each request the hook received, in order, so a test can check the values a dialog would have
    // started from.
    std::vector<UnitDialogRequest> requests;
};

// A unit line of 250 pixels declared as 10 mm: 25 pixels per mm.
TEST_F(CalibrationTest, UnitLineOf250PixelsAs10Millimeters) {
    // From (0, 0) to (60, 80) is 100 pixels, which at 25 pixels per mm must read 4 mm once the
    // unit line is set.
    MeasureObject& length = AddObject(tool::Length, {{0, 0}, {60, 80}}, "Length");
    MeasureObject line = MakeObject(tool::Unit, {{50, 100}, {300, 100}});
    line.guid = QUuid::createUuid();
    answer = UnitDialogChoice{10, QStringLiteral("millimeter (mm)"), false};
    // Created just before the call so it counts only the notifications SetUnitFromLine sends.
    MeasureEvents events;
    ASSERT_TRUE(SetUnitFromLine(line, false));

    const Calibration& calibration = TheDocument().calibration;
    EXPECT_EQ(calibration.pixelsPerUnit, 25);
    EXPECT_EQ(calibration.unitValue, 10);
    EXPECT_EQ(calibration.unitName, QStringLiteral("millimeter (mm)"));
    EXPECT_EQ(calibration.unitAbbreviation, QStringLiteral(" mm"));
    EXPECT_EQ(length.measure(column::Length), 4);
    EXPECT_EQ(length.infoBoxText, QStringLiteral("Length: 4.000 mm"));
    EXPECT_TRUE(events.statisticsRefreshed);

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].pixelLength, 250);
    EXPECT_EQ(requests[0].startValue, 1.0); // the dialog's values at program start
    EXPECT_EQ(requests[0].startUnitName, QStringLiteral("units (u)"));

    // Measured after the calibration, the unit line itself still reports its length in pixels and
    // shows the declared 10 mm as a second line of its info box.
    ComputeMeasures(line);
    EXPECT_EQ(line.measure(column::Length), 250);
    EXPECT_EQ(line.unit, QStringLiteral("pixels"));
    EXPECT_EQ(line.infoBoxText, QStringLiteral("Unit: 250.0 px\n10 mm"));
}

TEST_F(CalibrationTest, SecondUnitLineTurnsTheFirstIntoALength) {
    answer = UnitDialogChoice{5, QStringLiteral("centimeter (cm)"), false};
    MeasureObject& first = AddObject(tool::Unit, {{0, 0}, {100, 0}}, "Unit");
    MeasureObject& renamed = AddObject(tool::Unit, {{0, 10}, {100, 10}}, "my scale");
    // The other listed unit line is turned into a length but keeps its own label; only a default
    // label is replaced, as the next step shows.
    ASSERT_TRUE(SetUnitFromLine(first, true)); // editing the first keeps it a unit line
    EXPECT_EQ(first.toolType, tool::Unit);
    EXPECT_EQ(renamed.toolType, tool::Length);
    EXPECT_EQ(renamed.label, QStringLiteral("my scale"));

    // 40 pixels declared as 5 cm gives 8 pixels per cm, so the first line of 100 pixels, now a
    // length with the default label, measures 12.5 cm.
    MeasureObject second = MakeObject(tool::Unit, {{0, 50}, {40, 50}});
    ASSERT_TRUE(SetUnitFromLine(second, false)); // a new line is not listed yet
    EXPECT_EQ(first.toolType, tool::Length);
    EXPECT_EQ(first.label, QStringLiteral("Length"));
    EXPECT_EQ(TheDocument().calibration.pixelsPerUnit, 8);
    EXPECT_EQ(first.measure(column::Length), 12.5);
}

TEST_F(CalibrationTest, DialogStartsFromTheLastChoiceOrWhenEditingFromTheCalibration) {
    MeasureObject line = MakeObject(tool::Unit, {{0, 0}, {30, 40}});
    answer = UnitDialogChoice{2, QStringLiteral("inch (in)"), false};
    ASSERT_TRUE(SetUnitFromLine(line, false));
    answer = std::nullopt; // Cancel: nothing remembered
    EXPECT_FALSE(SetUnitFromLine(line, false));
    answer = UnitDialogChoice{3, QStringLiteral("foot (ft)"), false};
    ASSERT_TRUE(SetUnitFromLine(line, false));
    TheDocument().calibration.unitValue = 7; // as if loaded from a file
    TheDocument().calibration.unitName = QStringLiteral("yard (yd)");
    // Requests 1 and 2 both start from 2 inches: the cancelled call between them stored nothing.
    // Editing an existing line starts from the document's calibration, 7 yards, rather than the
    // last choice of 3 feet.
    ASSERT_TRUE(SetUnitFromLine(line, true));
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].startValue, 2);
    EXPECT_EQ(requests[1].startUnitName, QStringLiteral("inch (in)"));
    EXPECT_EQ(requests[2].startValue, 2);
    EXPECT_EQ(requests[3].startValue, 7);
    EXPECT_EQ(requests[3].startUnitName, QStringLiteral("yard (yd)"));
}

TEST_F(CalibrationTest, CancelAndMissingDialogLeaveTheCalibrationUnchanged) {
    Calibration& calibration = TheDocument().calibration;
    calibration = Calibration{2.0, 4.0, QStringLiteral("meter (m)"), QStringLiteral(" m")};
    MeasureObject line = MakeObject(tool::Unit, {{0, 0}, {100, 0}});
    answer = std::nullopt;
    EXPECT_FALSE(SetUnitFromLine(line, false));
    SetUnitDialogHook(nullptr);
    EXPECT_FALSE(SetUnitFromLine(line, false));
    SetUnitDialogHook([](const UnitDialogRequest&) {
        return std::optional<UnitDialogChoice>(
            UnitDialogChoice{0, QStringLiteral("meter (m)"), false});
    });
    EXPECT_FALSE(SetUnitFromLine(line, false)); // a value of 0 is refused
    SetUnitDialogHook([](const UnitDialogRequest&) {
        return std::optional<UnitDialogChoice>(
            UnitDialogChoice{1e-320, QStringLiteral("meter (m)"), true});
    });
    EXPECT_FALSE(SetUnitFromLine(line, false)); // infinite pixels per unit
    // None of the four refusals touched anything: even the last, which asked to be used as the
    // default, leaves the default off, the calibration keeps 4 pixels per unit, and the remembered
    // last value stays at its start of 1.
    EXPECT_FALSE(TheSettings().defaultCalibrationOn);
    EXPECT_EQ(calibration.pixelsPerUnit, 4.0);
    EXPECT_EQ(calibration.unitValue, 2.0);
    EXPECT_EQ(calibration.unitAbbreviation, QStringLiteral(" m"));
    EXPECT_EQ(TheSettings().lastUnitValue, 1.0);
}

TEST_F(CalibrationTest, DegenerateUnitLineNeverShowsTheDialog) {
    MeasureObject dot = MakeObject(tool::Unit, {{5, 5}, {5, 5}});
    MeasureObject lonely = MakeObject(tool::Unit, {{5, 5}});
    answer = UnitDialogChoice{1, QStringLiteral("meter (m)"), false};
    // A line whose ends coincide, or that has a single point, has no length to divide, so it is
    // refused before the dialog is asked and the calibration keeps its reset value of 1 pixel per
    // unit.
    EXPECT_FALSE(SetUnitFromLine(dot, false));
    EXPECT_FALSE(SetUnitFromLine(lonely, false));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(TheDocument().calibration.pixelsPerUnit, 1.0);
}

TEST_F(CalibrationTest, PixelsPerUnitIsOneWhileTheDialogIsOpen) {
    TheDocument().calibration.pixelsPerUnit = 3;
    double seen = 0;
    // The hook reads the calibration while the dialog would be open; it must see 1, and after the
    // cancel the earlier 3 must be back.
    SetUnitDialogHook([&seen](const UnitDialogRequest&) {
        seen = TheDocument().calibration.pixelsPerUnit;
        return std::optional<UnitDialogChoice>();
    });
    MeasureObject line = MakeObject(tool::Unit, {{0, 0}, {10, 0}});
    EXPECT_FALSE(SetUnitFromLine(line, false));
    EXPECT_EQ(seen, 1.0);
    EXPECT_EQ(TheDocument().calibration.pixelsPerUnit, 3.0);
}

TEST_F(CalibrationTest, UseAsDefaultSwitchesTheDefaultCalibrationOn) {
    MeasureObject line = MakeObject(tool::Unit, {{0, 0}, {90, 0}});
    // 90 pixels declared as 3 µm gives 30 pixels per µm, which use-as-default copies into the
    // settings together with the unit's name and abbreviation.
    answer = UnitDialogChoice{3, QStringLiteral("micrometer (µm)"), true};
    ASSERT_TRUE(SetUnitFromLine(line, false));
    const Settings& settings = TheSettings();
    EXPECT_TRUE(settings.defaultCalibrationOn);
    EXPECT_EQ(settings.defaultPixelsPerUnit, 30);
    EXPECT_EQ(settings.defaultUnitName, QString::fromUtf8("micrometer (µm)"));
    EXPECT_EQ(settings.defaultUnitAbbreviation, QString::fromUtf8(" µm"));

    // A reset now applies that default: both numbers take its pixels per unit.
    TheDocument().calibration = Calibration{};
    ResetCalibration();
    const Calibration& calibration = TheDocument().calibration;
    EXPECT_EQ(calibration.pixelsPerUnit, 30);
    EXPECT_EQ(calibration.unitValue, 30);
    EXPECT_EQ(calibration.unitAbbreviation, QString::fromUtf8(" µm"));
}

TEST_F(CalibrationTest, ResetWithADefaultThatIsNotSetFallsBackToPixels) {
    Settings& settings = TheSettings();
    settings.defaultCalibrationOn = true;
    // The default is switched on but holds -1 pixels per unit, so a reset ignores it and falls
    // back to pixels at 1 pixel per unit.
    settings.defaultPixelsPerUnit = -1;
    settings.defaultUnitName = QStringLiteral("meter (m)");
    TheDocument().calibration =
        Calibration{2, 3, QStringLiteral("meter (m)"), QStringLiteral(" m")};
    ResetCalibration();
    const Calibration& calibration = TheDocument().calibration;
    EXPECT_EQ(calibration.pixelsPerUnit, 1.0);
    EXPECT_EQ(calibration.unitName, QStringLiteral("pixels"));
}

TEST_F(CalibrationTest, ResetCommandTurnsUnitLinesIntoLengthsInPixels) {
    // Calibration takes the unit value first and pixels per unit second, as the cancel test's
    // checks show: 10 mm at 25 pixels per mm, so the 100-pixel length reads 4.000 mm until the
    // reset returns it to pixels.
    TheDocument().calibration =
        Calibration{10, 25, QStringLiteral("millimeter (mm)"), QStringLiteral(" mm")};
    const QPointF savedOrigin = TheDocument().origin;
    MeasureObject& unit = AddObject(tool::Unit, {{0, 0}, {250, 0}}, "Unit");
    MeasureObject& length = AddObject(tool::Length, {{0, 0}, {100, 0}}, "Length");
    EXPECT_EQ(length.infoBoxText, QStringLiteral("Length: 4.000 mm"));
    ResetCalibrationCommand();
    EXPECT_EQ(unit.toolType, tool::Length);
    EXPECT_EQ(unit.label, QStringLiteral("Length"));
    EXPECT_EQ(unit.infoBoxText, QStringLiteral("Length: 250.000 px"));
    EXPECT_EQ(length.infoBoxText, QStringLiteral("Length: 100.000 px"));
    EXPECT_EQ(TheDocument().origin, savedOrigin); // the origin is not part of the calibration
}

TEST_F(CalibrationTest, SetPointCoordinatesMakesThePointTheOrigin) {
    TheDocument().calibration.pixelsPerUnit = 4;
    MeasureObject& marker = AddObject(tool::Marker1, {{120, 80}}, "Marker Style 1");
    MeasureObject& other = AddObject(tool::Marker1, {{160, 40}}, "Marker Style 1");
    // At 4 pixels per unit with the marker made the origin, the other marker 40 pixels right and
    // 40 higher reads (160 - 120) / 4 = 10 and (80 - 40) / 4 = 10.
    ASSERT_TRUE(SetOriginFromPoint({120, 80}, 0, 0));
    EXPECT_EQ(TheDocument().origin, QPointF(120, 80));
    EXPECT_EQ(marker.measure(column::X), 0);
    EXPECT_EQ(marker.measure(column::Y), 0);
    EXPECT_EQ(other.measure(column::X), 10);
    EXPECT_EQ(other.measure(column::Y), 10); // higher on screen: larger Y
    EXPECT_TRUE(TheDocument().modified);

    // Giving the marker (5, -2.5) moves the origin to 120 - 4 × 5 = 100 and 80 + 4 × -2.5 = 70,
    // from which the marker reads (120 - 100) / 4 = 5 and (70 - 80) / 4 = -2.5.
    ASSERT_TRUE(SetOriginFromPoint({120, 80}, 5, -2.5));
    EXPECT_EQ(marker.measure(column::X), 5);
    EXPECT_EQ(marker.measure(column::Y), -2.5);
    EXPECT_FALSE(SetOriginFromPoint({0, 0}, std::numeric_limits<double>::quiet_NaN(), 0));
    // Cleared so the refused call below can be seen to leave it unset; 80 + 4 × -1e308 overflows.
    TheDocument().modified = false;
    EXPECT_FALSE(SetOriginFromPoint({120, 80}, 0, -1e308)); // the origin would overflow
    EXPECT_EQ(TheDocument().origin, QPointF(100, 70));      // from the step before
    EXPECT_FALSE(TheDocument().modified);
}

// The command asks the dialog with the point's calibrated coordinates and
// moves the origin so that the point gets the typed ones.
TEST_F(CalibrationTest, SetPointCoordinatesCommandStartsFromThePointsCoordinates) {
    TheDocument().calibration.pixelsPerUnit = 4;
    MeasureObject& marker = AddObject(tool::Marker1, {{120, 80}}, "Marker Style 1");
    std::vector<QPointF> starts;
    SetPointCoordinatesDialogHook([&starts](const PointCoordinatesRequest& request) {
        starts.push_back(request.start);
        return std::optional<QPointF>(QPointF(0, 0));
    });
    TheDocument().modified = false;
    MeasureEvents events;
    ASSERT_TRUE(SetPointCoordinatesCommand({120, 80}));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], QPointF(30, 55)); // 120 / 4 and (300 - 80) / 4
    EXPECT_EQ(TheDocument().origin, QPointF(120, 80));
    EXPECT_EQ(marker.measure(column::X), 0);
    EXPECT_EQ(marker.measure(column::Y), 0);
    EXPECT_TRUE(TheDocument().modified);
    EXPECT_TRUE(events.statisticsRefreshed);
    EXPECT_GT(events.totalAreaChanges, 0);

    // The next request starts from where the moved origin puts the point.
    SetPointCoordinatesDialogHook([&starts](const PointCoordinatesRequest& request) {
        starts.push_back(request.start);
        return std::optional<QPointF>(QPointF(-1.5, 2));
    });
    // From origin (120, 80) the point (100, 100) starts at (-5, -5); typing (-1.5, 2) moves the
    // origin to 100 + 6 = 106 and 100 + 8 = 108, so the marker reads (120 - 106) / 4 = 3.5 and
    // (108 - 80) / 4 = 7.
    ASSERT_TRUE(SetPointCoordinatesCommand({100, 100}));
    EXPECT_EQ(starts[1], QPointF(-5, -5));
    EXPECT_EQ(TheDocument().origin, QPointF(106, 108));
    EXPECT_EQ(marker.measure(column::X), 3.5);
    EXPECT_EQ(marker.measure(column::Y), 7);
}

TEST_F(CalibrationTest, SetPointCoordinatesCancelledOrUnansweredChangesNothing) {
    MeasureObject& marker = AddObject(tool::Marker1, {{120, 80}}, "Marker Style 1");
    const QPointF origin = TheDocument().origin;
    TheDocument().modified = false;
    int asked = 0;
    SetPointCoordinatesDialogHook([&asked](const PointCoordinatesRequest&) {
        ++asked;
        return std::optional<QPointF>();
    });
    EXPECT_FALSE(SetPointCoordinatesCommand({120, 80}));
    SetPointCoordinatesDialogHook([](const PointCoordinatesRequest&) {
        return std::optional<QPointF>(QPointF(std::numeric_limits<double>::infinity(), 0));
    });
    EXPECT_FALSE(SetPointCoordinatesCommand({120, 80}));
    SetPointCoordinatesDialogHook(nullptr);
    EXPECT_FALSE(SetPointCoordinatesCommand({120, 80}));
    // Only the first hook counts its calls; the infinite answer and the missing hook are both
    // refused as the cancel is, and the marker still reads 120 at the reset calibration of 1 pixel
    // per unit with origin x 0.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(TheDocument().origin, origin);
    EXPECT_EQ(marker.measure(column::X), 120);
    EXPECT_FALSE(TheDocument().modified);
}

TEST_F(CalibrationTest, ConversionsOfANewImageCountYUpwardsFromTheBottom) {
    TheDocument().calibration.pixelsPerUnit = 2;
    // With the origin at (0, 300) and 2 pixels per unit, X is 50 / 2, Y is (300 - y) / 2, a length
    // divides by 2 and an area by 2 × 2, so 100 square pixels give 25.
    EXPECT_EQ(ToCalibratedX(50), 25);
    EXPECT_EQ(ToCalibratedY(300), 0); // the bottom edge of the 300-pixel image
    EXPECT_EQ(ToCalibratedY(100), 100);
    EXPECT_GT(ToCalibratedY(99), ToCalibratedY(100));
    EXPECT_EQ(ToCalibratedLength(10), 5);
    EXPECT_EQ(ToCalibratedArea(100), 25);
}

TEST_F(CalibrationTest, DraggingAUnitLineEndRecalibrates) {
    TheDocument().calibration =
        Calibration{10, 25, QStringLiteral("millimeter (mm)"), QStringLiteral(" mm")};
    MeasureObject& unit = AddObject(tool::Unit, {{0, 0}, {250, 0}}, "Unit");
    MeasureObject& length = AddObject(tool::Length, {{0, 0}, {100, 0}}, "Length");
    unit.points[1] = QPointF(200, 0);
    // Shortening the line to 200 pixels keeps the declared 10 mm, giving 20 pixels per mm, so the
    // 100-pixel length now reads 5 mm and the line stays a unit line.
    ASSERT_TRUE(RecalibrateFromDraggedUnitLine(unit));
    const Calibration& calibration = TheDocument().calibration;
    EXPECT_EQ(calibration.pixelsPerUnit, 20);
    EXPECT_EQ(calibration.unitValue, 10);
    EXPECT_EQ(calibration.unitAbbreviation, QStringLiteral(" mm"));
    EXPECT_EQ(length.measure(column::Length), 5);
    EXPECT_EQ(unit.toolType, tool::Unit);

    unit.points[1] = unit.points[0]; // the ends meet: keep the last calibration
    // A line with no length cannot set pixels per unit, so the call fails and the previous 20
    // stays.
    EXPECT_FALSE(RecalibrateFromDraggedUnitLine(unit));
    EXPECT_EQ(calibration.pixelsPerUnit, 20);
}

} // namespace
