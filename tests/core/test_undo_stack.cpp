/*
 * Tests for the document's undo stack, run on a `DocumentTest` fixture that opens an image,
 * records entries with `RecordUndo`, `Draw` or `RecordObjectEdited`, and then checks the
 * `UndoResult` of `Undo` against the document's state and the observer's counters. The cases cover
 * which kinds merge into one entry, the caps on entry count and on image copies, and exact image
 * snapshots in both encodings. They also cover the binary layer and its compressed form, restored
 * object lists and edits, when recording and undoing are allowed, and how allocation failures
 * shrink the stack from its oldest end.
 */
#include "document/undo_command.h"
#include "imaging/display_image.h"
#include "model/layer_compression.h"
#include "model/undo_stack.h"

#include "document_fixture.h"

#include <QRandomGenerator>

#include <zlib.h>

#include <string>
#include <vector>

namespace {

using UndoStackTest = DocumentTest;

// Returns the kind of each current entry in the order `UndoEntries` yields them, which the
// expected lists show to be newest first.
std::vector<UndoKind> Kinds() {
    std::vector<UndoKind> kinds;
    for (const UndoEntry& entry : UndoEntries())
        kinds.push_back(entry.kind);
    return kinds;
}

// --- Coalescing -------------------------------------------------------------

struct CoalescingCase {
    const char* name;
    std::vector<UndoKind> recorded;
    std::vector<UndoKind> expected; // newest first
};

class UndoCoalescing : public DocumentTest, public testing::WithParamInterface<CoalescingCase> {};

// Records the kinds in order, oldest first, and compares the stack newest first. For
// brightness_then_contrast, {B, B, C, C, B} forms the runs B, C, B, so three entries remain.
TEST_P(UndoCoalescing, SeriesOfTheSameKindRecordOneEntry) {
    OpenImage();
    for (UndoKind kind : GetParam().recorded)
        RecordUndo(kind);
    EXPECT_EQ(Kinds(), GetParam().expected);
}

constexpr UndoKind B = UndoKind::BrightnessChange;
constexpr UndoKind C = UndoKind::ContrastChange;
constexpr UndoKind M = UndoKind::ObjectsMoved;
constexpr UndoKind R = UndoKind::ObjectsReplaced;
constexpr UndoKind I = UndoKind::ImageChange;

// The lambda makes each case's name the test suffix, so names must be unique and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UndoCoalescing,
    testing::Values(CoalescingCase{"brightness_drag", {B, B, B, B}, {B}},
                    CoalescingCase{"contrast_drag", {C, C}, {C}},
                    CoalescingCase{"brightness_then_contrast", {B, B, C, C, B}, {B, C, B}},
                    CoalescingCase{"moves", {M, M, M}, {M}},
                    CoalescingCase{"moves_interrupted", {M, R, M}, {M, R, M}},
                    CoalescingCase{"replacements_do_not_coalesce", {R, R}, {R, R}},
                    CoalescingCase{"images_do_not_coalesce", {I, I}, {I, I}}),
    [](const auto& info) { return std::string(info.param.name); });

// The loop records before each of 48 assignments (13 to 60). Those merge into one entry holding
// 12, the value from before the first change, so a single undo brings back 12 with one
// invalidation and one change notice.
TEST_F(UndoStackTest, BrightnessDragIsUndoneInOneStep) {
    OpenImage();
    document().brightness = 12.0f;
    for (float value = 13.0f; value <= 60.0f; value += 1.0f) {
        RecordUndo(UndoKind::BrightnessChange);
        document().brightness = value;
    }
    EXPECT_EQ(Undo(), UndoResult::ImageStateChanged);
    EXPECT_EQ(document().brightness, 12.0f);
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_EQ(observer.displayImageInvalidations, 1);
    EXPECT_EQ(observer.documentChanges, 1);
}

// --- Limits -----------------------------------------------------------------

