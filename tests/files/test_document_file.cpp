// Saving and opening document files: everything a document holds comes back,
// the object list reversed by each load; old files and records beyond the
// 16-bit length.
#include "test_document_file_support.h"

#include "document/image_export.h"
#include "formats/document_record_tags.h"
#include "formats/document_records.h"
#include "model/image_messages.h"

#include <QFile>
#include <QRandomGenerator>

#include <cstring>
#include <functional>
#include <optional>

namespace {

// Every field a saved object keeps.
void ExpectSameObject(const MeasureObject& a, const MeasureObject& b) {
    // Field-by-field checks make a failure name the field that differs.
    EXPECT_EQ(a.toolType, b.toolType);
    EXPECT_EQ(a.guid, b.guid);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.infoText, b.infoText);
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.pointsToFinish, b.pointsToFinish);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.auxX, b.auxX);
    EXPECT_EQ(a.auxY, b.auxY);
    EXPECT_EQ(a.centerFound, b.centerFound);
    EXPECT_EQ(a.radiusMin, b.radiusMin);
    EXPECT_EQ(a.radiusMax, b.radiusMax);
    EXPECT_EQ(a.centerSeX, b.centerSeX);
    EXPECT_EQ(a.centerSeY, b.centerSeY);
    EXPECT_EQ(a.infoBoxVisible, b.infoBoxVisible);
    EXPECT_EQ(a.infoBoxText, b.infoBoxText);
    // QString equality treats null and empty as equal. This line checks that a null infoBoxText
    // stays null; the fixture leaves it null on every even type.
    EXPECT_EQ(a.infoBoxText.isNull(), b.infoBoxText.isNull());
    EXPECT_EQ(a.infoAnchorX, b.infoAnchorX);
    EXPECT_EQ(a.infoAnchorY, b.infoAnchorY);
    EXPECT_EQ(a.infoTextSize, b.infoTextSize);
    EXPECT_EQ(a.infoBoxRect, b.infoBoxRect);
    EXPECT_EQ(a.selected, b.selected);
    EXPECT_EQ(a.marked, b.marked);
    // The measure slots are compared byte for byte across the whole array. That also matches slots
    // holding values == never finds equal, such as NaN.
    EXPECT_EQ(0, std::memcmp(a.measures.data(), b.measures.data(), sizeof(a.measures)));
}

