// A document with an image, a binary layer tied to the image's pixels and a
// handful of objects, and comparisons of everything a geometric transform
// moves.
#pragma once

#include "core/document_fixture.h"
#include "imaging_test_support.h"

#include "imaging/display_image.h"
#include "measure/compute_measures.h"
#include "model/tool_type.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <vector>

namespace imaging_test {

// Everything a geometric transform changes, copied out of the document.
struct DocumentState {
    QImage image;
    std::vector<uint8_t> layer;
    std::array<QPointF, 4> frameCorners{};
    QPointF origin;
    int width = 0;
    int height = 0;
    double pixelsPerUnit = 0;
    ObjectList objects;

    static DocumentState Of(const Document& d) {
        return {d.image.copy(), d.binaryLayer.pixels,        d.frameCorners, d.origin, d.width,
                d.height,       d.calibration.pixelsPerUnit, d.objects};
    }
};

inline void ExpectSameObjects(const ObjectList& actual, const ObjectList& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    auto a = actual.begin();
    for (const MeasureObject& e : expected) {
        SCOPED_TRACE(e.label.toStdString());
        EXPECT_EQ(a->guid, e.guid);
        EXPECT_EQ(a->toolType, e.toolType);
        EXPECT_EQ(a->label, e.label);
        EXPECT_EQ(a->points, e.points);
        EXPECT_EQ(a->auxX, e.auxX);
        EXPECT_EQ(a->auxY, e.auxY);
        EXPECT_EQ(a->infoAnchorX, e.infoAnchorX);
        EXPECT_EQ(a->infoAnchorY, e.infoAnchorY);
        for (int slot = 0; slot < MeasureSlotCount; ++slot) {
            const double x = a->measures[slot], y = e.measures[slot];
            EXPECT_NEAR(x, y, 1e-9 * std::max(1.0, std::abs(y))) << "slot " << slot;
        }
        ++a;
    }
}

inline void ExpectSameState(const DocumentState& actual, const DocumentState& expected) {
    EXPECT_TRUE(SamePixels(actual.image, expected.image));
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.layer, expected.layer);
    EXPECT_EQ(actual.frameCorners, expected.frameCorners);
    EXPECT_EQ(actual.origin, expected.origin);
    EXPECT_EQ(actual.pixelsPerUnit, expected.pixelsPerUnit);
    ExpectSameObjects(actual.objects, expected.objects);
}

// The layer a pixel's bytes decide: set where blue exceeds red, so every
// transform that moves pixels and layer together keeps this relation.
inline std::vector<uint8_t> LayerOfPixels(const QImage& image) {
    std::vector<uint8_t> layer;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uint8_t* p = image.constScanLine(y) + 3 * x;
            layer.push_back(p[0] > p[2] ? 255 : 0);
        }
    return layer;
}

class TransformTest : public DocumentTest {
protected:
    // A random image with its layer, an origin off its default place, and
    // objects of several kinds at coordinates that transforms keep exact.
    void OpenDocument(int width, int height, bool withUnitLine = false) {
        OpenImage(width, height);
        document().calibration = Calibration();
        document().objects.clear();
        document().image = RandomImage(width, height, 17u + width);
        document().binaryLayer.pixels = LayerOfPixels(document().image);
        document().binaryLayer.lowerThreshold = 12;
        document().binaryLayer.upperThreshold = 140;
        RefreshDisplayImage(); // objects sample their intensities from it
        document().origin = QPointF(3.5, height - 2.25);
        document().frameCorners = {QPointF(1, 2), QPointF(width - 3, 1), QPointF(2, height - 1),
                                   QPointF(width - 1, height - 2)};
        if (withUnitLine) {
            SetUnitDialogHook([](const UnitDialogRequest&) {
                return std::optional<UnitDialogChoice>(
                    UnitDialogChoice{2.0, QStringLiteral("millimeter (mm)"), false});
            });
            Draw(tool::Unit, {QPointF(2, 3), QPointF(2, 11)}); // 8 pixels = 2 mm
        }
        Draw(tool::Length, {QPointF(1.5, 2.25), QPointF(9.75, 5)});
        Draw(tool::Rectangle, {QPointF(2, 1.5), QPointF(7.5, 4)});
        Draw(tool::Angle, {QPointF(1, 5), QPointF(4.5, 2), QPointF(8, 5.25)});
        Draw(tool::Area, {QPointF(1, 1), QPointF(6, 1.5), QPointF(5, 5), QPointF(1.25, 4)});
        Draw(tool::Circle, {QPointF(4, 3), QPointF(6, 3.5)});
        Draw(tool::Marker1, {QPointF(10, 6)});
        Draw(tool::Path, {QPointF(0.5, 0.5), QPointF(3, 6), QPointF(11, 2)});
        document().modified = false;
        ClearUndo();
    }

    MeasureObject& Listed(ToolType type) {
        for (MeasureObject& object : document().objects)
            if (object.toolType == type)
                return object;
        ADD_FAILURE() << "no object of type " << type;
        return document().objects.front();
    }
};

} // namespace imaging_test