TEST_F(UndoStackTest, OnlyTheNewest33ObjectAdditionsCanBeUndone) {
    // Each `Draw` here adds one entry. After 35 draws the depth sits at `MaxUndoEntries`, so 33
    // undos succeed, the next finds nothing, and the two oldest markers are the last two of the
    // newest-first list.
    OpenImage();
    for (int i = 0; i < 35; ++i)
        ASSERT_NE(Draw(tool::Marker1, {QPointF(i, i)}), nullptr);
    ASSERT_EQ(UndoDepth(), MaxUndoEntries);

    const std::vector<QUuid> all = ListedGuids(); // newest first
    for (int i = 0; i < MaxUndoEntries; ++i)
        EXPECT_EQ(Undo(), UndoResult::ObjectsChanged);
    EXPECT_EQ(Undo(), UndoResult::Nothing);
    // The two oldest additions lost their entries and stay.
    EXPECT_EQ(ListedGuids(), std::vector<QUuid>(all.end() - 2, all.end()));
}

// `before[i]` is the image just before operation i, and the first byte changes in place after each
// record. Fourteen image pushes leave 13 entries, so `before[0]` is never restored.
TEST_F(UndoStackTest, FourteenImageOperationsLeaveThirteenImageEntries) {
    OpenImage(31, 17);
    std::vector<QImage> before;
    for (int i = 0; i < 14; ++i) {
        before.push_back(document().image.copy());
        RecordUndo(UndoKind::ImageChange);
        document().image.scanLine(0)[0] = static_cast<uchar>(200 + i); // in place
    }
    ASSERT_EQ(UndoDepth(), 13);
    for (const UndoEntry& entry : UndoEntries())
        EXPECT_TRUE(entry.hasImage());

    // Each undo brings back the image from before its operation; the first
    // operation's entry was the one dropped.
    for (int i = 13; i >= 1; --i) {
        // With i counting down from 13, each undo must match the copy taken before that operation.
        ASSERT_EQ(Undo(), UndoResult::ImageStateChanged);
        EXPECT_EQ(document().image, before[i]) << "operation " << i;
    }
    EXPECT_EQ(UndoDepth(), 0);
}

// The single oldest entry goes, whatever its kind: one entry per push.
// Regression: undo used to discard the display image and then recompute, so
// without a view every intensity measure came back missing.
TEST_F(UndoStackTest, UndoOfAnImageChangeMeasuresIntensitiesOnTheRestoredImage) {
    // A white 20 x 20 image gives the area an average intensity of 1.0. After recording, the image
    // turns black and is recomputed to 0.0, and the undo must measure the restored white pixels to
    // get 1.0 again.
    OpenImage(20, 20);
    document().image.fill(Qt::white);
    document().displayImage = document().image;
    const MeasureObject* area =
        Draw(tool::Area, {QPointF(2, 2), QPointF(12, 2), QPointF(12, 12), QPointF(2, 12)});
    ASSERT_DOUBLE_EQ(area->measure(column::AvgIntensity), 1.0);

    // The display image is set equal to the image on both sides of the record, so the measure
    // depends only on which image undo restores.
    RecordUndo(UndoKind::ImageChange);
    document().image.fill(Qt::black);
    document().displayImage = document().image;
    RecomputeAll(false);
    ASSERT_DOUBLE_EQ(area->measure(column::AvgIntensity), 0.0);

    EXPECT_EQ(Undo(), UndoResult::ImageStateChanged);
    EXPECT_DOUBLE_EQ(area->measure(column::AvgIntensity), 1.0);
    EXPECT_GE(observer.displayImageInvalidations, 1);
}

// One replacement entry plus 13 image entries gives depth 14. The 14th image push removes just the
// oldest entry, the replacement, so depth stays 14 and every entry is an image entry.
TEST_F(UndoStackTest, APushDropsOnlyTheOldestEntryWhenImagesExceedTheLimit) {
    OpenImage(8, 8);
    RecordUndo(UndoKind::ObjectsReplaced);
    for (int i = 0; i < 13; ++i)
        RecordUndo(UndoKind::ImageChange);
    ASSERT_EQ(UndoDepth(), 14); // 13 image copies: not more than 12 before the last push

    RecordUndo(UndoKind::ImageChange);
    EXPECT_EQ(UndoDepth(), 14);
    EXPECT_EQ(Kinds(), std::vector<UndoKind>(14, I));
}

