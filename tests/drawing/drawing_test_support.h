// Shared helpers of the drawing tests: a clean document and settings per
// test, canvases of a known colour, objects built point by point, and
// screenshots for a person to look at.
#pragma once

#include "measure/object_drawing.h"
#include "model/document.h"
#include "model/settings.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace drawing_test {

inline const QColor Background(10, 20, 30);
// Every channel different, so a swapped red and blue shows.
inline const QColor ObjectColour(230, 120, 40);
inline const ColorRef ObjectColorRef = MakeColorRef(230, 120, 40);

class DrawingFixture : public testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        ResetProcessDocument();
        ResetProcessSettings();
    }
};

inline QImage Canvas(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(Background);
    return image;
}

inline MeasureObject MakeObject(ToolType type, std::vector<QPointF> points,
                                std::optional<QPointF> aux = std::nullopt) {
    MeasureObject object;
    object.toolType = type;
    object.color = ObjectColorRef;
    object.points = std::move(points);
    if (aux) {
        object.auxX = aux->x();
        object.auxY = aux->y();
    }
    return object;
}

// Colour of a pixel without alpha, for comparisons.
inline QColor PixelAt(const QImage& image, QPoint at) {
    return QColor(image.pixel(at)).toRgb();
}

inline QString Describe(const QColor& colour) {
    return QStringLiteral("(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// Writes the image under $ORVALIS_SCREENSHOT_DIR when that is set.
inline void SaveScreenshot(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("ORVALIS_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name));
}

} // namespace drawing_test
