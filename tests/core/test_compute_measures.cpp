// Every tool type's measures and info text against values worked out by
// hand, in the "C" locale and under a comma decimal separator.
#include "measure/compute_measures.h"
#include "measure_test_support.h"
#include "model/measure_column.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <numbers>
#include <set>

using namespace measure_test;

namespace {

constexpr double pi = std::numbers::pi;

// One object and what it must measure. The document: a 120 x 100 image of
// the colour (51, 102, 153), origin at the bottom-left corner, 2 pixels per
// millimeter, the unit line declared as 2.5 mm.
struct MeasureCase {
    const char* name;
    ToolType type;
    std::vector<QPointF> points;
    // Optional extra point copied into auxX and auxY before computing; the perpendicular and
    // ellipse cases use it.
    std::optional<QPointF> aux;
    std::map<MeasureColumn, double> expected; // every other slot is missing
    const char* text;                         // the "C" locale's text, UTF-8
    // Expected object.unit: the calibration's abbreviation " mm" for length-based tools, "pixels"
    // for the unit line, and empty for the angle and marker tools.
    const char* unit;
    // Copied into the object before computing; the Center case with it false expects no values and
    // the text "Cannot locate center.".
    bool centerFound = false;
};

// The sampled colour: red 0.2, green 0.4, blue 0.6, raw intensity 0.4, hue
// atan2(sqrt(3) (0.4 - 0.6), 0.4 - 0.4 - 0.6) = -150 degrees, i.e. 210.
const std::map<MeasureColumn, double> sampled = {{column::AvgIntensity, 0.4},
                                                 {column::Red, 0.2},
                                                 {column::Green, 0.4},
                                                 {column::Blue, 0.6},
                                                 {column::Hue, 210.0}};

// values is taken by copy, and std::map::insert keeps an existing key, so a key present in both
// maps keeps its value from values.
std::map<MeasureColumn, double> With(std::map<MeasureColumn, double> values,
                                     const std::map<MeasureColumn, double>& more) {
    values.insert(more.begin(), more.end());
    return values;
}

// The line from (10, 20) to (40, 60) pixels, either way: 25 mm long.
const std::map<MeasureColumn, double> line25 = {{column::Length, 25},
                                                {column::Left, 5},
                                                {column::Right, 20},
                                                {column::Top, 40},
                                                {column::Bottom, 20}};

// The square from (10, 20) to (50, 60) pixels: 20 mm a side.
const std::map<MeasureColumn, double> square20 = {
    {column::Width, 20}, {column::Height, 20}, {column::Area, 400}, {column::Perimeter, 80},
    {column::Left, 5},   {column::Right, 25},  {column::Top, 40},   {column::Bottom, 20}};

// The ellipse on the axis (10, 50) to (90, 50) pixels through (50, 30): axes
// of 40 and 20 mm, centre (25, 25) mm; angle is the axis' direction as drawn.
std::map<MeasureColumn, double> Ellipse40x20(double angle) {
    using namespace column;
    // Full axes of 40 and 20 mm give semi-axes 20 and 10: area pi x 20 x 10 = 628.3185, and the
    // perimeter equals pi (3 (20 + 10) - sqrt(70 x 50)) = 96.8845, so roundness 4 pi A / P^2 =
    // 0.8412.
    return With({{X, 25},
                 {Y, 25},
                 {Angle, angle},
                 {Length, 40},
                 {Width, 20},
                 {Area, 628.3185307179587},
                 {Perimeter, 96.88448220544524},
                 {Roundness, 0.8411651810068664}},
                sampled);
}

const std::vector<MeasureCase>& Cases() {
    using namespace column;
    // Points are image pixels with y growing downwards; expected values are millimetres with y
    // measured up from the bottom edge. For example (10, 20) px is (10 / 2, (100 - 20) / 2) = (5,
    // 40) mm. The path case sums 50 px + 60 px = 55 mm with no segment back to the start.
    static const std::vector<MeasureCase> cases = {
        {"UnitLineReportsItsPixelLength",
         tool::Unit,
         {{0, 0}, {5, 0}},
         {},
         {{Length, 5.0}},
         "Unit: 5.0 px\n2.5 mm",
         "pixels"},
        {"Length", tool::Length, {{10, 20}, {40, 60}}, {}, line25, "Length: 25.000 mm", " mm"},
        {"LengthDrawnUpwardsHasTheSameExtent",
         tool::Length,
         {{40, 60}, {10, 20}},
         {},
         line25,
         "Length: 25.000 mm",
         " mm"},
        {"Middle",
         tool::Middle,
         {{10, 20}, {40, 60}},
         {},
         With({{X, 12.5}, {Y, 30}}, line25),
         "Length: 25.000 mm\nCenter: 12.500 mm",
         " mm"},
        {"RightAngle",
         tool::Angle,
         {{30, 10}, {10, 10}, {10, 40}},
         {},
         {{Angle, 90}},
         "Angle: 90.00°",
         ""},
        {"AngleWithVertexOnAnArmEndIsZero",
         tool::Angle,
         {{30, 10}, {10, 40}, {10, 40}},
         {},
         {{Angle, 0}},
         "Angle: 0.00°",
         ""},
        {"PerpendicularLine",
         tool::Perpendicular,
         {{0, 50}, {100, 50}, {30, 10}},
         QPointF(30, 50),
         {{Angle, 90}, {Length, 20}, {X, 15}, {Y, 35}},
         "Angle: 90.00°\nLength: 20.000",
         " mm"},
        {"PathHasNoClosingSegment",
         tool::Path,
         {{0, 0}, {30, 40}, {30, 100}},
         {},
         {{Length, 55}, {Left, 0}, {Right, 15}, {Top, 50}, {Bottom, 0}},
         "Length: 55.000 mm",
         " mm"},
        {"AreaSquare",
         tool::Area,
         {{10, 10}, {50, 10}, {50, 50}, {10, 50}},
         {},
         With({{Perimeter, 80},
               {Area, 400},
               {Length, 20 * std::sqrt(2.0)},
               {Width, 20 * std::sqrt(2.0)},
               {Roundness, pi / 4},
               {Left, 5},
               {Right, 25},
               {Top, 45},
               {Bottom, 25},
               {X, 15},
               {Y, 35}},
              sampled),
         "Perimeter: 80.000 mm\r\nArea: 400.000 mm²",
         " mm"},
        {"AreaTriangleLongestSideLast",
         tool::Area,
         {{0, 0}, {60, 0}, {0, 80}},
         {},
         With({{Perimeter, 120},
               {Area, 600},
               {Length, 50},
               {Width, 24}, // the height on the hypotenuse: 60 x 80 / 100 / 2
               {Roundness, 4 * pi * 600 / (120.0 * 120.0)},
               {Left, 0},
               {Right, 30},
               {Top, 50},
               {Bottom, 10},
               {X, 10},
               {Y, 50 - 80.0 / 3 / 2}},
              sampled),
         "Perimeter: 120.000 mm\r\nArea: 600.000 mm²",
         " mm"},
        {"CenterOfFourPointsOnACircle",
         tool::Center,
         {{90, 50}, {60, 20}, {30, 50}, {60, 80}},
         {},
         {{Radius, 15}, {X, 30}, {Y, 25}},
         "Radius: 15.000 mm\n(15.000 to 15.000 mm)",
         " mm",
         true},
        {"CenterNotFoundAtFinalisation",
         tool::Center,
         {{90, 50}, {60, 20}, {30, 50}},
         {},
         {},
         "Cannot locate center.",
         " mm",
         false},
        {"Circle",
         tool::Circle,
         {{70, 50}, {50, 50}},
         {},
         With({{Radius, 10},
               {Perimeter, 20 * pi},
               {Area, 100 * pi},
               {Left, 15},
               {Right, 35},
               {Top, 35},
               {Bottom, 15},
               {X, 25},
               {Y, 25}},
              sampled),
         "Radius: 10.000 mm\nDiameter:20.000 mm\nPerimeter: 62.832 mm\nArea: 314.159 mm²",
         " mm"},
        {"RectangleDrawnFromItsBottomRightCorner",
         tool::Rectangle,
         {{50, 60}, {10, 60}, {10, 20}, {50, 20}},
         {},
         With(square20, sampled),
         "Perimeter: 80.000 mm\r\nArea: 400.000 mm²\r\nWidth: 20.000 mm\r\nHeight: 20.000 mm",
         " mm"},
        {"MarkerStyle1",
         tool::Marker1,
         {{20, 30}},
         {},
         {{X, 10}, {Y, 35}, {Left, 10}, {Right, 10}, {Top, 35}, {Bottom, 35}},
         "x: 10.000\ny: 35.000",
         ""},
        {"MarkerStyle2",
         tool::Marker2,
         {{0, 100}},
         {},
         {{X, 0}, {Y, 0}, {Left, 0}, {Right, 0}, {Top, 0}, {Bottom, 0}},
         "x: 0.000\ny: 0.000",
         ""},
        {"BarcodeHasNoIntensities",
         tool::Barcode,
         {{10, 20}, {50, 20}, {50, 60}, {10, 60}},
         {},
         square20,
         "?",
         " mm"},
        // a = 40 px, b = 20 px: P2 is 20 px above the axis center.
        {"Ellipse",
         tool::Ellipse,
         {{10, 50}, {90, 50}, {50, 30}},
         QPointF(50, 50),
         Ellipse40x20(0),
         "Length: 40.000\nWidth: 20.000",
         " mm"},
        {"EllipseDrawnRightToLeftHasAngle180",
         tool::Ellipse,
         {{90, 50}, {10, 50}, {50, 30}},
         QPointF(50, 50),
         Ellipse40x20(180),
         "Length: 40.000\nWidth: 20.000",
         " mm"},
        {"EllipseWithAFarPointAboveTheCenterIsUndefined",
         tool::Ellipse,
         {{10, 50}, {90, 50}, {50, 10}},
         QPointF(50, 50),
         {{X, 25}, {Y, 25}, {Angle, 0}, {Length, 40}},
         "Length: 40.000\nWidth: undefined",
         " mm"},
        {"SemicircularArc",
         tool::Arc,
         {{10, 50}, {50, 10}, {90, 50}},
         {},
         {{X, 25},
          {Y, 25},
          {Radius, 20},
          {Angle, 180},
          {Length, 20 * pi},
          {Width, 40},
          {Height, 20}},
         "Radius: 20.000 mm\nLength: 62.832 mm",
         " mm"},
        {"CollinearArcHasNoValuesAndNoText",
         tool::Arc,
         {{10, 50}, {50, 50}, {90, 50}},
         {},
         {},
         "",
         " mm"},
    };
    // A function-local static, built on first use and shared by the table tests that iterate it.
    return cases;
}

// One uniform colour makes every sampled value the same for any region, and 2 pixels per unit
// halves every coordinate, so the 120 x 100 image is 60 x 50 mm.
class ComputeMeasuresTable : public MeasureFixture {
protected:
    void SetUp() override {
        MeasureFixture::SetUp();
        UseUniformImage(120, 100, QColor(51, 102, 153));
        Calibration& calibration = TheDocument().calibration;
        calibration.pixelsPerUnit = 2;
        // The unit line's info text shows this value with the abbreviation, as in "2.5 mm".
        calibration.unitValue = 2.5;
        calibration.unitName = QStringLiteral("millimeter (mm)");
        // The leading space is kept, and the expected texts ("25.000 mm") and unit fields (" mm")
        // depend on it.
        calibration.unitAbbreviation = QStringLiteral(" mm");
    }