// --- Image snapshots ----------------------------------------------------------

class ImageSnapshotTest : public DocumentTest,
                          public testing::WithParamInterface<ImageSnapshotEncoding> {};

// Each encoding gets its own run. The pointer comes from `bits()` before the snapshot, and the
// writes after `RecordUndo` must not reach the saved copy.
TEST_P(ImageSnapshotTest, WritesThroughAnEarlierPointerDoNotReachTheSnapshot) {
    SetUndoImageEncoding(GetParam());
    OpenImage(37, 11); // odd width: rows carry padding
    const QImage original = document().image.copy();
    uchar* pixels = document().image.bits(); // fetched before the snapshot
    RecordUndo(UndoKind::ImageChange);
    // 37 pixels of 3 bytes each clear exactly the first row's pixel bytes of a BGR888 image.
    for (int i = 0; i < 37 * 3; ++i)
        pixels[i] = 0;

    ASSERT_EQ(Undo(), UndoResult::ImageStateChanged);
    EXPECT_EQ(document().image, original);
    EXPECT_EQ(document().image.format(), QImage::Format_BGR888);
}

// Every field changed after the record must come back. The origin is expected at (0, 30), the
// value from before the change, not the (3, 4) set afterwards.
TEST_P(ImageSnapshotTest, RestoresSizeCornersOriginAndDisplaySettings) {
    SetUndoImageEncoding(GetParam());
    OpenImage(40, 30);
    document().brightness = 6.0f;
    document().contrast = 1.5f;
    document().displayImage = document().image;
    const QImage original = document().image.copy();
    const auto corners = document().frameCorners;

    RecordUndo(UndoKind::ImageChange);
    document().image = original.scaled(80, 61); // a resize
    document().width = 80;
    document().height = 61;
    document().origin = QPointF(3, 4);
    document().frameCorners = {QPointF(1, 1), QPointF(2, 2), QPointF(3, 3), QPointF(4, 4)};
    document().brightness = 0.0f;
    document().contrast = 1.0f;

    ASSERT_EQ(Undo(), UndoResult::ImageStateChanged);
    EXPECT_EQ(document().image, original);
    EXPECT_EQ(document().width, 40);
    EXPECT_EQ(document().height, 30);
    EXPECT_EQ(document().origin, QPointF(0, 30));
    EXPECT_EQ(document().frameCorners, corners);
    EXPECT_EQ(document().brightness, 6.0f);
    EXPECT_EQ(document().contrast, 1.5f);
    // The display image is rebuilt from the restored image and settings.
    EXPECT_EQ(document().displayImage, DisplayImageOf(original, 6.0f, 1.5f));
}

