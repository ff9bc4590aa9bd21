/*
 * Turns property names into values for the script reader. Two case-insensitive tables map object
 * property names to measure slots and tool-type names to constants. ReadProperty picks a branch by
 * the "OBJ." or "IMG." prefix, then falls back to the tool-type table. Object values come from
 * currentObject and image values from TheDocument(). "IMG.PX" hands the rest of the reference to
 * ReadPixelReference, which parses "[x,y]" with an optional channel and checks the range. A
 * recognised name with no object or image still returns true, with 0 or empty text, so the caller
 * never treats it as an unknown name.
 */
#include "script/script_properties.h"

#include "model/document.h"
#include "script/script_errors.h"
#include "script/script_reader.h"

#include <QString>

#include <cmath>

namespace {

struct NamedNumber {
    const char* name;
    int value;
};

// Each value indexes object->measures, and the slots are not contiguous: "OBJ.AREA" reads
// measures[1] and "OBJ.PERIMETER" reads measures[3].
constexpr NamedNumber ObjectSlots[] = {
    {"OBJ.AREA", 1},         {"OBJ.PERIMETER", 3},      {"OBJ.AVGINTENS", 5},
    {"OBJ.AVGINTENSRED", 6}, {"OBJ.AVGINTENSGREEN", 7}, {"OBJ.AVGINTENSBLUE", 8},
    {"OBJ.LENGTH", 10},      {"OBJ.WIDTH", 13},         {"OBJ.HEIGHT", 14},
    {"OBJ.HUE", 16},         {"OBJ.ANGLE", 20},         {"OBJ.ROUNDNESS", 22},
    {"OBJ.LEFT", 23},        {"OBJ.RIGHT", 24},         {"OBJ.RADIUS", 25},
    {"OBJ.TOP", 26},         {"OBJ.BOTTOM", 27},        {"OBJ.X", 28},
    {"OBJ.Y", 29},           {"OBJ.CUSTOM1", 30},       {"OBJ.CUSTOM2", 31},
};

constexpr NamedNumber ToolTypes[] = {
    {"T.UNIT", 1},          {"T.LENGTH", 2},     {"T.MIDDLE", 3},   {"T.ANGLE", 4},
    {"T.PERPENDICULAR", 5}, {"T.PATH", 6},       {"T.AREA", 7},     {"T.CENTER", 8},
    {"T.CIRCLE", 9},        {"T.RECTANGLE", 10}, {"T.MARKER1", 11}, {"T.MARKER2", 12},
    {"T.BARCODE", 13},
};

// A linear scan in which the first entry equal to the name, ignoring case, wins: "obj.area" finds
// 1. A name with no entry gives nullopt.
template <size_t N> std::optional<int> Lookup(const NamedNumber (&table)[N], const QString& name) {
    for (const NamedNumber& entry : table) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.value;
    }
    return std::nullopt;
}

bool Is(const QString& name, const char* property) {
    return name.compare(QLatin1String(property), Qt::CaseInsensitive) == 0;
}

bool HasPrefix(const QString& name, const char* prefix) {
    return name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

} // namespace

std::optional<int> ObjectPropertySlot(const QString& name) {
    return Lookup(ObjectSlots, name);
}

std::optional<int> ToolTypeConstant(const QString& name) {
    return Lookup(ToolTypes, name);
}

