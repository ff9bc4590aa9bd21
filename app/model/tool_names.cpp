/*
 * Maps tool ids to their name and tooltip through one constant table; both lookups share Find and
 * give an empty QString for any id without a row, such as tool::Selection.
 */
#include "model/tool_names.h"

namespace {

// One row per tool: the id and two UTF-8 texts, decoded by QString::fromUtf8 at each lookup.
struct ToolText {
    ToolType type;
    const char* name;
    const char* tooltip;
};

// Every user-visible text of the tools, in one table.
constexpr ToolText ToolTexts[] = {
    {tool::Unit, "Unit", "Unit"},
    {tool::Length, "Length", "Length"},
    {tool::Middle, "Middle", "Middle"},
    {tool::Angle, "Angle", "Angle"},
    {tool::Perpendicular, "Perpendicular line", "Perpendicular line"},
    {tool::Path, "Path", "Path"},
    {tool::Area, "Area", "Area"},
    {tool::Center, "Center", "Center of circular path"},
    {tool::Circle, "Circle", "Circle to center"},
    {tool::Rectangle, "Rectangle", "Rectangle"},
    {tool::Marker1, "Marker Style 1", "Marker Style 1"},
    {tool::Marker2, "Marker Style 2", "Marker Style 2"},
    {tool::Barcode, "Barcode", "Barcode or QR code"},
    {tool::Ellipse, "Ellipse", "Ellipse"},
    {tool::Arc, "Arc", "Arc"},
    {tool::StraightenLine, "Straighten image", "Straighten image"},
    {tool::CropRectangle, "Crop", "Crop"},
};

// Linear search of the 17 rows; the first row with the id wins, nullptr when none has it.
const ToolText* Find(ToolType type) {
    for (const ToolText& text : ToolTexts)
        if (text.type == type)
            return &text;
    return nullptr;
}

} // namespace

QString ToolName(ToolType type) {
    const ToolText* text = Find(type);
    return text ? QString::fromUtf8(text->name) : QString();
}

QString ToolTooltip(ToolType type) {
    const ToolText* text = Find(type);
    return text ? QString::fromUtf8(text->tooltip) : QString();
}
