// Damaged document files: missing streams give their messages and leave the
// document reset; damaged records are skipped or end the stream, never read
// beyond their data, and never make the reader allocate what the file
// cannot justify.
#include "test_document_file_support.h"

#include "model/layer_compression.h"

#include <functional>

namespace {

// Solid builds an RGB32 image of one colour; GoodPng below saves a 4 x 3 one as the bytes of a
// well-formed image stream.
QImage Solid(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A valid data stream: a 4 x 3 image, calibration, a 4 x 3 layer and one
// Length object with two points.
HandRecords ValidRecords() {
    // The layer is 12 bytes of 255, one byte for each pixel of the 4 x 3 image. Record 3001 claims
    // those 12 bytes uncompressed, 3010 gives the compressed length and 3011 carries the
    // compressed bytes. The Valid case then expects byteCount() to be 12.
    HandRecords records;
    const std::optional<std::vector<uint8_t>> layer = CompressLayer(std::vector<uint8_t>(12, 255));
    records.value<double>(1052, 2.5)
        .text(1060, "millimetres (mm)")
        .value<int32_t>(2000, 4)
        .value<int32_t>(2001, 3)
        .value<int32_t>(3000, 200)
        .value<int32_t>(3001, 12)
        .value<int32_t>(3002, 10)
        .value<int32_t>(3010, static_cast<int32_t>(layer->size()))
        .raw(3011, QByteArray(reinterpret_cast<const char*>(layer->data()),
                              static_cast<qsizetype>(layer->size())))
        .value<int32_t>(8000, 3001)
        .text(8015, "Length 1")
        .points(8050, {0.5, 1.5, 3.5, 2.5});
    return records;
}

// Each case gives the streams written into the file and the restore flag passed to
// ReadDocumentStreams. It also gives the value that call must return, the one message expected (an
// empty string means no message at all) and a check run on the document after the read.
struct DamagedCase {
    const char* name;
    std::function<std::map<std::u16string, QByteArray>()> streams;
    bool restore;
    bool opens;
    QString message; // empty: none
    std::function<void(const Document&)> check;
};

// GoogleTest calls PrintTo to show a parameter, so a failing case is reported by its name rather
// than by the bytes of its lambdas.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedDocument : public DocumentFileTest, public testing::WithParamInterface<DamagedCase> {};

// This is built once, by saving the 4 x 3 Solid image as PNG into an in-memory buffer. Every case
// that needs a good image stream shares it.
const QByteArray GoodPng = [] {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Solid(4, 3, qRgb(9, 8, 7)).save(&buffer, "PNG");
    return png;
}();

const QString DamagedLayer =
    QStringLiteral("The binary layer of this document is damaged; it was not read.");

// These checks are used by the cases that fail. The test first loads a 10 x 10 image and one
// object, so each check here shows that the failed read cleared them: no image, zero width, no
// objects, no layer and the unit name back to "pixels".
void ExpectReset(const Document& d) {
    EXPECT_FALSE(d.hasImage());
    EXPECT_EQ(d.width, 0);
    EXPECT_TRUE(d.objects.empty());
    EXPECT_FALSE(d.binaryLayer.exists());
    EXPECT_EQ(d.calibration.unitName, QStringLiteral("pixels"));
}

const DamagedCase damagedCases[] = {
    {"NoDataStream",
     [] {
         return std::map<std::u16string, QByteArray>{{ImageStreamName, GoodPng}};
     },
     false, false, "Cannot open Data Stream.", ExpectReset},
    {"NoDataStreamWhileRestoring",
     [] {
         // Here the data stream is just as missing as in NoDataStream, but with restore set the
         // read reports no message. It still fails and still resets the document.
         return std::map<std::u16string, QByteArray>{{ImageStreamName, GoodPng}};
     },
     true, false, "", ExpectReset},
    {"NoImageStream",
     [] {
         return std::map<std::u16string, QByteArray>{{DataStreamName, ValidRecords().bytes}};
     },
     false, false, "Cannot open Image Stream B.", ExpectReset},
    {"ImageStreamNotAnImage",
     [] {
         // The stream starts with the first byte of the PNG signature, but the image cannot be
         // decoded. This gives the same message as a missing image stream.
         return std::map<std::u16string, QByteArray>{
             {DataStreamName, ValidRecords().bytes},
             {ImageStreamName, QByteArray("\x89PNG garbage")}};
     },
     false, false, "Cannot open Image Stream B.", ExpectReset},
    {"ImageStreamCutShort",
     [] {
         return std::map<std::u16string, QByteArray>{
             {DataStreamName, ValidRecords().bytes},
             {ImageStreamName, GoodPng.left(GoodPng.size() / 2)}};
     },
     false, false, "Cannot open Image Stream B.", ExpectReset},
    {"Valid",
     [] {
         // This is the baseline for the other cases. The four coordinates of record 8050 make two
         // points, and record 1052 gives 2.5 pixels per unit.
         return std::map<std::u16string, QByteArray>{{DataStreamName, ValidRecords().bytes},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, "",
     [](const Document& d) {
         EXPECT_EQ(d.binaryLayer.byteCount(), 12);
         ASSERT_EQ(d.objects.size(), 1u);
         EXPECT_EQ(d.objects.front().points.size(), 2u);
         EXPECT_EQ(d.calibration.pixelsPerUnit, 2.5);
     }},
    // The last record claims more bytes than the stream holds: it is
    // dropped, everything before it stays.
    {"DataStreamCutInsideTheLastRecord",
     [] {
         // The last record, 8050, holds four doubles (32 bytes). Chopping 5 bytes leaves it
         // shorter than its head claims. The label record before it survives, and the object ends
         // up with no points.
         QByteArray data = ValidRecords().bytes;
         data.chop(5);
         return std::map<std::u16string, QByteArray>{{DataStreamName, data},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, "",
     [](const Document& d) {
         ASSERT_EQ(d.objects.size(), 1u);
         EXPECT_TRUE(d.objects.front().points.empty());
         EXPECT_EQ(d.objects.front().label, QStringLiteral("Length 1"));
     }},
    {"DataStreamCutInsideARecordHead",
     [] {
         // One complete width record is followed by a single stray byte, too short to be a record
         // head. The stream ends there, and the width read before it is kept.
         QByteArray data = HandRecords().value<int32_t>(2000, 4).bytes;
         data.append("\x10", 1);
         return std::map<std::u16string, QByteArray>{{DataStreamName, data},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, "", [](const Document& d) { EXPECT_EQ(d.width, 4); }},
    // Fixed-size records with a wrong length are skipped: the width record
    // below is 2 bytes, so the image's own size is used.
    {"FixedRecordsWithWrongLengths",
     [] {
         // Each record has a size its kind cannot have. The width record is 2 bytes where an int32
         // needs 4, and calibration is 4 bytes where a double needs 8. The points record is 20
         // bytes, not a multiple of 16 (two doubles per point). The 8200 record is 255 bytes where
         // 32 doubles need 256. The 8011 record is 15 bytes.
         HandRecords records;
         records.raw(2000, QByteArray("\x50\x00", 2))
             .raw(1052, QByteArray(4, '\x01'))
             .value<int32_t>(8000, 3005)
             .raw(8050, QByteArray(20, '\x01'))  // not a whole number of points
             .raw(8200, QByteArray(255, '\x02')) // one byte short of 32 doubles
             .raw(8011, QByteArray(15, '\x03'));
         return std::map<std::u16string, QByteArray>{{DataStreamName, records.bytes},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, "",
     [](const Document& d) {
         EXPECT_EQ(d.width, 4);
         EXPECT_EQ(d.calibration.pixelsPerUnit, 1.0);
         ASSERT_EQ(d.objects.size(), 1u);
         EXPECT_TRUE(d.objects.front().points.empty());
         EXPECT_EQ(d.objects.front().measures, AllMissing());
         // The 15-byte 8011 record was skipped, so it did not overwrite the identifier the object
         // was given when it was created.
         EXPECT_FALSE(d.objects.front().guid.isNull()); // kept its new identifier
     }},
    {"StringsLongerThanTheirFieldsAreCut",
     [] {
         HandRecords records;
         // Each string is longer than its field. A 100-character unit name is cut to 31
         // characters, and the 11-character abbreviation to its first 6, " abcde". A 500-character
         // label is cut to 63. The 3-byte unit record holds one whole UTF-16 character, 'A', and
         // then an odd byte that is dropped.
         records.text(1060, QString(100, 'u'))
             .text(1062, QStringLiteral(" abcdefghij"))
             .value<int32_t>(8000, 3001)
             .text(8015, QString(500, 'L'))
             .raw(8017, QByteArray("\x41\x00\x42", 3)); // odd length, no terminator
         return std::map<std::u16string, QByteArray>{{DataStreamName, records.bytes},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, "",
     [](const Document& d) {
         EXPECT_EQ(d.calibration.unitName, QString(31, 'u'));
         EXPECT_EQ(d.calibration.unitAbbreviation, QStringLiteral(" abcde"));
         ASSERT_EQ(d.objects.size(), 1u);
         EXPECT_EQ(d.objects.front().label, QString(63, 'L'));
         EXPECT_EQ(d.objects.front().unit, QStringLiteral("A"));
     }},
    {"ObjectRecordsBeforeAnyObjectAreSkipped",
     [] {
         HandRecords records;
         // The label and points records come before record 8000, which starts an object, so there
         // is no object for them to go to. The object made afterwards therefore has an empty label
         // and no points.
         records.text(8015, "orphan").points(8050, {1, 2}).value<int32_t>(8000, 3001);
         return std::map<std::u16string, QByteArray>{{DataStreamName, records.bytes},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, "",
     [](const Document& d) {
         ASSERT_EQ(d.objects.size(), 1u);
         EXPECT_TRUE(d.objects.front().label.isEmpty());
         EXPECT_TRUE(d.objects.front().points.empty());
     }},
    {"LayerOfAnotherSizeIsDropped",
     [] {
         QByteArray data = ValidRecords().bytes;
         // The data stream is appended after the valid records, so the later width record replaces
         // the earlier one. A 5 x 3 image needs a 15-byte layer, the layer holds 12, and so the
         // layer is dropped with the DamagedLayer message.
         data.append(HandRecords().value<int32_t>(2000, 5).bytes); // now 5 x 3: 15 bytes, not 12
         return std::map<std::u16string, QByteArray>{{DataStreamName, data},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, DamagedLayer,
     [](const Document& d) {
         EXPECT_EQ(d.width, 5);
         EXPECT_FALSE(d.binaryLayer.exists());
     }},
    // A claimed byte count of two billion behind a few compressed bytes: no
    // layer and no two-gigabyte buffer.
    {"LayerWithAnAbsurdByteCount",
     [] {
         // Twelve zero bytes compress to only a few bytes. Record 3001 still claims 2,000,000,000
         // of them, and the read must refuse that claim.
         const std::optional<std::vector<uint8_t>> layer =
             CompressLayer(std::vector<uint8_t>(12, 0));
         HandRecords records;
         records.value<int32_t>(2000, 4)
             .value<int32_t>(2001, 3)
             .value<int32_t>(3001, 2000000000)
             .value<int32_t>(3010, static_cast<int32_t>(layer->size()))
             .raw(3011, QByteArray(reinterpret_cast<const char*>(layer->data()),
                                   static_cast<qsizetype>(layer->size())));
         return std::map<std::u16string, QByteArray>{{DataStreamName, records.bytes},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, DamagedLayer, [](const Document& d) { EXPECT_FALSE(d.binaryLayer.exists()); }},
    // A real bomb: a megabyte of zeros in a kilobyte of zlib, claimed by a
    // 4 x 3 image. The count is refused before anything is inflated.
    {"LayerBombLargerThanTheImage",
     [] {
         // The compressed data really does inflate to the claimed 1,048,576 bytes. The claim is
         // refused only because a 4 x 3 image allows 12.
         const std::optional<std::vector<uint8_t>> layer =
             CompressLayer(std::vector<uint8_t>(1 << 20, 0));
         HandRecords records;
         records.value<int32_t>(2000, 4)
             .value<int32_t>(2001, 3)
             .value<int32_t>(3001, 1 << 20)
             .value<int32_t>(3010, static_cast<int32_t>(layer->size()))
             .raw(3011, QByteArray(reinterpret_cast<const char*>(layer->data()),
                                   static_cast<qsizetype>(layer->size())));
         return std::map<std::u16string, QByteArray>{{DataStreamName, records.bytes},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, DamagedLayer, [](const Document& d) { EXPECT_FALSE(d.binaryLayer.exists()); }},
    // Long-form layer bytes that stop short of the announced length.
    {"LayerCutShort",
     [] {
         // Record 3010 announces five bytes more than the 3012 record actually holds.
         const std::optional<std::vector<uint8_t>> layer = CompressLayer(std::vector<uint8_t>(12, 255));
         HandRecords records;
         records.value<int32_t>(2000, 4)
             .value<int32_t>(2001, 3)
             .value<int32_t>(3001, 12)
             .value<int32_t>(3010, static_cast<int32_t>(layer->size()) + 5)
             .raw(3012, QByteArray(reinterpret_cast<const char*>(layer->data()),
                                   static_cast<qsizetype>(layer->size())));
         return std::map<std::u16string, QByteArray>{{DataStreamName, records.bytes},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, DamagedLayer, [](const Document& d) { EXPECT_FALSE(d.binaryLayer.exists()); }},
    {"LayerThatIsNotZlib",
     [] {
         // These six ASCII bytes are not a zlib stream, so inflating them fails even though every
         // length agrees.
         HandRecords records;
         records.value<int32_t>(2000, 4)
             .value<int32_t>(2001, 3)
             .value<int32_t>(3001, 12)
             .value<int32_t>(3010, 6)
             .raw(3011, QByteArray("abcdef"));
         return std::map<std::u16string, QByteArray>{{DataStreamName, records.bytes},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, DamagedLayer, [](const Document& d) { EXPECT_FALSE(d.binaryLayer.exists()); }},
    // Size records of a hundred thousand squared over a 4 x 3 PNG: damage,
    // so the PNG's own size is kept instead of a 30-gigabyte image.
    {"AbsurdImageSize",
     [] {
         // 100000 x 100000 is 10^10 pixels. The size records are rejected, and width, height and
         // the image itself all stay at the PNG's 4 x 3.
         return std::map<std::u16string, QByteArray>{
             {DataStreamName,
              HandRecords().value<int32_t>(2000, 100000).value<int32_t>(2001, 100000).bytes},
             {ImageStreamName, GoodPng}};
     },
     false, true, "",
     [](const Document& d) {
         EXPECT_EQ(d.image.size(), QSize(4, 3));
         EXPECT_EQ(d.width, 4);
         EXPECT_EQ(d.height, 3);
     }},
    {"NegativeImageSize",
     [] {
         // A negative width is rejected the same way as an absurd one, and the PNG's size is kept.
         return std::map<std::u16string, QByteArray>{
             {DataStreamName, HandRecords().value<int32_t>(2000, -4).value<int32_t>(2001, 3).bytes},
             {ImageStreamName, GoodPng}};
     },
     false, true, "", [](const Document& d) { EXPECT_EQ(d.image.size(), QSize(4, 3)); }},
    {"NonPositiveCalibrationIsIgnored",
     [] {
         // A zero in 1052 and a NaN in 1050 are both ignored, so pixelsPerUnit and unitValue keep
         // their default of 1.0.
         return std::map<std::u16string, QByteArray>{
             {DataStreamName,
              HandRecords().value<double>(1052, 0.0).value<double>(1050, std::nan("")).bytes},
             {ImageStreamName, GoodPng}};
     },
     false, true, "",
     [](const Document& d) {
         EXPECT_EQ(d.calibration.pixelsPerUnit, 1.0);
         EXPECT_EQ(d.calibration.unitValue, 1.0);
     }},
    {"EmptyDataStreamIsAnImageWithoutObjects",
     [] {
         // A data stream with no records at all is not damage. The document opens with the image
         // and no objects.
         return std::map<std::u16string, QByteArray>{{DataStreamName, QByteArray()},
                                                     {ImageStreamName, GoodPng}};
     },
     false, true, "",
     [](const Document& d) {
         EXPECT_EQ(d.image.size(), QSize(4, 3));
         EXPECT_EQ(d.origin, QPointF(0, 0)); // no size records: nothing set it
     }},
};

TEST_P(DamagedDocument, ReadsWhatItCanAndReportsWhatItMust) {
    const DamagedCase& c = GetParam();
    // The streams are written into a compound file, which is then opened as storage for
    // ReadDocumentStreams.
    const QString file = path("damaged.orz");
    WriteStreams(file, c.streams());
    bool isStorage = false;
    UKStorage* storage = OpenStorage(file.toStdU16String().c_str(), &isStorage);
    ASSERT_NE(storage, nullptr);
    // The open command reads into a reset document. For the failures, an
    // image and an object left in it show that the failed read resets it.
    ResetDocument(false);
    if (!c.opens) {
        // The 10 x 10 size differs from the 4 x 3 PNG, so the image can be told apart from
        // anything the read could load.
        OpenImage(10, 10);
        document().objects.push_front(CreateObject(2));
    }
    // The return value must match the case's opens flag exactly. The storage is closed whatever
    // the result.
    EXPECT_EQ(ReadDocumentStreams(storage, c.restore), c.opens);
    CloseStorage(&storage);
    // NormaliseImage runs only for documents that opened, and before the case's checks.
    if (c.opens)
        NormaliseImage();
    if (c.message.isEmpty())
        EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    else
        EXPECT_EQ(messages, std::vector<QString>{c.message});
    c.check(document());
}

// The case names become the test names, so each name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedDocument, testing::ValuesIn(damagedCases),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                             return info.param.name;
                         });

} // namespace
