// A fresh process state for every test, an observer that records what the
// windows would be told, and helpers that draw objects the way the tools do.
#pragma once

#include "measure/calibration_operations.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"
#include "model/undo_stack.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QUuid>

#include <initializer_list>
#include <vector>

// Each override stores what it is told: GUIDs and flags are appended in arrival order and the
// parameterless notifications bump counters, so a test can check which notifications an operation
// sent, how many times, and in what order.
class RecordingObserver : public DocumentObserver {
public:
    std::vector<QUuid> rowsChanged;
    std::vector<QUuid> rowsRemoved;
    std::vector<QUuid> rowSelectionChanges;
    std::vector<bool> statisticsRefreshes; // the refreshNow flag of each
    std::vector<int> selectionCounts;
    std::vector<ToolType> tools;
    int viewInvalidations = 0;
    int displayImageInvalidations = 0;
    int documentChanges = 0;
    int documentResets = 0;
    int totalAreaChanges = 0;

    void objectRowChanged(const MeasureObject& object) override {
        rowsChanged.push_back(object.guid);
    }
    void objectRowRemoved(const QUuid& guid) override { rowsRemoved.push_back(guid); }
    void objectRowSelectionChanged(const MeasureObject& object) override {
        rowSelectionChanges.push_back(object.guid);
    }
    void statisticsInvalidated(bool refreshNow) override {
        statisticsRefreshes.push_back(refreshNow);
    }
    void viewInvalidated(const QRectF&) override { ++viewInvalidations; }
    void displayImagesInvalidated() override { ++displayImageInvalidations; }
    void documentChanged() override { ++documentChanges; }
    void documentReset() override { ++documentResets; }
    void currentToolChanged(ToolType type) override { tools.push_back(type); }
    void selectionCountChanged(int count) override { selectionCounts.push_back(count); }
    void totalAreaChanged() override { ++totalAreaChanges; }

    // Assigning a default-constructed observer empties every vector and zeroes every counter at
    // once; the object's address does not change, so the registration made in SetUp still refers
    // to it.
    void clear() { *this = RecordingObserver(); }
};

class DocumentTest : public testing::Test {
protected:
    // The resets run before the observer is added, so anything they notify is not recorded and
    // each test starts with empty records.
    void SetUp() override {
        ResetProcessDocument();
        ResetProcessSettings();
        ClearUndo();
        TheObjectHooks() = ObjectHooks();
        SetUnitDialogHook(nullptr);
        AddDocumentObserver(&observer);
    }
    void TearDown() override {
        // The observer is removed first so the resets below do not reach it; the following lines
        // undo the encoding, memory budget, compression hook and allocation failures a test may
        // have set, and wait for snapshot work before the document is reset.
        RemoveDocumentObserver(&observer);
        ClearUndo();
        SetUndoImageEncoding(DefaultUndoImageEncoding);
        SetSnapshotMemoryBudget(DefaultSnapshotMemoryBudget());
        image_snapshot_testing::SetCompressionHook(nullptr);
        WaitForSnapshotWork();
        undo_testing::FailAllocations(0, 0);
        SetUnitDialogHook(nullptr);
        ResetProcessDocument();
        ResetProcessSettings();
    }

    static Document& document() { return TheDocument(); }

    // An image window showing a width x height image with a pattern in which
    // every pixel differs from its neighbours, and no objects.
    static void OpenImage(int width = 64, int height = 48) {
        QImage image(width, height, QImage::Format_BGR888);
        // Byte i of row y is i * 7 + y * 13 cut to a byte: row 0 begins 0, 7, 14, 21 and row 1
        // begins 13.
        for (int y = 0; y < height; ++y) {
            uchar* row = image.scanLine(y);
            for (int i = 0; i < width * 3; ++i)
                row[i] = static_cast<uchar>(i * 7 + y * 13);
        }
        Document& d = TheDocument();
        d.image = image;
        d.width = width;
        d.height = height;
        // The origin at the bottom-left corner makes calibrated Y count upwards from the image's
        // bottom edge.
        d.origin = QPointF(0, height);
        d.frameCorners = {QPointF(0, 0), QPointF(width, 0), QPointF(0, height),
                          QPointF(width, height)};
        d.view.imageWindowExists = true;
    }

    // Draws an object with the given tool as the mouse would and finalises it.
    static MeasureObject* Draw(ToolType type, std::initializer_list<QPointF> points,
                               bool recordUndo = true) {
        Document& d = TheDocument();
        d.currentTool = type;
        // CreateObject is given the number of points this tool needs to finish; the given points
        // then replace the object's own, and it becomes the object under construction for
        // FinaliseObject to complete, with or without an undo record.
        MeasureObject object = CreateObject(PointsToFinish(type));
        object.points.assign(points.begin(), points.end());
        d.objectUnderConstruction = std::move(object);
        return FinaliseObject(recordUndo);
    }

    static std::vector<QUuid> ListedGuids() {
        // GUIDs in the order the document's object list holds them, for comparing that order with
        // an expected one.
        std::vector<QUuid> guids;
        for (const MeasureObject& object : TheDocument().objects)
            guids.push_back(object.guid);
        return guids;
    }

    RecordingObserver observer;
};