class DocumentRoundTrip : public DocumentFileTest {
protected:
    // A document that uses every field the file keeps: calibration, origin,
    // frame, display adjustments, a layer, annotations and one object of
    // every tool type with distinct values.
    void BuildFullDocument() {
        OpenImage(61, 37); // odd width: rows padded to 4 bytes
        Document& d = document();
        d.fileName = path("full.orz");
        d.zoomPercent = 250.0;
        d.brightness = 0.25f;
        d.contrast = 1.5f;
        // The calibration fields are, in order, unit value, pixels per unit, unit name and
        // abbreviation, as the checks after loading read them back.
        d.calibration = {2.0, 3.75, QStringLiteral("millimetres (mm)"), QStringLiteral(" mm")};
        d.origin = QPointF(12.5, 30.25);
        d.frameCorners = {QPointF(1, 2), QPointF(60, 3), QPointF(0.5, 36), QPointF(61, 37)};
        // The layer holds one byte per image pixel, 61 by 37. Every third byte is set to 255, so
        // the pattern does not line up with the rows.
        d.binaryLayer.pixels.assign(61 * 37, 0);
        for (size_t i = 0; i < d.binaryLayer.pixels.size(); i += 3)
            d.binaryLayer.pixels[i] = 255;
        d.binaryLayer.lowerThreshold = 17;
        d.binaryLayer.upperThreshold = 203;
        // The annotation is kept as raw bytes and must come back unchanged, braces and backslashes
        // included.
        d.annotationText = QByteArrayLiteral("{\\rtf1\\ansi {\\b bold} text}");
        d.annotationPlacement = {11, 22, 333, 444};
        for (ToolType type = tool::FirstMeasuring; type <= tool::LastMeasuring; ++type) {
            // currentTool is set before each CreateObject call, which receives only the point
            // count.
            d.currentTool = type;
            MeasureObject object = CreateObject(PointsToFinish(type));
            // k counts from 0 and feeds every value, so no two objects match. For k = 0 the points
            // are (0, 0), (1.5, -0.25), (3, -0.5), and the point count cycles from 3 to 6 as k
            // grows.
            const double k = type - tool::FirstMeasuring;
            for (int i = 0; i < 3 + static_cast<int>(k) % 4; ++i)
                object.points.emplace_back(k + i * 1.5, 2 * k - i * 0.25);
            object.label = QStringLiteral("Object %1 µ").arg(type);
            object.infoText = QStringLiteral("info %1").arg(type);
            object.unit = QStringLiteral(" mm²");
            object.color = MakeColorRef(10 + type % 7, 200, 30);
            object.auxX = k * 0.5;
            object.auxY = -k;
            // The flags depend on type modulo 2, 3, 4 and 5, so each flag takes both states across
            // the set.
            object.centerFound = type % 2 == 0;
            object.radiusMin = k + 0.125;
            object.radiusMax = k + 9.5;
            object.centerSeX = 0.01 * k;
            object.centerSeY = 0.02 * k;
            object.infoBoxVisible = type % 3 == 0;
            // Odd types get a two-line info box text; even types leave it null.
            if (type % 2 == 1)
                object.infoBoxText = QStringLiteral("Length: %1 mm\nAngle: 3").arg(type);
            object.infoAnchorX = 5 + k;
            object.infoAnchorY = 6 + k;
            object.infoTextSize = QRect(0, 0, 80 + type % 5, 30);
            object.infoBoxRect = QRect(-4, 7, 90, 31);
            object.selected = type % 4 == 0;
            object.marked = type % 5 == 0;
            // Slot 0 and every third slot after it hold MissingValue; the rest hold k * 100 + s +
            // 0.5.
            for (int s = 0; s < MeasureSlotCount; ++s)
                object.measures[s] = s % 3 == 0 ? MissingValue : k * 100 + s + 0.5;
            d.objects.push_front(std::move(object));
        }
        // An object without points: no point record, and none after loading.
        d.currentTool = tool::Marker1;
        // Created last, this Marker1 object without points is first in the list. So it is written
        // first and, after the reversing load, ends up last.
        d.objects.push_front(CreateObject(1));
        d.currentTool = tool::Selection;
        // modified is set so the test can see a successful save clear it.
        d.modified = true;
    }
};

