/*
 * Turns a list entry's column into display or clipboard text. Value columns format the entry's
 * value slot with per-column decimals (locale formatting for display, fixed six decimals with a
 * point for copying). Text columns return the label, unit or info strings, and anything else gives
 * empty text.
 */
#include "lists/cell_text.h"

#include "lists/list_columns.h"

#include "utilkit/utilkit.h"

#include <charconv>

namespace {

// Room for the integer digits of 1.7e308 and the decimals.
constexpr uint32_t NumberCapacity = 400;

const QString& TextOf(const ListEntry& entry, MeasureColumn column) {
    // Static empty string, so a reference to it can be returned for columns without text.
    static const QString none;
    switch (column) {
    case column::Label:
        return entry.label;
    case column::Unit:
        return entry.unit;
    case column::Info:
        return entry.info;
    default:
        return none;
    }
}

} // namespace

QString ValueText(double value, int decimals) {
    if (value == MissingValue)
        return QString();
    char16_t text[NumberCapacity];
    DoubleToStr(text, NumberCapacity, value, decimals);
    return QString::fromUtf16(text);
}

int CellDecimals(MeasureColumn column) {
    if (!IsValueColumn(column))
        return -1;
    // Value columns from AvgIntensity through Blue get 4 decimals and all other value columns 3.
    return column >= column::AvgIntensity && column <= column::Blue ? 4 : 3;
}

QString CellText(const ListEntry& entry, MeasureColumn column) {
    if (IsValueColumn(column))
        return ValueText(entry.values[static_cast<size_t>(SlotOf(column))], CellDecimals(column));
    return TextOf(entry, column);
}

QString CopyCellText(const ListEntry& entry, MeasureColumn column) {
    if (!IsValueColumn(column))
        return TextOf(entry, column);
    const double value = entry.values[static_cast<size_t>(SlotOf(column))];
    if (value == MissingValue)
        return QString();
    // "%.6f" in the C locale: the digits printf gives, never a comma.
    char text[NumberCapacity];
    // to_chars ignores the locale and fails only when the buffer is too small, in which case empty
    // text is returned.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? QString::fromLatin1(text, result.ptr - text) : QString();
}
