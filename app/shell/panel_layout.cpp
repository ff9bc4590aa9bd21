/*
 * Computes panel rectangles from the container size, the visibility flags and two shares. The
 * image panel takes the left column, the list and statistics stack in the right column, and each
 * caption bar with its buttons is placed above its panel afterwards. The splitter functions invert
 * this placement, turning a dragged splitter position back into a share.
 */
#include "shell/panel_layout.h"

#include <algorithm>

namespace {
// Buttons are inset 1 px from the caption top. The close button ends 1 px before the right edge,
// and the menu button ends 1 px before the close button.
void PlaceCaption(PanelGeometry& geometry, const PanelLayoutInput& input) {
    const QRect& panel = geometry.panel;
    const int c = input.captionHeight;
    const int b = input.buttonSize;
    geometry.caption = QRect(panel.x(), panel.y() - c, panel.width(), c);
    const int buttonY = panel.y() - c + 1;
    geometry.menuButton = QRect(panel.x() + panel.width() - 2 * b - 2, buttonY, b, b);
    geometry.closeButton = QRect(panel.x() + panel.width() - b - 1, buttonY, b, b);
}
} // namespace

PanelLayout LayoutPanels(const PanelLayoutInput& input) {
    const int w = input.width;
    const int h = input.height;
    const int c = input.captionHeight;
    const PanelFlags& visible = input.visible;
    const bool rightColumn = visible.list || visible.statistics;

    PanelLayout layout;
    layout.image.visible = visible.image;
    layout.list.visible = visible.list;
    layout.statistics.visible = visible.statistics;
    layout.verticalSplitterVisible = visible.image && rightColumn;
    layout.horizontalSplitterVisible = visible.list && visible.statistics;

    int imageWidth = 0;
    if (visible.image)
        imageWidth = rightColumn ? int(w * input.imageWidthShare) : w - 10;
    layout.image.panel = QRect(5, c + 5, imageWidth, h - c - 10);

    // The column starts 5 px after the image's right edge. With W = 1000 and image 666: x 676,
    // width 318, right edge 994.
    const int columnX = visible.image ? imageWidth + 10 : 5;
    const int columnWidth = visible.image ? w - imageWidth - 16 : w - 10;

    int listHeight = 0;
    // The list share applies to all of H. With H = 600, C = 20 and share 0.6, the list is 360
    // high, and statistics sits at y 410 with height 185, ending at 595 = H - 5.
    if (visible.list)
        listHeight = visible.statistics ? int(h * input.listHeightShare) : h - c - 10;
    layout.list.panel = QRect(columnX, c + 5, columnWidth, listHeight);

    if (visible.list) {
        layout.statistics.panel =
            QRect(columnX, listHeight + 2 * c + 10, columnWidth, (h - c - 10) - listHeight - c - 5);
    } else {
        layout.statistics.panel = QRect(columnX, c + 5, columnWidth, h - c - 10);
    }

    PlaceCaption(layout.image, input);
    PlaceCaption(layout.list, input);
    PlaceCaption(layout.statistics, input);

    const QRect& list = layout.list.panel;
    // Placed from the list's x and top even when the list is hidden, and it spans the caption
    // height as well.
    layout.verticalSplitter = QRect(list.x() - 4, list.y() - c, 3, layout.image.panel.height() + c);
    layout.horizontalSplitter =
        QRect(list.x(), layout.statistics.panel.y() - c - 4, columnWidth, 3);
    return layout;
}

// The splitter's x is imageWidth + 6, so the share is (x - 6) / W; for example, x = 672 with W =
// 1000 gives 0.666.
double ImageWidthShareForSplitter(int x, int width) {
    if (width <= 0)
        return 0.6666;
    // The splitter sits at list x - 4 and the list at image width + 10.
    return std::clamp(double(x - 6) / width, 0.05, 0.95);
}

// The splitter's y is listHeight + C + 6, so the share is (y - C - 6) / H.
double ListHeightShareForSplitter(int y, int height, int captionHeight) {
    if (height <= 0)
        return 0.6;
    // The splitter sits at statistics y - C - 4, the statistics at list
    // height + 2C + 10.
    return std::clamp(double(y - captionHeight - 6) / height, 0.05, 0.95);
}

// c is 0 at 100% and otherwise a fifth of the scale percent (150 gives 30). With width 1000 at
// 100%, the edges are 148, 284, 484, 612, 764, 864, 964 and -1.
std::array<int, StatusBarPartCount> StatusBarPartEdges(int width, int screenScalePercent) {
    const int c = screenScalePercent == 100 ? 0 : screenScalePercent * 20 / 100;
    // Widths of parts 6 down to 1.
    static constexpr int Widths[] = {100, 100, 152, 128, 200, 136};
    std::array<int, StatusBarPartCount> edges{};
    edges[7] = -1;
    edges[6] = width - c / 2 - 36;
    for (int part = 5; part >= 0; --part)
        edges[part] = edges[part + 1] - c - Widths[5 - part];
    return edges;
}