TEST_F(DocumentRoundTrip, KeepsEveryFieldAndReversesTheObjectsOnEachLoad) {
    BuildFullDocument();
    TheSettings().showCircleQuadrants = true; // display options travel too, but are not restored
    const Document saved = document();
    const QString file = path("full.orz");
    // A successful save clears modified and reports nothing.
    ASSERT_TRUE(SaveDocumentFile(file));
    EXPECT_FALSE(document().modified);
    EXPECT_TRUE(messages.empty());

    // The process document is reset, so everything checked below comes from the file.
    ResetProcessDocument();
    ASSERT_TRUE(Load(file));
    const Document& d = document();
    EXPECT_FALSE(d.modified);
    EXPECT_TRUE(d.fileName.isEmpty()); // only the recovery file restores it
    EXPECT_EQ(d.width, 61);
    EXPECT_EQ(d.height, 37);
    EXPECT_EQ(d.image.format(), QImage::Format_BGR888);
    EXPECT_EQ(d.image, saved.image);
    EXPECT_EQ(d.zoomPercent, saved.zoomPercent);
    EXPECT_EQ(d.brightness, saved.brightness);
    EXPECT_EQ(d.contrast, saved.contrast);
    EXPECT_EQ(d.calibration.unitValue, 2.0);
    EXPECT_EQ(d.calibration.pixelsPerUnit, 3.75);
    EXPECT_EQ(d.calibration.unitName, saved.calibration.unitName);
    EXPECT_EQ(d.calibration.unitAbbreviation, saved.calibration.unitAbbreviation);
    EXPECT_EQ(d.origin, saved.origin);
    EXPECT_EQ(d.frameCorners, saved.frameCorners);
    EXPECT_EQ(d.binaryLayer.pixels, saved.binaryLayer.pixels);
    EXPECT_EQ(d.binaryLayer.lowerThreshold, 17);
    EXPECT_EQ(d.binaryLayer.upperThreshold, 203);
    EXPECT_EQ(d.annotationText, saved.annotationText);
    EXPECT_EQ(d.annotationPlacement.left, 11);
    EXPECT_EQ(d.annotationPlacement.top, 22);
    EXPECT_EQ(d.annotationPlacement.width, 333);
    EXPECT_EQ(d.annotationPlacement.height, 444);

    ASSERT_EQ(d.objects.size(), saved.objects.size());
    // The loaded list is walked forward against the saved list walked backward, because each load
    // reverses the order.
    auto reversed = saved.objects.rbegin();
    for (const MeasureObject& object : d.objects)
        ExpectSameObject(object, *reversed++);
    // The pointless Marker1 object ends up last and still has no points.
    EXPECT_TRUE(d.objects.back().points.empty());

    // A second save and load restores the original order.
    ASSERT_TRUE(SaveDocumentFile(file));
    ResetProcessDocument();
    ASSERT_TRUE(Load(file));
    ASSERT_EQ(document().objects.size(), saved.objects.size());
    auto same = saved.objects.begin();
    for (const MeasureObject& object : document().objects)
        ExpectSameObject(object, *same++);
}

TEST_F(DocumentRoundTrip, RecordsAreWrittenInTheirOrder) {
    BuildFullDocument();
    const std::vector<uint8_t> stream = BuildDataStream(document());
    std::vector<uint16_t> tags;
    RecordReader reader(stream);
    // Reading stops when next() returns no record. A false truncated() then means the stream ended
    // on a record boundary.
    while (std::optional<Record> record = reader.next())
        tags.push_back(record->tag);
    EXPECT_FALSE(reader.truncated());
    // The head ends with 8000, which opens the first object's group. So the object slice below
    // starts one element back to include it.
    const std::vector<uint16_t> head = {8,    16,   1001, 1002, 1010, 1020, 1022, 1050,
                                        1052, 1060, 1062, 1100, 1101, 1102, 1103, 2000,
                                        2001, 2020, 3000, 3001, 3002, 3010, 3011, 4000,
                                        4002, 4200, 4202, 4204, 4210, 4212, 8000};
    ASSERT_GE(tags.size(), head.size());
    EXPECT_EQ(std::vector<uint16_t>(tags.begin(), tags.begin() + head.size()), head);
    // The newest object first; its group in order.
    const std::vector<uint16_t> pointless = {8000, 8011, 8015, 8016, 8017, 8020, 8030,
                                             8040, 8060, 8070, 8090, 8100, 8110, 8120,
                                             8130, 8150, 8160, 8170, 8180, 8190, 8200};
    // The newest object is the pointless Marker1, so its group must hold no point record.
    EXPECT_EQ(std::vector<uint16_t>(tags.begin() + head.size() - 1,
                                    tags.begin() + head.size() - 1 + pointless.size()),
              pointless);
    // Each object must contribute exactly one tool-type record.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), doctag::ObjectToolType),
              static_cast<long>(document().objects.size()));
}

TEST_F(DocumentRoundTrip, WithoutLayerOrAnnotationsTheirRecordsAreMissingAndStayMissing) {
    OpenImage(8, 6);
    // A placement is set while the document has neither a layer nor annotation text.
    document().annotationPlacement = {1, 2, 3, 4};
    const std::vector<uint8_t> stream = BuildDataStream(document());
    RecordReader reader(stream);
    while (std::optional<Record> record = reader.next()) {
        // No record tagged 3000 to 3012 and no annotation record may appear.
        EXPECT_FALSE(record->tag >= 3000 && record->tag <= 3012) << record->tag;
        EXPECT_NE(record->tag, doctag::Annotation);
    }
    ASSERT_TRUE(SaveDocumentFile(path("plain.orz")));
    ASSERT_TRUE(Load(path("plain.orz")));
    EXPECT_FALSE(document().binaryLayer.exists());
    EXPECT_TRUE(document().annotationText.isEmpty());
    // The placement is written even without annotation text, and it returns on load.
    EXPECT_EQ(document().annotationPlacement.width, 3); // the placement still comes back
}