    // The aux point is written only when a case gives one; the label is set for every case and
    // does not appear in any case's expected text.
    static MeasureObject Build(const MeasureCase& c) {
        MeasureObject object = MakeObject(c.type, c.points);
        if (c.aux) {
            object.auxX = c.aux->x();
            object.auxY = c.aux->y();
        }
        object.centerFound = c.centerFound;
        object.label = QStringLiteral("label");
        return object;
    }

    // Every slot the case does not list must hold exactly MissingValue, and every listed slot must
    // match within a relative 1e-9. The text is then checked with its decimal points swapped for
    // the separator.
    static void Check(const MeasureCase& c, const MeasureObject& object, QChar separator) {
        SCOPED_TRACE(c.name);
        for (int slot = 0; slot < MeasureSlotCount; ++slot) {
            // Slot s holds column 6001 + s, so slot 0 is column 6001.
            const MeasureColumn column = 6001 + slot;
            const auto expected = c.expected.find(column);
            if (expected == c.expected.end()) {
                EXPECT_EQ(object.measures[slot], MissingValue) << "column " << column;
            } else {
                // The tolerance is 1e-9 times the larger of 1 and the magnitude: 628.3185 allows
                // about 6.3e-7, and 0 allows 1e-9.
                EXPECT_NEAR(object.measures[slot], expected->second,
                            1e-9 * std::max(1.0, std::abs(expected->second)))
                    << "column " << column;
            }
        }
        QString text = QString::fromUtf8(c.text);
        // The barcode's text is skipped, since decoded text keeps its dots under any locale.
        if (c.type != tool::Barcode)
            text.replace(QLatin1Char('.'), separator);
        EXPECT_EQ(object.infoBoxText, text);
        EXPECT_EQ(object.unit, QString::fromUtf8(c.unit));
    }
};

TEST_F(ComputeMeasuresTable, EveryToolTypeInTheCLocale) {
    for (const MeasureCase& c : Cases()) {
        MeasureObject object = Build(c);
        ComputeMeasures(object);
        Check(c, object, QLatin1Char('.'));
    }
}

TEST_F(ComputeMeasuresTable, EveryToolTypeUnderACommaDecimalSeparator) {
    EnvironmentLocale comma("de_DE.UTF-8");
    // The assertion stops the test when the comma locale is unavailable, instead of letting every
    // case fail for a reason unrelated to the computation.
    ASSERT_EQ(GetsDecimal(), u',') << "the de_DE.UTF-8 locale is not installed";
    for (const MeasureCase& c : Cases()) {
        MeasureObject object = Build(c);
        ComputeMeasures(object);
        Check(c, object, QLatin1Char(','));
    }
}

// A complete case fills exactly the columns MeasuredColumns names, which is
// the table docs/measures.md is checked against.
TEST_F(ComputeMeasuresTable, FilledColumnsAreTheDocumentedOnes) {
    // Collects the tool types that have at least one case filling all their documented columns;
    // degenerate cases fill fewer columns and do not count.
    std::set<ToolType> covered;
    for (const MeasureCase& c : Cases()) {
        MeasureObject object = Build(c);
        ComputeMeasures(object);
        std::set<MeasureColumn> filled;
        for (int slot = 0; slot < MeasureSlotCount; ++slot) {
            if (object.measures[slot] != MissingValue)
                filled.insert(6001 + slot);
        }
        const std::span<const MeasureColumn> documented = MeasuredColumns(c.type);
        const std::set<MeasureColumn> expected(documented.begin(), documented.end());
        // Degenerate cases fill a subset.
        for (MeasureColumn column : filled)
            EXPECT_TRUE(expected.count(column)) << c.name << " fills column " << column;
        // filled was just checked to be a subset of expected, so equal sizes mean equal sets.
        if (filled.size() == expected.size())
            covered.insert(c.type);
    }
    // Every measuring type from FirstMeasuring to LastMeasuring needs at least one complete case.
    for (ToolType type = tool::FirstMeasuring; type <= tool::LastMeasuring; ++type)
        EXPECT_TRUE(covered.count(type)) << "no complete case for tool " << type;
}

// A computation must clear the custom columns and any value of a column the current type does not
// fill, here Area left over on a Length object.
TEST_F(ComputeMeasuresTable, EveryComputationClearsTheCustomValues) {
    MeasureObject object = MakeObject(tool::Length, {{0, 0}, {10, 0}});
    object.measures[slot::Custom1] = 5;
    object.measures[slot::Custom2] = 6;
    object.measures[slot::Area] = 7; // a stale value of a former type
    ComputeMeasures(object);
    EXPECT_EQ(object.measure(column::Custom1), MissingValue);
    EXPECT_EQ(object.measure(column::Custom2), MissingValue);
    EXPECT_EQ(object.measure(column::Area), MissingValue);
}

TEST_F(ComputeMeasuresTable, InfoBoxContentOption) {
    struct OptionCase {
        InfoBoxContent option;
        const char* text;
    };
    // The label and the measurements are joined by CRLF, and LabelOnly leaves out the measurement
    // line entirely.
    const OptionCase cases[] = {
        {InfoBoxContent::Measurements, "Length: 5.000 mm"},
        {InfoBoxContent::LabelAndMeasurements, "Side a.1\r\nLength: 5.000 mm"},
        {InfoBoxContent::LabelOnly, "Side a.1"},
    };
    EnvironmentLocale comma("de_DE.UTF-8");
    for (const OptionCase& c : cases) {
        TheSettings().infoBoxIncludes = c.option;
        MeasureObject object = MakeObject(tool::Length, {{0, 0}, {10, 0}});
        object.label = QStringLiteral("Side a.1");
        ComputeMeasures(object);
        // The separator applies to the measures, never to the label.
        QString expected = QString::fromUtf8(c.text);
        expected.replace(QStringLiteral("5.000"), QStringLiteral("5,000"));
        EXPECT_EQ(object.infoBoxText, expected);
    }
}

TEST_F(ComputeMeasuresTable, NearlyCircularEllipseHasRoundnessJustBelowOne) {
    // Q at the axis center and P2 a hair less than a away from it: b is just
    // below a, and 4 pi A / P^2 must approach 1 without passing it.
    MeasureObject object = MakeObject(tool::Ellipse, {{10, 50}, {90, 50}, {50, 10.000001}});
    // Q, the auxiliary point, sits at the axis centre (50, 50), so P2 at y 10.000001 is a hair
    // under 40 px away.
    object.auxX = 50;
    object.auxY = 50;
    ComputeMeasures(object);
    const double roundness = object.measure(column::Roundness);
    EXPECT_LE(roundness, 1.0);
    EXPECT_GT(roundness, 0.999999);
}

// One computation of an area object must raise exactly one row change and one total-area change,
// as counted by the MeasureEvents created before it.
TEST_F(ComputeMeasuresTable, NotifiesTheRowAndTheTotalAreaOnce) {
    MeasureEvents events;
    MeasureObject object = MakeObject(tool::Area, {{0, 0}, {10, 0}, {10, 10}});
    ComputeMeasures(object);
    EXPECT_EQ(events.rowChanges, 1);
    EXPECT_EQ(events.totalAreaChanges, 1);
}

// A crop rectangle reports only its size: no row change, an untouched info box text and every
// measure missing.
TEST_F(ComputeMeasuresTable, CropRectangleOnlyReportsItsWholePixelSize) {
    MeasureEvents events;
    MeasureObject crop =
        MakeObject(tool::CropRectangle, {{50.9, 60.2}, {10.5, 60.2}, {10.5, 20.9}, {50.9, 20.9}});
    // A sentinel text set beforehand shows whether the computation writes the info box text.
    crop.infoBoxText = QStringLiteral("kept");
    ComputeMeasures(crop);
    ASSERT_EQ(events.cropSizes.size(), 1u);
    EXPECT_EQ(events.cropSizes[0], std::make_pair(40, 39)); // 40.4 and 39.3 truncated
    EXPECT_EQ(events.rowChanges, 0);
    EXPECT_EQ(crop.infoBoxText, QStringLiteral("kept"));
    for (double value : crop.measures)
        EXPECT_EQ(value, MissingValue);
}

TEST_F(ComputeMeasuresTable, TooFewPointsLeaveEveryValueMissing) {
    for (ToolType type = tool::FirstMeasuring; type <= tool::LastMeasuring; ++type) {
        if (type == tool::Unit || type == tool::Barcode)
            continue; // the unit line reads the calibration; "?" is the barcode's text
        // With no points at all, no measuring type may fill any slot.
        MeasureObject object = MakeObject(type, {});
        ComputeMeasures(object);
        for (double value : object.measures)
            EXPECT_EQ(value, MissingValue) << "tool " << type;
    }
}

// Same set-up as the table fixture, grouping the tests that replace the barcode reader.
class BarcodeText : public ComputeMeasuresTable {};

TEST_F(BarcodeText, DecodedTextKeepsItsDotsAndIsNotPrefixed) {
    // The reader is replaced by a lambda, so no image decoding runs and the decoded text is fixed;
    // the dots in it show that the comma locale leaves them alone.
    SetBarcodeRegionReader([](const MeasureObject&) { return QStringLiteral("www.example.org"); });
    TheSettings().infoBoxIncludes = InfoBoxContent::LabelAndMeasurements;
    EnvironmentLocale comma("de_DE.UTF-8");
    MeasureObject barcode = MakeObject(tool::Barcode, {{10, 20}, {50, 20}, {50, 60}, {10, 60}});
    barcode.label = QStringLiteral("Barcode");
    ComputeMeasures(barcode);
    // infoText holds the decoded text alone, while infoBoxText puts the label first, joined by
    // CRLF, without a "Name:" prefix.
    EXPECT_EQ(barcode.infoText, QStringLiteral("www.example.org"));
    EXPECT_EQ(barcode.infoBoxText, QStringLiteral("Barcode\r\nwww.example.org"));
}

TEST_F(BarcodeText, KeepInfoTextProtectsTheScannedTextForOneComputation) {
    int reads = 0;
    SetBarcodeRegionReader([&reads](const MeasureObject&) {
        ++reads;
        return QString();
    });
    MeasureObject barcode = MakeObject(tool::Barcode, {{10, 20}, {50, 20}, {50, 60}, {10, 60}});
    barcode.infoText = QStringLiteral("SCANNED");
    barcode.infoBoxText = QStringLiteral("SCANNED");
    // With the flag set, the next computation skips the reader, keeps both texts and resets the
    // flag to 0, while the measures are still recomputed.
    barcode.keepInfoText = 1;
    ComputeMeasures(barcode);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(barcode.infoText, QStringLiteral("SCANNED"));
    EXPECT_EQ(barcode.infoBoxText, QStringLiteral("SCANNED"));
    EXPECT_EQ(barcode.keepInfoText, 0);
    EXPECT_EQ(barcode.measure(column::Width), 20); // the measures are not kept

    // With the flag cleared, the reader runs; it returns an empty string, which yields the text
    // "?".
    ComputeMeasures(barcode);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(barcode.infoText, QStringLiteral("?"));
    EXPECT_EQ(barcode.infoBoxText, QStringLiteral("?"));
}

TEST_F(BarcodeText, LongDecodedTextIsCutTo63CharactersInTheList) {
    const QString decoded(200, QLatin1Char('A'));
    SetBarcodeRegionReader([&decoded](const MeasureObject&) { return decoded; });
    MeasureObject barcode = MakeObject(tool::Barcode, {{10, 20}, {50, 20}, {50, 60}, {10, 60}});
    ComputeMeasures(barcode);
    // The list text is cut to the first 63 of the 200 characters, while the info box keeps the
    // whole decoded text.
    EXPECT_EQ(barcode.infoText, decoded.left(63));
    EXPECT_EQ(barcode.infoBoxText, decoded);
}

TEST_F(ComputeMeasuresTable, UnitAbbreviationWithOneCharacterShowsNoValueLine) {
    Calibration& calibration = TheDocument().calibration;
    // A one-character abbreviation, here a lone space, drops the second line that would show the
    // unit value, leaving only the pixel length.
    calibration.unitAbbreviation = QStringLiteral(" ");
    MeasureObject unit = MakeObject(tool::Unit, {{0, 0}, {5, 0}});
    ComputeMeasures(unit);
    EXPECT_EQ(unit.infoBoxText, QStringLiteral("Unit: 5.0 px"));
}

// NaN and plus or minus 1e300 points are fed to every measuring type, in the point list and in aux
// with centerFound set. Only a non-null infoBoxText is required, so an empty but non-null text
// passes.
TEST_F(ComputeMeasuresTable, NonFinitePointsDoNotCrash) {
    const double nan = std::nan("");
    const double huge = 1e300;
    for (ToolType type = tool::FirstMeasuring; type <= tool::LastMeasuring; ++type) {
        for (QPointF bad : {QPointF(nan, nan), QPointF(huge, -huge)}) {
            MeasureObject object = MakeObject(type, {bad, {10, 10}, bad, {20, 5}});
            object.auxX = bad.x();
            object.auxY = bad.y();
            object.centerFound = true;
            ComputeMeasures(object);
            EXPECT_FALSE(object.infoBoxText.isNull());
        }
    }
}

// docs/measures.md has one section per tool type, "## Name (id)", with a
// table whose first column names the measure columns it fills.
TEST(MeasuresDocument, ColumnTablesMatchTheCode) {
    // The source directory comes from a compile definition, so the file is read from the source
    // tree, not from the build directory.
    QFile file(QStringLiteral(ORVALIS_SOURCE_DIR "/docs/measures.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // A heading holds one or two tool ids in the 3000 to 3099 range, such as "## Name (30xx,
    // 30xx)"; groups 1 and 3 capture them, and a two-id section is credited to both types.
    const QRegularExpression heading(QStringLiteral("^## .* \\((30\\d\\d)(, (30\\d\\d))?\\)$"));
    std::map<ToolType, std::set<QString>> documented;
    std::vector<ToolType> current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = heading.match(line);
        if (match.hasMatch()) {
            current = {match.captured(1).toInt()};
            if (match.hasCaptured(3))
                current.push_back(match.captured(3).toInt());
            for (ToolType type : current)
                documented[type];
            continue;
        }
        // Any other "## " heading ends the current section, so its table rows are not credited to
        // the previous tools.
        if (line.startsWith(QStringLiteral("## ")))
            current.clear();
        if (current.empty() || !line.startsWith(QStringLiteral("| ")))
            continue;
        // section(1, 1) takes the text between the first and second '|', the row's first cell; the
        // header row "Column" and the "---" separator row are skipped.
        const QString cell = line.section(QLatin1Char('|'), 1, 1).trimmed();
        if (cell == QStringLiteral("Column") || cell.startsWith(QStringLiteral("---")))
            continue;
        for (ToolType type : current)
            documented[type].insert(cell);
    }
    for (ToolType type = tool::FirstMeasuring; type <= tool::LastMeasuring; ++type) {
        std::set<QString> inCode;
        for (MeasureColumn column : MeasuredColumns(type))
            inCode.insert(MeasureColumnHeader(column));
        // ASSERT stops before documented[type] on the next line, whose operator[] would insert an
        // empty set for a missing section.
        ASSERT_TRUE(documented.count(type)) << "no section for tool " << type;
        EXPECT_EQ(documented[type], inCode) << "tool " << type;
    }
}

} // namespace
