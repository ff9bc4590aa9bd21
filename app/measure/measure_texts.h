// User-visible texts of the measuring code, in one place.
#pragma once

namespace measure_text {
// Fit Line (command 1266).
inline constexpr const char* FitLineNeedsTwoPoints =
    "Cannot fit line (at least 2 points are required).";
inline constexpr const char* FitLineNeedsDifferentPoints =
    "Cannot fit line\n(at least 2 different points are required).";
inline constexpr const char* FittedLineLabel = "Fitted line"; // string 5200
// A Center object whose fit failed.
inline constexpr const char* CannotLocateCenter = "Cannot locate center.";
// A Barcode region that decoded to nothing.
inline constexpr const char* NothingDecoded = "?";
} // namespace measure_text
