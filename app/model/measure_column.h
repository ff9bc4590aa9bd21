// Measure columns. A measure value travels with its column id; the value of
// column c lives in slot c - 6001 of an object's (and a list row's) 32
// measures. 1e30 marks a value that does not exist.
#pragma once

#include <array>
#include <cstdint>

using MeasureColumn = int32_t;

// Covers columns 6001 to 6032: Custom2, at 6032, lands in slot 31, while Label, Unit and Info lie
// outside the slots and hold no value.
inline constexpr int MeasureSlotCount = 32;
inline constexpr double MissingValue = 1e30;

using MeasureValues = std::array<double, MeasureSlotCount>;

namespace column {
// Label shares 6000 with First and sits one below FirstValue, so it has no slot; SlotOf on it
// would give -1.
inline constexpr MeasureColumn First = 6000; // the label
inline constexpr MeasureColumn Label = 6000;
inline constexpr MeasureColumn FirstValue = 6001; // slot 0
inline constexpr MeasureColumn Area = 6002;
inline constexpr MeasureColumn Perimeter = 6004;
inline constexpr MeasureColumn AvgIntensity = 6006;
inline constexpr MeasureColumn Red = 6007;
inline constexpr MeasureColumn Green = 6008;
inline constexpr MeasureColumn Blue = 6009;
inline constexpr MeasureColumn Length = 6011;
inline constexpr MeasureColumn Width = 6014;
inline constexpr MeasureColumn Height = 6015;
inline constexpr MeasureColumn Hue = 6017;
inline constexpr MeasureColumn Angle = 6021;
inline constexpr MeasureColumn Roundness = 6023;
inline constexpr MeasureColumn Left = 6024;
inline constexpr MeasureColumn Right = 6025;
inline constexpr MeasureColumn Radius = 6026;
inline constexpr MeasureColumn Top = 6027;
inline constexpr MeasureColumn Bottom = 6028;
inline constexpr MeasureColumn X = 6029;
inline constexpr MeasureColumn Y = 6030;
inline constexpr MeasureColumn Custom1 = 6031;
inline constexpr MeasureColumn Custom2 = 6032; // slot 31, the last value
inline constexpr MeasureColumn Unit = 6033;
inline constexpr MeasureColumn Info = 6034;
// The columns 6000 to 6035 make 36, the size of the list's column arrays in the settings.
inline constexpr MeasureColumn Last = 6035;
} // namespace column

// No range check: only columns 6001 to 6032 give a valid index. Area, 6002, gives 1; Unit, 6033,
// gives 32, one past the end of the array.
inline constexpr int SlotOf(MeasureColumn c) {
    return c - column::FirstValue;
}

// Inverse of SlotOf: slot 0 gives 6001, slot 31 gives 6032.
inline constexpr MeasureColumn ColumnOfSlot(int slot) {
    return column::FirstValue + slot;
}

// Slot numbers, for code that fills measures.
namespace slot {
// Computed at compile time from the column numbers: Area is slot 1, Perimeter 3, Custom2 31; slots
// whose columns have no name here stay unnamed.
inline constexpr int Area = SlotOf(column::Area);
inline constexpr int Perimeter = SlotOf(column::Perimeter);
inline constexpr int AvgIntensity = SlotOf(column::AvgIntensity);
inline constexpr int Red = SlotOf(column::Red);
inline constexpr int Green = SlotOf(column::Green);
inline constexpr int Blue = SlotOf(column::Blue);
inline constexpr int Length = SlotOf(column::Length);
inline constexpr int Width = SlotOf(column::Width);
inline constexpr int Height = SlotOf(column::Height);
inline constexpr int Hue = SlotOf(column::Hue);
inline constexpr int Angle = SlotOf(column::Angle);
inline constexpr int Roundness = SlotOf(column::Roundness);
inline constexpr int Left = SlotOf(column::Left);
inline constexpr int Right = SlotOf(column::Right);
inline constexpr int Radius = SlotOf(column::Radius);
inline constexpr int Top = SlotOf(column::Top);
inline constexpr int Bottom = SlotOf(column::Bottom);
inline constexpr int X = SlotOf(column::X);
inline constexpr int Y = SlotOf(column::Y);
inline constexpr int Custom1 = SlotOf(column::Custom1);
inline constexpr int Custom2 = SlotOf(column::Custom2);
} // namespace slot

// A local std::array of doubles starts with indeterminate values, so every one of the 32 slots is
// filled with MissingValue before it is returned.
inline MeasureValues AllMissing() {
    MeasureValues values;
    values.fill(MissingValue);
    return values;
}
