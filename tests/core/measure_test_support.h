// Shared helpers of the measure tests: a clean document and settings per
// test, a uniform display image, and a scoped locale for number text.
#pragma once

#include "support/environment_locale.h"

#include "measure/compute_measures.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"
#include "model/undo_stack.h"
#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace measure_test {

// Resets the process-wide document, settings and hooks before and after.
class MeasureFixture : public testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        ClearUndo();
        ResetProcessDocument();
        ResetProcessSettings();
        SetBarcodeRegionReader(nullptr);
    }

    // A document with a width x height image of one colour, shown unchanged.
    static void UseUniformImage(int width, int height, QColor colour) {
        Document& document = TheDocument();
        document.image = QImage(width, height, QImage::Format_BGR888);
        document.image.fill(colour);
        document.displayImage = document.image;
        document.width = width;
        document.height = height;
        document.origin = QPointF(0, height);
        document.view.imageWindowExists = true;
    }
};

// Counts the notifications the measure code sends.
class MeasureEvents : public DocumentObserver {
public:
    MeasureEvents() { AddDocumentObserver(this); }
    ~MeasureEvents() override { RemoveDocumentObserver(this); }
    MeasureEvents(const MeasureEvents&) = delete;
    MeasureEvents& operator=(const MeasureEvents&) = delete;

    void objectRowChanged(const MeasureObject&) override { ++rowChanges; }
    void totalAreaChanged() override { ++totalAreaChanges; }
    void statisticsInvalidated(bool refreshNow) override {
        ++statisticsInvalidations;
        statisticsRefreshed = statisticsRefreshed || refreshNow;
    }
    void cropRectangleSized(int width, int height) override {
        cropSizes.emplace_back(width, height);
    }

    int rowChanges = 0;
    int totalAreaChanges = 0;
    int statisticsInvalidations = 0;
    bool statisticsRefreshed = false;
    std::vector<std::pair<int, int>> cropSizes;
};

inline MeasureObject MakeObject(ToolType type, std::vector<QPointF> points) {
    MeasureObject object;
    object.toolType = type;
    object.points = std::move(points);
    return object;
}

} // namespace measure_test
