// Where the image, measurements-list and statistics panels, their caption
// buttons and the two splitters go inside the panel container, and where the
// status bar's parts end. Pure arithmetic so that the rules can be checked
// without windows.
#pragma once

#include <QRect>

#include <array>

struct PanelFlags {
    bool image = true;
    bool list = true;
    bool statistics = true;
};

struct PanelLayoutInput {
    int width = 0;         // W: the container's width (the main window's client width)
    int height = 0;        // H: client height less the toolbar strip and the status bar
    int captionHeight = 0; // C
    int buttonSize = 0;    // B = C - 2
    PanelFlags visible;
    double imageWidthShare = 0.6666; // the image panel's share of W
    double listHeightShare = 0.6;    // the list's share of H
};

// One panel: the panel's own rectangle (below its caption), its caption bar
// and its two caption buttons. Hidden panels keep their geometry but are not
// shown; a hidden image panel has width 0, a hidden list height 0.
struct PanelGeometry {
    bool visible = false;
    QRect panel;
    QRect caption; // height C, directly above the panel
    QRect menuButton;
    QRect closeButton;
};

struct PanelLayout {
    PanelGeometry image;
    PanelGeometry list;
    PanelGeometry statistics;
    bool verticalSplitterVisible = false;   // image | right column
    bool horizontalSplitterVisible = false; // list over statistics
    QRect verticalSplitter;
    QRect horizontalSplitter;
};

PanelLayout LayoutPanels(const PanelLayoutInput& input);

// Caption height from the GUI font's height and external leading.
inline int CaptionHeightForFont(int fontHeight, int externalLeading) {
    return fontHeight + externalLeading + 5;
}

// The shares a splitter dragged so that its left (top) edge lands at `x` (`y`)
// stands for: the inverse of LayoutPanels' splitter placement, kept between
// 0.05 and 0.95 so that neither side disappears.
double ImageWidthShareForSplitter(int x, int width);
double ListHeightShareForSplitter(int y, int height, int captionHeight);

inline constexpr int StatusBarPartCount = 8;

// Right edges of the status bar's eight parts for a bar `width` pixels wide at
// a screen scale in percent; the last part runs to the end (-1).
std::array<int, StatusBarPartCount> StatusBarPartEdges(int width, int screenScalePercent);
