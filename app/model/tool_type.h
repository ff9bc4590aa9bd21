// Tool identifiers. A tool's id is also the id of its name in the string
// table, the default label of objects of that type and the id of its toolbar
// button; document files store it as a 32-bit integer.
#pragma once

#include <cstdint>

using ToolType = int32_t;

namespace tool {
inline constexpr ToolType Unit = 3000;
inline constexpr ToolType Length = 3001;
inline constexpr ToolType Middle = 3002;
inline constexpr ToolType Angle = 3003;
inline constexpr ToolType Perpendicular = 3004;
inline constexpr ToolType Path = 3005;
inline constexpr ToolType Area = 3006;
inline constexpr ToolType Center = 3007;
inline constexpr ToolType Circle = 3008;
inline constexpr ToolType Rectangle = 3009;
inline constexpr ToolType Marker1 = 3010;
inline constexpr ToolType Marker2 = 3011;
inline constexpr ToolType Barcode = 3012;
inline constexpr ToolType Ellipse = 3013;
inline constexpr ToolType Arc = 3014;

// Not measurement tools, but they create objects through the same machinery.
inline constexpr ToolType Selection = 3208;
inline constexpr ToolType StraightenLine = 3209;
inline constexpr ToolType CropRectangle = 3214;

inline constexpr ToolType FirstMeasuring = Unit;
inline constexpr ToolType LastMeasuring = Arc;
inline constexpr int MeasuringCount = LastMeasuring - FirstMeasuring + 1;
} // namespace tool

inline constexpr bool IsMeasuringTool(ToolType type) {
    return type >= tool::FirstMeasuring && type <= tool::LastMeasuring;
}

// Points that finish an object of this type: n > 0 finishes at the n-th point,
// -n marks an open-ended object finished by a double-click with at least n
// points. 0 for ids that are not drawing tools.
int32_t PointsToFinish(ToolType type);