// Records that would not fit 65,535 bytes: a noisy layer, a long path and a
// long annotation come back exactly, and a reader that knows only the short
// records sees no layer record 3011 it would misread.
TEST_F(DocumentRoundTrip, DataBeyondOneRecordComesBackExactly) {
    OpenImage(1024, 768);
    Document& d = document();
    // A fixed seed makes the noise the same on every run.
    QRandomGenerator random(7);
    // 1024 × 768 = 786,432 layer bytes is far beyond 65,535, so no short LayerPixels record may be
    // written.
    d.binaryLayer.pixels.resize(1024 * 768);
    for (uint8_t& pixel : d.binaryLayer.pixels)
        pixel = random.bounded(2) ? 255 : 0;
    d.binaryLayer.upperThreshold = 99;
    d.annotationText = QByteArray(150000, 'r');
    // The last byte differs from the rest, so a lost or shifted tail fails the comparison.
    d.annotationText[149999] = '}';
    d.currentTool = tool::Path;
    MeasureObject path = CreateObject(-2);
    for (int i = 0; i < 9000; ++i)
        path.points.emplace_back(i * 0.5, i % 480 + 0.25);
    d.objects.push_front(path);
    d.currentTool = tool::Length;
    MeasureObject after = CreateObject(2);
    after.points = {QPointF(1, 2), QPointF(3, 4)};
    d.objects.push_front(after);

    const std::vector<uint8_t> stream = BuildDataStream(d);
    std::map<uint16_t, int> tagCounts;
    RecordReader reader(stream);
    while (std::optional<Record> record = reader.next())
        ++tagCounts[record->tag];
    EXPECT_EQ(tagCounts[doctag::LayerPixels], 0);
    EXPECT_GE(tagCounts[doctag::LayerPixelsLong], 2);
    // The path's 9,000 points split as 4,095 + 4,095 + 810, giving one ObjectPoints record and two
    // continuations. The two-point object adds the second ObjectPoints record.
    EXPECT_EQ(tagCounts[doctag::ObjectPoints], 2);
    EXPECT_EQ(tagCounts[doctag::ObjectPointsContinued], 2); // 9,000 points: 4,095 per record
    EXPECT_EQ(tagCounts[doctag::AnnotationContinued], 2);

    // The copy is taken before saving so the loaded data has something to match.
    const Document saved = d;
    ASSERT_TRUE(SaveDocumentFile(this->path("big.orz")));
    ASSERT_TRUE(Load(this->path("big.orz")));
    EXPECT_EQ(document().binaryLayer.pixels, saved.binaryLayer.pixels);
    EXPECT_EQ(document().binaryLayer.upperThreshold, 99);
    EXPECT_EQ(document().annotationText, saved.annotationText);
    ASSERT_EQ(document().objects.size(), 2u);
    EXPECT_EQ(document().objects.front().points, path.points); // reversed: the path first
    EXPECT_EQ(document().objects.back().points, after.points);
}

