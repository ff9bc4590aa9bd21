/*
 * Exercises the document-level operations on the fixture's shared document. These are resetting it
 * with or without keeping objects, taking an image from a bitmap, normalising a loaded image to
 * 24-bit BGR, asking about unsaved changes before discarding, and recomputing measures after a
 * load. Most tests first put the document into a known state through fixture helpers such as
 * OpenImage, Draw and RecordUndo. They then clear the observer so its counters record only the
 * operation under test, run one operation, and read back document fields, observer counts and the
 * undo depth.
 */
#include "document/document_operations.h"

#include "document_fixture.h"

#include <QColor>

#include <string>

namespace {

using DocumentOperationsTest = DocumentTest;

// Fills every field a reset touches with something a reset must undo.
void MakeDocumentBusy() {
    // Writes through TheDocument() while the tests read through document(), so both must reach the
    // same object for the reset checks to mean anything.
    Document& d = TheDocument();
    d.displayImage = d.image;
    d.compositeImage = d.image;
    // The cast makes the width-times-height product be computed in size_t rather than int.
    d.binaryLayer.pixels.assign(static_cast<size_t>(d.width) * d.height, 255);
    d.binaryLayer.lowerThreshold = 12;
    // File name and type are set so the reset must clear both, back to empty and NotRecognised.
    d.fileName = QStringLiteral("/home/user/cells.orz");
    d.fileType = FileType::Document;
    d.modified = true;
    d.currentTool = tool::Area;
    d.zoomPercent = 250;
    d.brightness = 30.0f;
    d.contrast = 1.7f;
    d.lockMode = true;
    // Every calibration field differs from its reset value (1, 1, "pixels", " px"), so the keep
    // and no-keep cases can tell whether calibration survived.
    d.calibration.pixelsPerUnit = 25;
    d.calibration.unitValue = 10;
    d.calibration.unitName = QStringLiteral("millimeter (mm)");
    d.calibration.unitAbbreviation = QStringLiteral(" mm");
    // Black 0.2 and white 0.8 differ from the reset levels of 0 and 1.
    d.intensityCalibration = {0.2, 0.8};
    d.view.scrollX = 40;
    d.view.selectedCount = 1;
    d.view.fitZoomPercent = 37;
    // Annotation text and its changed flag are both set, so the reset must clear each one
    // separately.
    d.annotationText = QByteArrayLiteral("{\\rtf1 note}");
    d.annotationChanged = true;
}

// keep is passed straight to ResetDocument. withObjects adds two drawn objects plus an object
// under construction. expectModified is what the modified flag must read afterwards.
struct ResetCase {
    const char* name;
    bool keep;
    bool withObjects;
    bool expectModified;
};

class ResetDocumentTest : public DocumentTest, public testing::WithParamInterface<ResetCase> {};

TEST_P(ResetDocumentTest, EmptiesTheDocument) {
    const ResetCase& c = GetParam();
    OpenImage(30, 20);
    if (c.withObjects) {
        Draw(tool::Marker1, {QPointF(1, 1)}, false);
        Draw(tool::Length, {QPointF(1, 1), QPointF(5, 5)}, false);
        // An unfinished object is also installed, so the reset must drop it whether or not
        // finished objects are kept.
        document().objectUnderConstruction = CreateObject(2);
    }
    MakeDocumentBusy();
    // An undo step is recorded before the reset, so UndoDepth can show that the reset leaves the
    // history alone. The observer is cleared so only the reset's notifications are counted.
    RecordUndo(UndoKind::ObjectsReplaced);
    observer.clear();

    ResetDocument(c.keep);
    const Document& d = document();
    EXPECT_TRUE(d.image.isNull());
    EXPECT_TRUE(d.displayImage.isNull());
    EXPECT_TRUE(d.compositeImage.isNull());
    EXPECT_FALSE(d.binaryLayer.exists());
    EXPECT_TRUE(d.fileName.isEmpty());
    EXPECT_EQ(d.fileType, FileType::NotRecognised);
    EXPECT_EQ(d.zoomPercent, -1.0);
    EXPECT_EQ(d.currentTool, tool::Selection);
    EXPECT_EQ(d.brightness, 0.0f);
    EXPECT_EQ(d.contrast, 1.0f);
    EXPECT_FALSE(d.lockMode);
    EXPECT_EQ(d.intensityCalibration.blackLevel, 0.0);
    EXPECT_EQ(d.intensityCalibration.whiteLevel, 1.0);
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.height, 0);
    EXPECT_FALSE(d.objectUnderConstruction);
    EXPECT_EQ(d.view.scrollX, 0);
    EXPECT_EQ(d.view.selectedCount, 0);
    EXPECT_TRUE(d.view.imageWindowExists); // the window outlives the document
    EXPECT_TRUE(d.annotationText.isEmpty());
    EXPECT_FALSE(d.annotationChanged);
    EXPECT_EQ(observer.documentResets, 1);
    EXPECT_TRUE(observer.rowsRemoved.empty()); // rows outlive the image
    EXPECT_EQ(UndoDepth(), 1);                 // ConfirmDiscard clears it, not the reset

