/*
 * Holds the colour box's 40 RGB colours, in display order, each built through MakeColorRef.
 */
#include "measure/drawing_palette.h"

// Entries are found by position: DefaultPaletteIndex picks the 32nd, (255, 255, 0), so inserting
// or removing one ahead of it changes the default. More initialisers than PaletteSize fail to
// compile, and fewer leave the trailing entries value-initialised.
const std::array<ColorRef, PaletteSize> DrawingPalette = {
    MakeColorRef(0, 0, 0),       MakeColorRef(0, 0, 80),      MakeColorRef(0, 0, 128),
    MakeColorRef(51, 51, 153),   MakeColorRef(128, 0, 0),     MakeColorRef(153, 51, 0),
    MakeColorRef(204, 0, 0),     MakeColorRef(153, 51, 102),  MakeColorRef(0, 102, 0),
    MakeColorRef(128, 128, 0),   MakeColorRef(0, 128, 0),     MakeColorRef(51, 153, 102),
    MakeColorRef(0, 128, 128),   MakeColorRef(102, 102, 153), MakeColorRef(0, 0, 255),
    MakeColorRef(0, 204, 255),   MakeColorRef(153, 204, 255), MakeColorRef(0, 255, 255),
    MakeColorRef(255, 0, 0),     MakeColorRef(255, 103, 0),   MakeColorRef(255, 153, 153),
    MakeColorRef(255, 204, 153), MakeColorRef(128, 0, 128),   MakeColorRef(255, 0, 255),
    MakeColorRef(255, 153, 255), MakeColorRef(204, 153, 255), MakeColorRef(51, 204, 51),
    MakeColorRef(0, 255, 0),     MakeColorRef(153, 255, 153), MakeColorRef(204, 255, 204),
    MakeColorRef(255, 204, 0),   MakeColorRef(255, 255, 0),   MakeColorRef(255, 255, 153),
    MakeColorRef(255, 255, 204), MakeColorRef(51, 51, 51),    MakeColorRef(90, 90, 90),
    MakeColorRef(128, 128, 128), MakeColorRef(153, 153, 153), MakeColorRef(192, 192, 192),
    MakeColorRef(255, 255, 255),
};
