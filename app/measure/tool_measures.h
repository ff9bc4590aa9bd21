// What each tool type measures, in one table: the list columns it fills, the
// measures its statistics gather, and the unit its values carry. Measuring,
// the statistics and the documentation (docs/measures.md, kept in step by a
// test) all read it.
#pragma once

#include "model/measure_column.h"
#include "model/tool_type.h"

#include <span>

enum class MeasureUnit {
    Calibrated, // the calibration's unit abbreviation
    Pixels,     // "pixels": the unit line states the calibration itself
    None,       // angles and markers carry no unit text
};

struct ToolMeasures {
    std::span<const MeasureColumn> filled; // when the points allow, in column order
    std::span<const int> statisticsSlots;  // slots the statistics gather, in block order
    MeasureUnit unit = MeasureUnit::Calibrated;
};

// The measures of a tool type; nothing filled or gathered for types that are
// not measuring objects (the crop rectangle, the straighten line).
const ToolMeasures& MeasuresOfTool(ToolType type);