    // Keeping objects also keeps the busy calibration. Without keep, both the objects and the
    // calibration return to their defaults.
    if (c.keep) {
        EXPECT_EQ(d.objects.size(), c.withObjects ? 2u : 0u);
        EXPECT_EQ(d.calibration.pixelsPerUnit, 25.0);
        EXPECT_EQ(d.calibration.unitName, QStringLiteral("millimeter (mm)"));
    } else {
        EXPECT_TRUE(d.objects.empty());
        EXPECT_EQ(d.calibration.pixelsPerUnit, 1.0);
        EXPECT_EQ(d.calibration.unitValue, 1.0);
        EXPECT_EQ(d.calibration.unitName, QStringLiteral("pixels"));
        EXPECT_EQ(d.calibration.unitAbbreviation, QStringLiteral(" px"));
    }
    // Of the three cases, only the one that discards existing objects expects the flag set, even
    // though MakeDocumentBusy set it in all of them.
    EXPECT_EQ(d.modified, c.expectModified);
}

// Deleting objects marks the document modified until a loader clears it.
INSTANTIATE_TEST_SUITE_P(Flags, ResetDocumentTest,
                         testing::Values(ResetCase{"new_with_objects", false, true, true},
                                         ResetCase{"new_without_objects", false, false, false},
                                         ResetCase{"replace_image", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the default-zoom option on, the reset takes the configured percent instead of the -1
// checked in the reset cases.
TEST_F(DocumentOperationsTest, ResetTakesTheDefaultZoomWhenTheOptionIsOn) {
    TheSettings().defaultZoomOn = true;
    TheSettings().defaultZoomPercent = 150;
    ResetDocument(false);
    EXPECT_EQ(document().zoomPercent, 150.0);
}

// --- Images from the clipboard, scanner or camera --------------------------------------

TEST_F(DocumentOperationsTest, AClipboardImageReplacesTheDocumentCompletely) {
    // Starts with one object and a busy, calibrated document, so the checks show that a bitmap
    // drops objects and calibration alike, unlike the keep reset.
    OpenImage(30, 20);
    Draw(tool::Length, {QPointF(1, 1), QPointF(5, 5)}, false);
    MakeDocumentBusy();

    // The single differing pixel sits at the last position, (6,4), so the check below can see both
    // where it lands and the order of its colour bytes.
    QImage bitmap(7, 5, QImage::Format_RGB32);
    bitmap.fill(QColor(10, 200, 30));
    bitmap.setPixel(6, 4, qRgb(1, 2, 3));
    SetImageFromBitmap(bitmap);

    const Document& d = document();
    EXPECT_TRUE(d.objects.empty());
    EXPECT_EQ(d.calibration.pixelsPerUnit, 1.0);
    EXPECT_EQ(d.calibration.unitName, QStringLiteral("pixels"));
    EXPECT_TRUE(d.fileName.isEmpty());
    ASSERT_EQ(d.image.format(), QImage::Format_BGR888);
    EXPECT_EQ(d.width, 7);
    EXPECT_EQ(d.height, 5);
    // The origin sits at (0, height). The frame corners run top-left, top-right, bottom-left,
    // bottom-right over the full 7 by 5 image.
    EXPECT_EQ(d.origin, QPointF(0, 5));
    EXPECT_EQ(d.frameCorners,
              (std::array<QPointF, 4>{QPointF(0, 0), QPointF(7, 0), QPointF(0, 5), QPointF(7, 5)}));
    // Pixel (6,4) starts 6 * 3 = 18 bytes into row 4, because each BGR888 pixel takes three bytes.
    // qRgb(1,2,3) is therefore stored as 3, 2, 1.
    const uchar* last = d.image.constScanLine(4) + 6 * 3;
    EXPECT_EQ(last[0], 3); // blue, green, red
    EXPECT_EQ(last[1], 2);
    EXPECT_EQ(last[2], 1);
    EXPECT_EQ(d.image.pixel(0, 0), qRgb(10, 200, 30));
}

// Writing the document's first byte must leave the caller's bitmap at 255, and the two buffers
// must differ, so no pixel storage is shared with the caller.
TEST_F(DocumentOperationsTest, TheCallersBitmapIsNeverShared) {
    QImage bitmap(6, 6, QImage::Format_BGR888);
    bitmap.fill(Qt::white);
    SetImageFromBitmap(bitmap);
    document().image.bits()[0] = 0;
    EXPECT_EQ(bitmap.constBits()[0], 255);
    EXPECT_NE(document().image.constBits(), bitmap.constBits());
}

// A null bitmap must leave the size and objects as they were and send no reset notification.
TEST_F(DocumentOperationsTest, ANullBitmapChangesNothing) {
    OpenImage(30, 20);
    Draw(tool::Marker1, {QPointF(1, 1)}, false);
    SetImageFromBitmap(QImage());
    EXPECT_EQ(document().width, 30);
    EXPECT_EQ(document().objects.size(), 1u);
    EXPECT_EQ(observer.documentResets, 0);
}

// Rows of 24-bit images are padded to whole 4-byte words, as the pixel code
// and the file writers expect.
TEST_F(DocumentOperationsTest, RowsArePaddedToFourBytes) {
    // For example, width 5 needs 15 bytes per row, padded to (15 + 3) / 4 * 4 = 16. Width 4 needs
    // 12, which is already a multiple of four.
    for (int width = 1; width <= 9; ++width) {
        QImage bitmap(width, 3, QImage::Format_RGB32);
        bitmap.fill(Qt::red);
        SetImageFromBitmap(bitmap);
        EXPECT_EQ(document().image.bytesPerLine(), (width * 3 + 3) / 4 * 4) << width;
    }
}

// --- Normalising loaded images ----------------------------------------------------------

struct NormaliseCase {
    const char* name;
    QImage::Format format;
    QRgb source;
    QRgb expected;
};

class NormaliseImageTest : public DocumentTest,
                           public testing::WithParamInterface<NormaliseCase> {};

TEST_P(NormaliseImageTest, DrawsOntoBlackInTwentyFourBits) {
    const NormaliseCase& c = GetParam();
    // The colour is filled in ARGB32 and then converted to the case's format, so it passes through
    // that format's rounding before NormaliseImage sees it. The checks allow a difference of one
    // per channel.
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(c.source));
    document().image = image.convertToFormat(c.format);
    NormaliseImage();

    ASSERT_EQ(document().image.format(), QImage::Format_BGR888);
    EXPECT_EQ(document().width, 5);
    EXPECT_EQ(document().height, 3);
    const QColor got = document().image.pixelColor(2, 1);
    const QColor want = QColor::fromRgb(c.expected);
    EXPECT_NEAR(got.red(), want.red(), 1);
    EXPECT_NEAR(got.green(), want.green(), 1);
    EXPECT_NEAR(got.blue(), want.blue(), 1);
}

// Pixels are drawn over black, so alpha scales each channel. The half-transparent case gives 255 *
// 128 / 255 = 128 red and 200 * 128 / 255, about 100, blue, while the fully transparent one gives
// black.
INSTANTIATE_TEST_SUITE_P(
    Formats, NormaliseImageTest,
    testing::Values(
        NormaliseCase{"opaque", QImage::Format_ARGB32, qRgba(10, 20, 30, 255), qRgb(10, 20, 30)},
        NormaliseCase{"transparent", QImage::Format_ARGB32, qRgba(0, 255, 0, 0), qRgb(0, 0, 0)},
        NormaliseCase{"half_transparent", QImage::Format_ARGB32, qRgba(255, 0, 200, 128),
                      qRgb(128, 0, 100)},
        NormaliseCase{"grey", QImage::Format_Grayscale8, qRgb(77, 77, 77), qRgb(77, 77, 77)},
        // A colour of the web palette the conversion to 8 bits uses.
        NormaliseCase{"indexed", QImage::Format_Indexed8, qRgb(204, 102, 51), qRgb(204, 102, 51)},
        NormaliseCase{"sixteen_bit", QImage::Format_RGBA64, qRgba(40, 50, 60, 255),
                      qRgb(40, 50, 60)}),
    [](const auto& info) { return std::string(info.param.name); });

// The document's size, 8 by 6, wins over the 4 by 4 image. Blue at (7,5), outside the source,
// shows the image is stretched over the whole size rather than drawn at its own size. The stale
// display image is also cleared.
TEST_F(DocumentOperationsTest, NormalisingDrawsIntoTheDocumentsSize) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    document().image = image;
    document().width = 8;
    document().height = 6;
    document().displayImage = image;
    NormaliseImage();
    EXPECT_EQ(document().image.size(), QSize(8, 6));
    EXPECT_EQ(document().image.pixel(7, 5), qRgb(0, 0, 255));
    EXPECT_TRUE(document().displayImage.isNull());
}

// --- Unsaved changes ----------------------------------------------------------------------

struct DiscardCase {
    // A missing answer or save result means the matching callback is not installed at all, which
    // is a separate case from one that answers Cancel or fails.
    const char* name;
    bool modified;
    bool annotationChanged;
    std::optional<DiscardAnswer> answer; // nothing: no question callback
    std::optional<bool> saveResult;      // nothing: no save callback
    bool expectAsked;
    bool expectSaved;
    bool expectResult;
};

class ConfirmDiscardTest : public DocumentTest, public testing::WithParamInterface<DiscardCase> {};

TEST_P(ConfirmDiscardTest, AsksOnlyAboutUnsavedChanges) {
    const DiscardCase& c = GetParam();
    OpenImage();
    // One undo step is recorded so UndoDepth shows whether discarding cleared the history.
    RecordUndo(UndoKind::ObjectsReplaced);
    document().modified = c.modified;
    document().annotationChanged = c.annotationChanged;
    int asked = 0;
    int saved = 0;
    DiscardCallbacks callbacks;
    // The lambdas capture the counters by reference, so the test can count how often
    // ConfirmDiscard called each one.
    if (c.answer)
        callbacks.askSaveChanges = [&] {
            ++asked;
            return *c.answer;
        };
    if (c.saveResult)
        callbacks.save = [&] {
            ++saved;
            return *c.saveResult;
        };

    EXPECT_EQ(ConfirmDiscard(callbacks), c.expectResult);
    EXPECT_EQ(asked, c.expectAsked ? 1 : 0);
    EXPECT_EQ(saved, c.expectSaved ? 1 : 0);
    // The undo history goes with the document, and only then.
    EXPECT_EQ(UndoDepth(), c.expectResult ? 0 : 1);
}

// An unmodified document is discarded without asking. No discards without saving, and Cancel
// refuses. Yes returns the save callback's result, and refuses when no save callback exists.
// Changed annotations alone trigger the question, and a missing question callback counts as No.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmDiscardTest,
    testing::Values(
        DiscardCase{"unmodified", false, false, DiscardAnswer::Cancel, true, false, false, true},
        DiscardCase{"no", true, false, DiscardAnswer::No, true, true, false, true},
        DiscardCase{"cancel", true, false, DiscardAnswer::Cancel, true, true, false, false},
        DiscardCase{"yes_saved", true, false, DiscardAnswer::Yes, true, true, true, true},
        DiscardCase{"yes_save_failed", true, false, DiscardAnswer::Yes, false, true, true, false},
        DiscardCase{"yes_without_saver", true, false, DiscardAnswer::Yes, std::nullopt, true, false,
                    false},
        DiscardCase{"annotations_only", false, true, DiscardAnswer::Cancel, true, true, false,
                    false},
        DiscardCase{"no_question_means_no", true, false, std::nullopt, true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- After a load -------------------------------------------------------------------------

TEST_F(DocumentOperationsTest, RecomputeAfterLoadMeasuresEveryObject) {
    // The Length runs from (0,0) to (3,4), so its length must come out as 5. The Marker's X must
    // be 6. Measures are first set to all missing, and modified is set to false, so the recompute
    // must fill every measure without marking the document changed. It must also ask for exactly
    // one statistics refresh, passing true, and report at least one total-area change.
    OpenImage();
    MeasureObject* length = Draw(tool::Length, {QPointF(0, 0), QPointF(3, 4)}, false);
    MeasureObject* marker = Draw(tool::Marker1, {QPointF(6, 7)}, false);
    length->measures = AllMissing(); // as read from a file
    marker->measures = AllMissing();
    document().modified = false;
    observer.clear();

    RecomputeAfterLoad();
    EXPECT_EQ(length->measure(column::Length), 5.0);
    EXPECT_EQ(marker->measure(column::X), 6.0);
    EXPECT_FALSE(document().modified);
    EXPECT_EQ(observer.statisticsRefreshes, std::vector<bool>{true});
    EXPECT_GT(observer.totalAreaChanges, 0);
}

} // namespace