// The ARGB32 fill with colour (10, 20, 30) and alpha 255 must read back as the same colour from a
// BGR888 image, whose byte order puts blue at offset 0 of each pixel.
TEST_P(ImageSnapshotTest, NonBgrImagesAreSavedAsBgr) {
    QImage image(9, 5, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    const ImageSnapshot snapshot = ImageSnapshot::take(image, GetParam());
    const QImage restored = snapshot.restore();
    ASSERT_EQ(restored.format(), QImage::Format_BGR888);
    EXPECT_EQ(restored.pixel(8, 4), qRgb(10, 20, 30));
    EXPECT_EQ(restored.constScanLine(4)[8 * 3], 30); // blue first
}

INSTANTIATE_TEST_SUITE_P(Encodings, ImageSnapshotTest,
                         testing::Values(ImageSnapshotEncoding::Plain,
                                         ImageSnapshotEncoding::Deflate),
                         [](const auto& info) {
                             // Fixed suffixes, one per encoding value, name the two
                             // instantiations.
                             return info.param == ImageSnapshotEncoding::Plain ? "Plain"
                                                                               : "Deflate";
                         });

// Seeded noise gives deflate little to gain, so any loss in the round trip shows. Each 101-pixel
// row holds 303 data bytes, and Qt pads it to 304, so the odd width also exercises row padding.
TEST(ImageSnapshot, DeflateRoundTripIsExactOnNoise) {
    QImage image(101, 67, QImage::Format_BGR888);
    // A fixed seed makes every run produce the same image.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int i = 0; i < image.width() * 3; ++i)
            image.scanLine(y)[i] = static_cast<uchar>(random.bounded(256));
    const ImageSnapshot snapshot = ImageSnapshot::take(image, ImageSnapshotEncoding::Deflate);
    EXPECT_EQ(snapshot.restore(), image);
    EXPECT_EQ(ImageSnapshot::take(image, ImageSnapshotEncoding::Plain).restore(), image);
}

// --- Binary layer -------------------------------------------------------------

struct LayerCase {
    const char* name;
    std::vector<uint8_t> pixels;
};

// Seeding with the size fixes each size's sequence. Binary layers hold only 0 or 255; otherwise
// any byte value can appear.
std::vector<uint8_t> RandomLayer(size_t size, bool binary) {
    std::vector<uint8_t> pixels(size);
    QRandomGenerator random(static_cast<quint32>(size));
    for (uint8_t& pixel : pixels)
        pixel = binary ? (random.bounded(2) ? 255 : 0) : static_cast<uint8_t>(random.bounded(256));
    return pixels;
}

class BinaryLayerUndo : public DocumentTest, public testing::WithParamInterface<LayerCase> {};

// After the record, the layer grows by 3 bytes of 255 and its thresholds change. Undo must restore
// the original bytes and both thresholds exactly for every case, from one byte up to a 640 x 480
// random layer.
TEST_P(BinaryLayerUndo, RoundTripIsExact) {
    OpenImage();
    BinaryLayer& layer = document().binaryLayer;
    layer.pixels = GetParam().pixels;
    layer.lowerThreshold = 40;
    layer.upperThreshold = 180;
    RecordUndo(UndoKind::BinaryLayerChange);
    // Growing the buffer checks that undo restores the old length, not just the old contents.
    layer.pixels.assign(layer.pixels.size() + 3, 255);
    layer.lowerThreshold = 1;
    layer.upperThreshold = 2;

    ASSERT_EQ(Undo(), UndoResult::ImageStateChanged);
    EXPECT_EQ(layer.pixels, GetParam().pixels);
    EXPECT_EQ(layer.lowerThreshold, 40);
    EXPECT_EQ(layer.upperThreshold, 180);
}

// Tiny and incompressible layers compress to more than 1.4 times their size.
INSTANTIATE_TEST_SUITE_P(
    Layers, BinaryLayerUndo,
    testing::Values(LayerCase{"one_byte", {255}}, LayerCase{"five_bytes", {0, 255, 0, 0, 255}},
                    LayerCase{"random_bytes", RandomLayer(23, false)},
                    LayerCase{"random_binary_image", RandomLayer(640 * 480, true)},
                    LayerCase{"blank_image", std::vector<uint8_t>(5477 * 11, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// The record happens before any layer exists, so undo removes the layer. The thresholds set
// afterwards, 90 and 255, remain as they are.
TEST_F(UndoStackTest, UndoingTheFirstLayerRemovesItAndKeepsTheThresholds) {
    OpenImage();
    RecordUndo(UndoKind::BinaryLayerChange); // no layer yet
    document().binaryLayer.pixels.assign(64 * 48, 255);
    document().binaryLayer.lowerThreshold = 90;
    document().binaryLayer.upperThreshold = 255;

    ASSERT_EQ(Undo(), UndoResult::ImageStateChanged);
    EXPECT_FALSE(document().binaryLayer.exists());
    EXPECT_EQ(document().binaryLayer.lowerThreshold, 90);
    EXPECT_EQ(document().binaryLayer.upperThreshold, 255);
}

// Only the intact stream with its exact length of 1000 is accepted. Claims one byte off either
// way, a negative length, a damaged or cut stream, and an empty stream with length 0 are all
// refused.
TEST(LayerCompression, DamagedOrImplausibleStreamsAreRefused) {
    const std::vector<uint8_t> pixels = RandomLayer(1000, true);
    const std::vector<uint8_t> good = *CompressLayer(pixels);
    std::vector<uint8_t> flipped = good;
    // XOR with 0x55 flips four bits of the middle byte.
    flipped[flipped.size() / 2] ^= 0x55;
    const std::vector<uint8_t> truncated(good.begin(), good.end() - 5);

    EXPECT_EQ(UncompressLayer(good, 1000), pixels);
    EXPECT_FALSE(UncompressLayer(good, 999));  // stream longer than claimed
    EXPECT_FALSE(UncompressLayer(good, 1001)); // shorter than claimed
    // A negative claimed length is refused even though the stream itself is intact.
    EXPECT_FALSE(UncompressLayer(good, -1));
    EXPECT_FALSE(UncompressLayer(flipped, 1000));
    EXPECT_FALSE(UncompressLayer(truncated, 1000));
    EXPECT_FALSE(UncompressLayer({}, 0));
    // A size no deflate stream of this length can reach is refused before any
    // buffer is allocated.
    EXPECT_FALSE(UncompressLayer(good, int64_t{1} << 40));
}

// --- Objects ------------------------------------------------------------------

TEST_F(UndoStackTest, UndoingAnAdditionAfterTheObjectWasDeletedChangesNothing) {
    // After the added object is unlinked and deleted, undoing its addition still reports
    // `ObjectsChanged` but leaves the list alone and removes no row.
    OpenImage();
    Draw(tool::Marker1, {QPointF(1, 1)}, false);
    MeasureObject* added = Draw(tool::Marker2, {QPointF(2, 2)});
    UnlinkAndDelete(added);
    const std::vector<QUuid> remaining = ListedGuids();
    observer.clear();

    EXPECT_EQ(Undo(), UndoResult::ObjectsChanged);
    EXPECT_EQ(ListedGuids(), remaining);
    EXPECT_TRUE(observer.rowsRemoved.empty());
}

// Undoing a Length addition removes just that object and its row, with one view invalidation and
// one statistics refresh passed `true`.
TEST_F(UndoStackTest, UndoingAnAdditionRemovesTheObjectAndItsRow) {
    OpenImage();
    const QUuid kept = Draw(tool::Marker1, {QPointF(1, 1)}, false)->guid;
    const QUuid added = Draw(tool::Length, {QPointF(2, 2), QPointF(9, 2)})->guid;
    observer.clear();

    EXPECT_EQ(Undo(), UndoResult::ObjectsChanged);
    EXPECT_EQ(ListedGuids(), std::vector<QUuid>{kept});
    EXPECT_EQ(observer.rowsRemoved, std::vector<QUuid>{added});
    EXPECT_EQ(observer.viewInvalidations, 1);
    EXPECT_EQ(observer.statisticsRefreshes, std::vector<bool>{true});
}

// The replacement entry saves the list {first, second}. Undo drops the later marker and its row,
// clears the half-built object, and lists the two markers newest first.
TEST_F(UndoStackTest, RestoringTheListRemovesRowsOfLaterObjects) {
    OpenImage();
    const QUuid first = Draw(tool::Marker1, {QPointF(1, 1)}, false)->guid;
    const QUuid second = Draw(tool::Marker1, {QPointF(2, 1)}, false)->guid;
    RecordUndo(UndoKind::ObjectsReplaced);
    const QUuid later = Draw(tool::Marker2, {QPointF(5, 5)}, false)->guid;
    document().objectUnderConstruction = CreateObject(2);
    observer.clear();

    EXPECT_EQ(Undo(), UndoResult::ObjectsChanged);
    EXPECT_EQ(ListedGuids(), (std::vector<QUuid>{second, first}));
    EXPECT_FALSE(document().objectUnderConstruction);
    EXPECT_EQ(observer.rowsRemoved, std::vector<QUuid>{later});
    // Restored rows are refreshed oldest first, the order they were made in.
    ASSERT_GE(observer.rowsChanged.size(), 2u);
    EXPECT_EQ(observer.rowsChanged[0], first);
    EXPECT_EQ(observer.rowsChanged[1], second);
}

// The edit entry is recorded before a point and a label are added. Undo writes the old contents
// back into the same object, so the `edited` pointer stays valid and the list order is unchanged.
TEST_F(UndoStackTest, UndoingAnEditRestoresTheObjectInPlace) {
    OpenImage();
    Draw(tool::Marker1, {QPointF(1, 1)}, false);
    MeasureObject* edited = Draw(tool::Path, {QPointF(0, 0), QPointF(10, 0)}, false);
    Draw(tool::Marker1, {QPointF(3, 3)}, false);
    const std::vector<QUuid> order = ListedGuids();
    const MeasureObject before = *edited;

    RecordObjectEdited(*edited);
    edited->points.push_back(QPointF(10, 10));
    edited->label = QStringLiteral("edited");
    observer.clear();

    EXPECT_EQ(Undo(), UndoResult::ObjectsChanged);
    EXPECT_EQ(ListedGuids(), order);
    EXPECT_EQ(edited->points, before.points); // same node, old content
    EXPECT_EQ(edited->label, before.label);
    EXPECT_NE(std::find(observer.rowsChanged.begin(), observer.rowsChanged.end(), before.guid),
              observer.rowsChanged.end());
}

// One `EverythingChange` entry covers the image, size, binary layer, objects and calibration.
// Every one of them is changed afterwards and must all come back.
TEST_F(UndoStackTest, EverythingChangeRestoresObjectsImageAndLayer) {
    OpenImage(20, 10);
    Draw(tool::Length, {QPointF(1, 1), QPointF(5, 1)}, false);
    document().binaryLayer.pixels.assign(200, 0);
    document().binaryLayer.lowerThreshold = 7;
    const QImage image = document().image.copy();
    const std::vector<QUuid> objects = ListedGuids();

    document().calibration.pixelsPerUnit = 4.0;
    RecordUndo(UndoKind::EverythingChange);
    document().calibration.pixelsPerUnit = 6.0; // a resize rescales the unit line
    document().image = QImage(30, 25, QImage::Format_BGR888);
    document().image.fill(Qt::gray);
    document().width = 30;
    document().height = 25;
    document().binaryLayer.pixels.assign(750, 255);
    document().binaryLayer.lowerThreshold = 99;
    document().objects.front().points[1] = QPointF(17, 9);
    Draw(tool::Marker1, {QPointF(2, 2)}, false);

    ASSERT_EQ(Undo(), UndoResult::ImageStateChanged);
    EXPECT_EQ(document().image, image);
    EXPECT_EQ(document().width, 20);
    EXPECT_EQ(document().binaryLayer.pixels, std::vector<uint8_t>(200, 0));
    EXPECT_EQ(document().binaryLayer.lowerThreshold, 7);
    EXPECT_EQ(ListedGuids(), objects);
    EXPECT_EQ(document().objects.front().points[1], QPointF(5, 1));
    // The Length from (1, 1) to (5, 1) is 4 pixels long; at 4 pixels per unit that gives 1.0,
    // while the later value of 6 would give about 0.667.
    EXPECT_EQ(document().calibration.pixelsPerUnit, 4.0);
    // The restored objects are measured with the restored calibration.
    EXPECT_DOUBLE_EQ(document().objects.front().measures[slot::Length], 1.0);
}

// --- When undo runs -----------------------------------------------------------

TEST_F(UndoStackTest, NothingIsRecordedWithoutAnImageOrWhileAScriptRuns) {
    // Without an image nothing is recorded. With `scriptRunning` set, image and brightness records
    // are skipped, but an object edit is still recorded.
    RecordUndo(UndoKind::ObjectsReplaced); // no image
    EXPECT_EQ(UndoDepth(), 0);
    OpenImage();
    TheSettings().scriptRunning = true;
    RecordUndo(UndoKind::ImageChange);
    RecordUndo(UndoKind::BrightnessChange);
    EXPECT_EQ(UndoDepth(), 0);
    // Object edits are recorded whenever an object is selected.
    RecordObjectEdited(CreateObject(2));
    EXPECT_EQ(Kinds(), std::vector<UndoKind>{UndoKind::ObjectEdited});
}

// `CanUndo` needs at least one entry, no modal operation and an image window. A modal operation
// only blocks undo, while a missing window makes `Undo` return `Nothing` with the entry kept. The
// following `CanUndo` call is what empties the stack.
TEST_F(UndoStackTest, CanUndoNeedsTheImageWindowAndNoModalOperation) {
    OpenImage();
    EXPECT_FALSE(CanUndo());
    RecordUndo(UndoKind::ObjectsReplaced);
    EXPECT_TRUE(CanUndo());

    document().view.modalOperation = true;
    EXPECT_FALSE(CanUndo());
    EXPECT_EQ(UndoDepth(), 1);
    document().view.modalOperation = false;

    document().view.imageWindowExists = false;
    EXPECT_EQ(Undo(), UndoResult::Nothing);
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_FALSE(CanUndo());
    EXPECT_EQ(UndoDepth(), 0); // a missing window clears the stack
}

// The -5 fill stands for stale measures. After undo the marker's X reads 4 again, showing the
// objects were recomputed, and the document is marked modified.
TEST_F(UndoStackTest, UndoMarksTheDocumentModifiedAndRecomputes) {
    OpenImage();
    MeasureObject* marker = Draw(tool::Marker1, {QPointF(4, 4)}, false);
    RecordUndo(UndoKind::ContrastChange);
    document().contrast = 2.0f;
    marker->measures.fill(-5.0); // stale values a recomputation overwrites
    document().modified = false;

    Undo();
    EXPECT_TRUE(document().modified);
    EXPECT_EQ(marker->measure(column::X), 4.0);
    EXPECT_GT(observer.totalAreaChanges, 0);
}

// --- Out of memory ------------------------------------------------------------

TEST_F(UndoStackTest, AFailedAllocationDropsOlderEntriesFirst) {
    // Starting from three replacement entries, a failure on the first allocation still ends with
    // the image entry recorded and the oldest entry dropped, giving {I, R, R}.
    OpenImage();
    for (int i = 0; i < 3; ++i)
        RecordUndo(UndoKind::ObjectsReplaced);
    undo_testing::FailAllocations(0, 1);
    RecordUndo(UndoKind::ImageChange);
    EXPECT_EQ(Kinds(), (std::vector<UndoKind>{I, R, R}));

    // The push works, the image copy fails once: the oldest entry makes room.
    undo_testing::FailAllocations(1, 1);
    RecordUndo(UndoKind::ImageChange);
    EXPECT_EQ(Kinds(), (std::vector<UndoKind>{I, I, R}));
    EXPECT_TRUE(UndoEntries().front().hasImage());
}

// With every allocation failing, `PushUndo` returns false and both older entries are gone as well,
// leaving depth 0.
TEST_F(UndoStackTest, AnEntryThatCannotBeMadeIsNotRecorded) {
    OpenImage();
    RecordUndo(UndoKind::ObjectsReplaced);
    RecordUndo(UndoKind::ObjectsReplaced);
    undo_testing::FailAllocations(0, 1000);
    EXPECT_FALSE(PushUndo(UndoKind::ObjectsReplaced));
    EXPECT_EQ(UndoDepth(), 0);

    // The push works but the image copy keeps failing: after every older
    // entry is gone, the half-made entry goes too.
    undo_testing::FailAllocations(0, 0);
    RecordUndo(UndoKind::ObjectsReplaced);
    undo_testing::FailAllocations(1, 1000);
    RecordUndo(UndoKind::ImageChange);
    EXPECT_EQ(UndoDepth(), 0);
}

} // namespace