TEST_F(DocumentRoundTrip, OldToolIdentifiersBecomeTheCurrentOnes) {
    // Each pair is a stored value and the type expected back. 5030 has no entry among the current
    // types here and must come back as itself.
    const std::vector<std::pair<int32_t, ToolType>> cases = {
        {5022, tool::Unit},    {5023, tool::Length},        {5024, tool::Middle},
        {5025, tool::Angle},   {5026, tool::Path},          {5027, tool::Area},
        {5028, tool::Center},  {5029, tool::Perpendicular}, {5035, tool::Circle},
        {5038, tool::Marker1}, {5039, tool::Marker2},       {5040, tool::Rectangle},
        {5030, 5030},          {3013, tool::Ellipse},
    };
    HandRecords records;
    // Records 2000 and 2001 give the size 4 by 3, as in the size-only test, which matches the 4 by
    // 3 PNG.
    records.value<int32_t>(2000, 4).value<int32_t>(2001, 3);
    for (const auto& [stored, expected] : cases)
        records.value<int32_t>(8000, stored);
    WriteStreams(path("old.orz"), {{DataStreamName, records.bytes},
                                   {ImageStreamName, Png(QImage(4, 3, QImage::Format_RGB32))}});
    ASSERT_TRUE(Load(path("old.orz")));
    std::vector<ToolType> types;
    for (const MeasureObject& object : document().objects)
        types.push_back(object.toolType);
    std::vector<ToolType> expected;
    // The expected order is the table reversed, because loading reverses the objects.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it)
        expected.push_back(it->second);
    EXPECT_EQ(types, expected);
}

// A stream with only the size records and an image: an image without
// objects, the origin at the bottom-left corner, the PNG scaled to the
// stored size.
TEST_F(DocumentRoundTrip, SizeRecordsAloneGiveTheDefaultOriginAndTheStoredSize) {
    QImage small(20, 10, QImage::Format_RGB32);
    // A uniform fill keeps the same colour at the far corner after scaling.
    small.fill(qRgb(40, 80, 120));
    WriteStreams(
        path("sized.orz"),
        {{DataStreamName, HandRecords().value<int32_t>(2000, 40).value<int32_t>(2001, 20).bytes},
         {ImageStreamName, Png(small)}});
    // The stored size of 40 by 20 overrides the 20 by 10 PNG, which is scaled up to it.
    ASSERT_TRUE(Load(path("sized.orz")));
    EXPECT_EQ(document().width, 40);
    EXPECT_EQ(document().height, 20);
    EXPECT_EQ(document().image.size(), QSize(40, 20));
    EXPECT_EQ(document().image.pixel(39, 19), qRgb(40, 80, 120));
    // With no origin record, the origin sits at (0, height), the bottom-left corner.
    EXPECT_EQ(document().origin, QPointF(0, 20));
    EXPECT_TRUE(document().objects.empty());
}

TEST_F(DocumentRoundTrip, RestoreModeTakesTheFileNameAndModifiedFlag) {
    OpenImage(5, 5);
    document().fileName = QStringLiteral("/home/someone/cells.orz");
    document().modified = true;
    // The storage is created directly and written with the second argument true, as a recovery
    // file.
    UKStorage* storage = CreateStorage(path("recovery.tmp").toStdU16String().c_str());
    ASSERT_NE(storage, nullptr);
    ASSERT_TRUE(WriteDocumentStreams(storage, true));
    CloseStorage(&storage);

    // A restoring load takes the stored file name and modified flag. A normal load of the same
    // file clears both.
    ASSERT_TRUE(Load(path("recovery.tmp"), /*restore=*/true));
    EXPECT_EQ(document().fileName, QStringLiteral("/home/someone/cells.orz"));
    EXPECT_TRUE(document().modified);
    ASSERT_TRUE(Load(path("recovery.tmp"), /*restore=*/false));
    EXPECT_TRUE(document().fileName.isEmpty());
    EXPECT_FALSE(document().modified);
}

TEST_F(DocumentRoundTrip, SavingOverADocumentKeepsItsOtherStreams) {
    OpenImage(6, 4);
    // The file already holds an unrelated stream before the save.
    WriteStreams(path("recovered.orz"), {{u"MeasurementsList", QByteArray("list bytes")}});
    // Saving over the file must add the data stream and leave the other stream's bytes as they
    // were.
    ASSERT_TRUE(SaveDocumentFile(path("recovered.orz")));
    EXPECT_EQ(ReadStream(path("recovered.orz"), u"MeasurementsList"), QByteArray("list bytes"));
    EXPECT_FALSE(ReadStream(path("recovered.orz"), DataStreamName).isEmpty());
}

