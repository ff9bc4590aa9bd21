/*
 * Maps a mouse x position to a histogram level. It then picks the lower or upper level line within
 * one level of that position. Dragging moves the chosen line while keeping lower below upper
 * inside 0..255.
 */
#include "imaging/histogram_lines.h"

#include <cstdint>
#include <cstdlib>

int PointedHistogramLevel(int mouseX, int left, int innerWidth) {
    if (innerWidth <= 0)
        return -1;
    // With left 10 and inner width 512, mouse x 267 gives 256 × 256 / 512 = 128. The 64-bit
    // product avoids overflow.
    return static_cast<int>((int64_t(mouseX) - left - 1) * 256 / innerWidth);
}

HistogramLine GrabHistogramLine(Levels levels, int level) {
    // Lower is tested first, so it wins when the two lines are within two levels of each other.
    if (std::abs(level - levels.lower) <= 1)
        return HistogramLine::Lower;
    if (std::abs(level - levels.upper) <= 1)
        return HistogramLine::Upper;
    return HistogramLine::None;
}

bool DragHistogramLine(Levels& levels, HistogramLine line, int level) {
    // The checks refuse a move that would cross the other line or leave the histogram. Returning
    // false also covers a move that changes nothing.
    if (line == HistogramLine::Lower && level >= 0 && level < levels.upper &&
        level != levels.lower) {
        levels.lower = level;
        return true;
    }
    if (line == HistogramLine::Upper && level > levels.lower && level < 256 &&
        level != levels.upper) {
        levels.upper = level;
        return true;
    }
    return false;
}
