// How the layer shows: the composite for every combination of the two flags,
// the display commands with their undo entries, and the saved thumbnail.
#include "files/test_document_file_support.h"
#include "test_binarize_support.h"

#include "binary/binary_display.h"
#include "imaging/display_image.h"

namespace {

using namespace binary_test;

constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb White = qRgb(255, 255, 255);

// A 13 x 5 display image (rows padded) with a distinct colour per pixel.
QImage Display() {
    QImage image(13, 5, QImage::Format_BGR888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            image.setPixel(x, y, qRgb(x * 19, y * 50, 100 + x + y));
    return image;
}

TEST(CompositeOf, ShowsTheLayerAsTheFlagsSay) {
    const QImage display = Display();
    BinaryLayer layer;
    layer.pixels.assign(13 * 5, 0);
    layer.pixels[0] = 255;      // (0, 0)
    layer.pixels[13 + 7] = 255; // (7, 1)
    auto isSet = [](int x, int y) { return (x == 0 && y == 0) || (x == 7 && y == 1); };

    enum class Shows { Image, Overlay, LayerAlone };
    struct Case {
        const char* name;
        bool hasLayer, overlay, hide;
        Shows shows;
    };
    const Case cases[] = {
        {"no layer", false, true, false, Shows::Image},
        {"no layer, overlay off", false, false, false, Shows::Image},
        {"overlay", true, true, false, Shows::Overlay},
        {"overlay off: the layer alone", true, false, false, Shows::LayerAlone},
        {"hidden", true, true, true, Shows::Image},
        {"hidden, overlay off", true, false, true, Shows::Image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage composite =
            CompositeOf(display, c.hasLayer ? layer : BinaryLayer(), c.overlay, c.hide);
        ASSERT_EQ(composite.size(), display.size());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                const QRgb expected = c.shows == Shows::Image        ? display.pixel(x, y)
                                      : isSet(x, y)                  ? Red
                                      : c.shows == Shows::LayerAlone ? White
                                                                     : display.pixel(x, y);
                ASSERT_EQ(composite.pixel(x, y), expected) << x << "," << y;
            }
        // An earlier composite nothing else holds is written over in place,
        // every pixel of it.
        QImage stale(display.size(), QImage::Format_BGR888);
        stale.fill(Qt::green);
        const uchar* staleBits = stale.constBits();
        const QImage reused = CompositeOf(display, c.hasLayer ? layer : BinaryLayer(), c.overlay,
                                          c.hide, std::move(stale));
        EXPECT_EQ(reused, composite);
        if (c.shows != Shows::Image) {
            EXPECT_EQ(reused.constBits(), staleBits);
        }
    }
    // The overlay never writes into the display image it was made from, not
    // even when offered it for reuse.
    CompositeOf(display, layer, true, false, display);
    CompositeOf(display, layer, false, false, display);
    EXPECT_EQ(display, Display());
    // A layer of another size is not drawn.
    BinaryLayer wrong;
    wrong.pixels.assign(12, 255);
    EXPECT_EQ(CompositeOf(display, wrong, true, false), display);
    EXPECT_TRUE(CompositeOf(QImage(), layer, true, false).isNull());
}

class DisplayCommands : public DocumentTest {
protected:
    void WithLayer() {
        OpenImage(13, 5);
        document().binaryLayer.pixels.assign(13 * 5, 0);
        document().binaryLayer.pixels[20] = 255; // (7, 1)
        document().modified = false;
    }
};

TEST_F(DisplayCommands, DoNothingWithoutALayer) {
    OpenImage(13, 5);
    EXPECT_FALSE(ToggleOverlay(DisplayMenu::Binary));
    EXPECT_FALSE(ToggleOverlay(DisplayMenu::View));
    EXPECT_FALSE(ToggleHide());
    EXPECT_TRUE(TheSettings().overlayBinaryImage);
    EXPECT_FALSE(TheSettings().hideBinaryLayer);
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(document().modified);
}

TEST_F(DisplayCommands, SwitchTheFlagsAndRecordUndoExceptBinaryOverlay) {
    struct Step {
        const char* name;
        std::function<bool()> command;
        bool overlay, hide; // the flags afterwards
        int undoDepth;      // after the step
        QRgb layerPixel, otherPixel;
    };
    WithLayer();
    const QRgb image = DisplayImageOf(document().image, 0, 1).pixel(8, 1);
    TheSettings().hideBinaryLayer = true;
    const Step steps[] = {
        // Overlay off then on; on clears the hide flag.
        {"binary overlay off", [] { return ToggleOverlay(DisplayMenu::Binary); }, false, true, 0, 0,
         0},
        {"view overlay on", [] { return ToggleOverlay(DisplayMenu::View); }, true, false, 1, Red,
         image},
        {"view hide", [] { return ToggleHide(); }, true, true, 2, 0, image},
        {"binary hide", [] { return ToggleHide(); }, true, false, 3, Red, image},
        {"binary overlay off", [] { return ToggleOverlay(DisplayMenu::Binary); }, false, false, 3,
         Red, White},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.command());
        EXPECT_EQ(TheSettings().overlayBinaryImage, step.overlay);
        EXPECT_EQ(TheSettings().hideBinaryLayer, step.hide);
        EXPECT_EQ(UndoDepth(), step.undoDepth);
        EXPECT_TRUE(document().modified);
        if (step.layerPixel != 0) {
            EXPECT_EQ(document().compositeImage.pixel(7, 1), step.layerPixel);
            EXPECT_EQ(document().compositeImage.pixel(8, 1), step.otherPixel);
        }
    }
    // While a script runs no entry is recorded.
    TheSettings().scriptRunning = true;
    ASSERT_TRUE(ToggleHide());
    EXPECT_EQ(UndoDepth(), 3);
}

class Thumbnail : public DocumentFileTest {};

// The saved thumbnail shows the layer even when no view has built a
// composite: red on white with the overlay off.
TEST_F(Thumbnail, ShowsTheLayer) {
    OpenImage(64, 32);
    document().binaryLayer.pixels.assign(64 * 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            document().binaryLayer.pixels[y * 64 + x] = 255; // the left half
    TheSettings().overlayBinaryImage = false;
    ASSERT_TRUE(document().compositeImage.isNull());
    ASSERT_TRUE(SaveDocumentFile(path("layer.orz")));
    QImage thumbnail;
    ASSERT_TRUE(thumbnail.loadFromData(ReadStream(path("layer.orz"), ThumbnailStreamName)));
    ASSERT_EQ(thumbnail.size(), QSize(256, 128));
    EXPECT_EQ(thumbnail.pixel(40, 64), Red);
    EXPECT_EQ(thumbnail.pixel(200, 64), White);
}

} // namespace