TEST_F(DocumentRoundTrip, AFileThatCannotBeCreatedIsReportedAndTheDocumentStaysModified) {
    OpenImage(6, 4);
    document().modified = true;
    // The folder does not exist, so creating the file fails.
    const QString file = path("no such folder/doc.orz");
    EXPECT_FALSE(SaveDocumentFile(file));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("Cannot create file\n") + file + "\nReason: "))
        << messages[0].toStdString();
    // The message must be longer than its fixed prefix, so some reason text follows "Reason: ".
    EXPECT_GT(messages[0].size(),
              (QStringLiteral("Cannot create file\n") + file + "\nReason: ").size());
    // A failed save leaves modified set.
    EXPECT_TRUE(document().modified);
}

// A document without an image opens as nothing ("Cannot open Image Stream
// B."), so none is ever written: a file already at the path stays as it
// was, and none is made where there was none, by Save and Save As alike.
TEST_F(DocumentRoundTrip, ADocumentWithoutAnImageIsNeverWritten) {
    // After ResetDocument(false) the document has no image.
    ResetDocument(false);
    document().objects.emplace_front(); // a reset leaves objects' changes behind
    document().modified = true;
    // kept.orz starts with known bytes that every case must leave untouched.
    const QByteArray previous("the previous document, kept");
    {
        QFile kept(path("kept.orz"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write(previous);
    }
    struct Case {
        const char* name;
        std::function<bool()> save;
        QString file;
    };
    SaveAsCallbacks callbacks;
    QString chosen;
    // The chooser returns whatever the current case stored in chosen, so Save As targets that
    // case's file.
    callbacks.chooseSavePath = [&chosen]() -> std::optional<QString> { return chosen; };
    const Case cases[] = {
        {"SaveDocumentFile over a file", [&] { return SaveDocumentFile(path("kept.orz")); },
         path("kept.orz")},
        {"SaveDocumentFile to a new file", [&] { return SaveDocumentFile(path("new.orz")); },
         path("new.orz")},
        {"Save to the document's name",
         [&] {
             // With the document's name set, Save writes to it without asking for a path.
             document().fileName = path("kept.orz");
             return SaveCommand(callbacks);
         },
         path("kept.orz")},
        {"Save As a document", [&] { return SaveAsCommand(callbacks); }, path("chosen.orz")},
        {"Save As an image", [&] { return SaveAsCommand(callbacks); }, path("chosen.png")},
    };
    // The image export reports through the image messages.
    SetImageMessageSink([this](const QString& text) { messages.push_back(text); });
    // The sink is cleared in a destructor, so it is reset even when an ASSERT ends the test early.
    struct SinkReset {
        ~SinkReset() { SetImageMessageSink(nullptr); }
    } sinkReset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        chosen = c.file;
        EXPECT_FALSE(c.save());
        EXPECT_EQ(messages.size(), 1u);
        QFile file(c.file);
        // The kept file must still hold its old bytes; the other paths must not exist.
        if (c.file == path("kept.orz")) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), previous);
        } else {
            EXPECT_FALSE(file.exists());
        }
        // Nothing was written, so the document stays modified.
        EXPECT_TRUE(document().modified);
    }
}

TEST_F(DocumentRoundTrip, TheAnnotationWindowTextIsTakenBeforeWriting) {
    OpenImage(6, 4);
    document().annotationText = QByteArray("old");
    // The hook writes new text into the document while the save runs.
    TheDocumentFileHooks().fetchAnnotationText = [] {
        TheDocument().annotationText = "{\\rtf1 new}";
    };
    // The flag is set before saving and must be cleared by it. The loaded text must be the hook's
    // text, not "old", showing the fetch came before writing.
    document().annotationChanged = true;
    ASSERT_TRUE(SaveDocumentFile(path("annotated.orz")));
    EXPECT_FALSE(document().annotationChanged);
    ASSERT_TRUE(Load(path("annotated.orz")));
    EXPECT_EQ(document().annotationText, QByteArray("{\\rtf1 new}"));
}

} // namespace
