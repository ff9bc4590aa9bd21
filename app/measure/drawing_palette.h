// The 40 colours of the toolbar's colour box, in the order it shows them.
#pragma once

#include "model/measure_object.h"

#include <array>

inline constexpr int PaletteSize = 40;

extern const std::array<ColorRef, PaletteSize> DrawingPalette;

// Index of the default drawing colour, yellow (255, 255, 0).
inline constexpr int DefaultPaletteIndex = 31;
