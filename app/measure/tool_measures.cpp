/*
 * Holds, in one static table, what each tool type from tool::Unit to tool::Arc measures, and looks
 * a type up by its offset from tool::Unit. Each row pairs an array of list columns (from the
 * column namespace) with an array of statistics slots (from the slot namespace) and a unit.
 * ToolMeasures keeps spans over these constexpr arrays, which live for the whole program. Types
 * outside that range get an empty entry.
 */
#include "measure/tool_measures.h"

#include <array>

namespace {

namespace filled {
using namespace column;
constexpr std::array Unit{Length};
// The trailing underscores keep names such as Length, Angle and Area meaning the column or slot
// constants in later initialisers, since an array declared as Length here would hide
// column::Length.
constexpr std::array Length_{Length, Left, Right, Top, Bottom};
constexpr std::array Middle{Length, Left, Right, Top, Bottom, X, Y};
constexpr std::array Angle_{Angle};
constexpr std::array Perpendicular{Length, Angle, X, Y};
constexpr std::array Path{Length, Left, Right, Top, Bottom};
constexpr std::array Area_{Area, Perimeter, AvgIntensity, Red,   Green, Blue,   Length, Width,
                           Hue,  Roundness, Left,         Right, Top,   Bottom, X,      Y};
constexpr std::array Center{Radius, X, Y};
constexpr std::array Circle{Area, Perimeter, AvgIntensity, Red, Green,  Blue, Hue,
                            Left, Right,     Radius,       Top, Bottom, X,    Y};
constexpr std::array Rectangle{Area,   Perimeter, AvgIntensity, Red,   Green, Blue,  Width,
                               Height, Hue,       Left,         Right, Top,   Bottom};
constexpr std::array Marker{Left, Right, Top, Bottom, X, Y};
constexpr std::array Barcode{Area, Perimeter, Width, Height, Left, Right, Top, Bottom};
constexpr std::array Ellipse{Area,  Perimeter, AvgIntensity, Red,       Green, Blue, Length,
                             Width, Hue,       Angle,        Roundness, X,     Y};
constexpr std::array Arc{Length, Width, Height, Angle, Radius, X, Y};
} // namespace filled

namespace gathered {
using namespace slot;
constexpr std::array Length_{Length};
constexpr std::array Angle_{Angle};
constexpr std::array Perpendicular{Length, Angle};
constexpr std::array Area_{Area, Perimeter, AvgIntensity, Red, Green,
                           Blue, Length,    Width,        Hue, Roundness};
constexpr std::array Center{Radius};
constexpr std::array Circle{Area, Perimeter, AvgIntensity, Red, Green, Blue, Hue, Radius};
constexpr std::array Rectangle{Area, Perimeter, AvgIntensity, Red, Green, Blue, Width, Height, Hue};
constexpr std::array Marker{X, Y};
constexpr std::array Ellipse{Area, Perimeter, Length, Width};
constexpr std::array Arc{Length, Width, Height, Angle, Radius};
} // namespace gathered

// Indexed by tool type - tool::Unit. The unit line's length is not gathered:
// it is the calibration, not a measurement.
const ToolMeasures Table[] = {
    {filled::Unit, {}, MeasureUnit::Pixels},
    {filled::Length_, gathered::Length_, MeasureUnit::Calibrated},
    {filled::Middle, gathered::Length_, MeasureUnit::Calibrated},
    {filled::Angle_, gathered::Angle_, MeasureUnit::None},
    {filled::Perpendicular, gathered::Perpendicular, MeasureUnit::Calibrated},
    {filled::Path, gathered::Length_, MeasureUnit::Calibrated},
    {filled::Area_, gathered::Area_, MeasureUnit::Calibrated},
    {filled::Center, gathered::Center, MeasureUnit::Calibrated},
    {filled::Circle, gathered::Circle, MeasureUnit::Calibrated},
    {filled::Rectangle, gathered::Rectangle, MeasureUnit::Calibrated},
    {filled::Marker, gathered::Marker, MeasureUnit::None},
    {filled::Marker, gathered::Marker, MeasureUnit::None},
    {filled::Barcode, gathered::Rectangle, MeasureUnit::Calibrated},
    {filled::Ellipse, gathered::Ellipse, MeasureUnit::Calibrated},
    {filled::Arc, gathered::Arc, MeasureUnit::Calibrated},
};
// Fails the build when the count of tool types from Unit to Arc changes without a matching row. It
// cannot detect rows placed in the wrong order.
static_assert(std::size(Table) == tool::Arc - tool::Unit + 1);

// Empty spans with the Calibrated default. It is returned by reference, so it must outlive every
// caller, as a namespace-scope object does.
const ToolMeasures NoMeasures{};

} // namespace

const ToolMeasures& MeasuresOfTool(ToolType type) {
    // Keeps the index inside Table: for example, tool::Unit + 1 reads Table[1], the
    // filled::Length_ row.
    if (type < tool::Unit || type > tool::Arc)
        return NoMeasures;
    return Table[type - tool::Unit];
}