bool ScriptReader::ReadProperty(const QString& name, ScriptValue& value) {
    // Every path that returns without setting the value therefore yields the number 0.
    value = ScriptValue::Number(0.0);
    if (HasPrefix(name, "OBJ.")) {
        const std::optional<int> slot = ObjectPropertySlot(name);
        const bool isText =
            Is(name, "OBJ.LABEL") || Is(name, "OBJ.UNITSTR") || Is(name, "OBJ.INFO");
        // Any other "OBJ." name is no property; false lets the caller handle it as an unknown
        // name.
        if (!slot && !isText && !Is(name, "OBJ.TYPE"))
            return false;
        const MeasureObject* object = currentObject;
        // An object marked deleted counts as no current object, exactly like a null pointer.
        if (!object || object->deleted) {
            // In skipped code no error is recorded, and the value stays 0 or empty text.
            FailUnlessSkipping(script_error::NoCurrentObject);
            if (isText)
                value = ScriptValue::Text(QString());
            return true;
        }
        // The stored tool type is offset by 2999: a toolType of 3008 yields 9.
        if (Is(name, "OBJ.TYPE"))
            value.number = object->toolType - 2999;
        else if (Is(name, "OBJ.LABEL"))
            value = ScriptValue::Text(object->label);
        else if (Is(name, "OBJ.UNITSTR"))
            value = ScriptValue::Text(object->unit);
        else if (Is(name, "OBJ.INFO"))
            value = ScriptValue::Text(object->infoText);
        else {
            // Only numeric names reach this branch, and each has a slot, so *slot is engaged here.
            // A MissingValue measure reads as 0.
            const double measure = object->measures[static_cast<size_t>(*slot)];
            value.number = measure == MissingValue ? 0.0 : measure;
        }
        return true;
    }
    if (HasPrefix(name, "IMG.")) {
        const Document& document = TheDocument();
        const bool isPixel = Is(name, "IMG.PX");
        const bool isText = Is(name, "IMG.UNITSTR") || Is(name, "IMG.UNITSHORT");
        if (!isPixel && !isText && !Is(name, "IMG.WIDTH") && !Is(name, "IMG.HEIGHT") &&
            !Is(name, "IMG.UNIT"))
            return false;
        if (!document.hasImage()) {
            FailUnlessSkipping(script_error::NoImageForProperty);
            // The pixel reference is still read, so the cursor gets past it.
            if (isPixel && !failed()) {
                PixelReference ignored;
                ReadPixelReference(ignored);
            }
            if (isText)
                value = ScriptValue::Text(QString());
            return true;
        }
        if (isPixel) {
            PixelReference pixel;
            // In skipped code the reference is parsed but not range-checked, so the image is not
            // read and the value stays 0.
            if (!ReadPixelReference(pixel) || flags.skipping)
                return true;
            // Each pixel takes three bytes in the scan line. With no channel, the three bytes are
            // averaged in integer arithmetic: 10, 20 and 31 give 61/3 = 20.
            const uchar* bytes = document.image.constScanLine(pixel.y) + 3 * pixel.x;
            value.number =
                pixel.channel >= 0 ? bytes[pixel.channel] : (bytes[0] + bytes[1] + bytes[2]) / 3;
        } else if (Is(name, "IMG.WIDTH")) {
            value.number = document.image.width();
        } else if (Is(name, "IMG.HEIGHT")) {
            value.number = document.image.height();
        } else if (Is(name, "IMG.UNIT")) {
            value.number = document.calibration.pixelsPerUnit;
        } else if (Is(name, "IMG.UNITSTR")) {
            value = ScriptValue::Text(document.calibration.unitName);
        } else {
            value = ScriptValue::Text(document.calibration.unitAbbreviation);
        }
        return true;
    }
    // Any name with neither prefix is tried as a tool constant: "t.circle" gives 9.
    if (const std::optional<int> type = ToolTypeConstant(name)) {
        value.number = *type;
        return true;
    }
    return false;
}

bool ScriptReader::ReadPixelReference(PixelReference& pixel) {
    SkipBlanks();
    // A missing "[" after "IMG.PX" is reported as an unknown command or operator.
    if (!Match("[")) {
        Fail(script_error::UnknownCommandOrOperator);
        return false;
    }
    const double x = ReadNumberArgument();
    if (failed())
        return false;
    if (!Match(",")) {
        Fail(script_error::MissingListSeparator);
        return false;
    }
    const double y = ReadNumberArgument();
    if (failed())
        return false;
    if (!Match("]")) {
        Fail(script_error::ExpectedCloseBracket);
        return false;
    }
    // Match folds the text to upper case, so ".r" works too. With no suffix the channel keeps the
    // caller's value, -1 by default.
    if (Match(".R"))
        pixel.channel = 2;
    else if (Match(".G"))
        pixel.channel = 1;
    else if (Match(".B"))
        pixel.channel = 0;
    // In skipped code x and y keep their initial values and are not checked.
    if (flags.skipping)
        return true;
    const Document& document = TheDocument();
    // With no image the width and height are 0, so every position fails the check below.
    const double width = document.hasImage() ? document.image.width() : 0;
    const double height = document.hasImage() ? document.image.height() : 0;
    // Positions are truncated like every other integer argument.
    const double tx = std::trunc(x);
    const double ty = std::trunc(y);
    // The sign test uses the untruncated values, so -0.5 fails even though it truncates to 0,
    // while 9.7 passes as 9 on an image 10 wide. The negated form also rejects NaN.
    if (!(x >= 0 && y >= 0 && tx < width && ty < height)) {
        Fail(script_error::ValueOutOfRange);
        return false;
    }
    pixel.x = static_cast<int>(tx);
    pixel.y = static_cast<int>(ty);
    return true;
}
