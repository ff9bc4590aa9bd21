#include "shell/panel_layout.h"

#include <gtest/gtest.h>

namespace {

struct LayoutCase {
    const char* name;
    PanelFlags visible;
    QRect image, list, statistics;
    bool verticalSplitter, horizontalSplitter;
};

// A 1000 x 600 container with captions of 20 pixels; the expected rectangles
// are worked out by hand from the rules: panels 5 pixels from the edges and 5
// below their captions, the image panel 0.6666 of the width, the list 0.6 of
// the height.
TEST(LayoutPanels, PlacesEveryCombinationOfVisiblePanels) {
    const LayoutCase cases[] = {
        {"all three",
         {true, true, true},
         {5, 25, 666, 570},
         {676, 25, 318, 360},
         {676, 410, 318, 185},
         true,
         true},
        {"list and statistics hidden",
         {true, false, false},
         {5, 25, 990, 570},
         {},
         {},
         false,
         false},
        {"only statistics",
         {false, false, true},
         {5, 25, 0, 570},
         {5, 25, 990, 0},
         {5, 25, 990, 570},
         false,
         false},
        {"image and statistics",
         {true, false, true},
         {5, 25, 666, 570},
         {676, 25, 318, 0},
         {676, 25, 318, 570},
         true,
         false},
        {"image hidden",
         {false, true, true},
         {5, 25, 0, 570},
         {5, 25, 990, 360},
         {5, 410, 990, 185},
         false,
         true},
        {"only the list",
         {false, true, false},
         {5, 25, 0, 570},
         {5, 25, 990, 570},
         {},
         false,
         false},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        PanelLayoutInput input;
        input.width = 1000;
        input.height = 600;
        input.captionHeight = 20;
        input.buttonSize = 18;
        input.visible = c.visible;
        const PanelLayout layout = LayoutPanels(input);
        EXPECT_EQ(layout.image.visible, c.visible.image);
        EXPECT_EQ(layout.list.visible, c.visible.list);
        EXPECT_EQ(layout.statistics.visible, c.visible.statistics);
        if (c.visible.image)
            EXPECT_EQ(layout.image.panel, c.image);
        else
            EXPECT_EQ(layout.image.panel.width(), 0);
        if (c.visible.list)
            EXPECT_EQ(layout.list.panel, c.list);
        else
            EXPECT_EQ(layout.list.panel.height(), 0);
        if (c.visible.statistics) {
            EXPECT_EQ(layout.statistics.panel, c.statistics);
        }
        EXPECT_EQ(layout.verticalSplitterVisible, c.verticalSplitter);
        EXPECT_EQ(layout.horizontalSplitterVisible, c.horizontalSplitter);
    }
}

TEST(LayoutPanels, PlacesCaptionsButtonsAndSplittersAroundThePanels) {
    PanelLayoutInput input;
    input.width = 1000;
    input.height = 600;
    input.captionHeight = 20;
    input.buttonSize = 18;
    const PanelLayout layout = LayoutPanels(input);

    EXPECT_EQ(layout.image.caption, QRect(5, 5, 666, 20));
    EXPECT_EQ(layout.image.menuButton, QRect(633, 6, 18, 18));
    EXPECT_EQ(layout.image.closeButton, QRect(652, 6, 18, 18));
    EXPECT_EQ(layout.statistics.closeButton, QRect(975, 391, 18, 18));
    // Splitters fill the gaps: between the image and the column, between the
    // list and the statistics' caption.
    EXPECT_EQ(layout.verticalSplitter, QRect(672, 5, 3, 590));
    EXPECT_EQ(layout.horizontalSplitter, QRect(676, 386, 318, 3));
    EXPECT_GT(layout.verticalSplitter.left(), layout.image.panel.right());
    EXPECT_LT(layout.verticalSplitter.right(), layout.list.panel.left());
    EXPECT_GT(layout.horizontalSplitter.top(), layout.list.panel.bottom());
    EXPECT_LT(layout.horizontalSplitter.bottom(), layout.statistics.caption.top());
    // Both columns end on the same line.
    EXPECT_EQ(layout.image.panel.bottom(), layout.statistics.panel.bottom());
}

// Dragging a splitter to where the layout put it gives back the share it was
// laid out with, to within one pixel of the container.
TEST(LayoutPanels, SplitterPositionsGiveBackTheirShares) {
    for (const double share : {0.2, 0.5, 0.6666, 0.8}) {
        for (const int size : {400, 1000, 2561}) {
            SCOPED_TRACE(testing::Message() << share << " of " << size);
            PanelLayoutInput input;
            input.width = size;
            input.height = size;
            input.captionHeight = 22;
            input.buttonSize = 20;
            input.imageWidthShare = share;
            input.listHeightShare = share;
            const PanelLayout layout = LayoutPanels(input);
            EXPECT_NEAR(ImageWidthShareForSplitter(layout.verticalSplitter.x(), size), share,
                        1.0 / size);
            EXPECT_NEAR(ListHeightShareForSplitter(layout.horizontalSplitter.y(), size, 22), share,
                        1.0 / size);
        }
    }
    // A splitter dragged past the edge leaves both sides some room.
    EXPECT_DOUBLE_EQ(ImageWidthShareForSplitter(-50, 1000), 0.05);
    EXPECT_DOUBLE_EQ(ListHeightShareForSplitter(5000, 1000, 20), 0.95);
}

TEST(StatusBarPartEdges, EndsEachPartAtItsFixedWidthPlusTheScaleAllowance) {
    struct Case {
        int width, scale;
        std::array<int, StatusBarPartCount> edges;
    };
    const Case cases[] = {
        {1200, 100, {348, 484, 684, 812, 964, 1064, 1164, -1}},
        // c = 150 x 20 / 100 = 30; part 7 ends at 1200 - 15 - 36.
        {1200, 150, {153, 319, 549, 707, 889, 1019, 1149, -1}},
        // c = 125 x 20 / 100 = 25; 25 / 2 truncates to 12.
        {900, 125, {-114, 47, 272, 425, 602, 727, 852, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.scale << "%");
        EXPECT_EQ(StatusBarPartEdges(c.width, c.scale), c.edges);
    }
}

} // namespace
