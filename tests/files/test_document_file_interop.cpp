// Document files against independent compound-file tools: python3-olefile
// reads what we write (streams, class id, summary information, the DIB
// thumbnail byte for byte), and a file that libgsf's gsf tool assembles from
// stream files opens.
#include "test_document_file_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Prints what olefile sees in a document file as JSON.
const char* const OlefileScript = R"(
import json, struct, sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
streams = sorted('/'.join(entry) for entry in ole.listdir(streams=True, storages=False))
props = ole.getproperties('\x05SummaryInformation')
# olefile hands a VT_CF value over from its format field on; the raw stream
# gives the size field too, so the clipboard data is read from there.
raw = ole.openstream('\x05SummaryInformation').read()
section = struct.unpack_from('<I', raw, 44)[0]
count = struct.unpack_from('<I', raw, section + 4)[0]
thumbnail = None
for i in range(count):
    pid, offset = struct.unpack_from('<II', raw, section + 8 + 8 * i)
    if pid == 17:
        at = section + offset
        vt, _, size, fmt, cf = struct.unpack_from('<HHIiI', raw, at)
        header = struct.unpack_from('<IiiHHIIiiII', raw, at + 16)
        pixels = raw[at + 56: at + 56 + header[6]]
        thumbnail = {'type': vt, 'size': size, 'format': fmt, 'clipFormat': cf,
                     'header': list(header), 'pixelBytes': len(pixels),
                     'first': list(pixels[:4]), 'last': list(pixels[-4:])}
print(json.dumps({
    'clsid': ole.root.clsid,
    'streams': streams,
    # olefile keeps the terminating zero of VT_LPWSTR strings.
    'appName': props.get(18).rstrip('\x00'),
    'author': props.get(4).rstrip('\x00'),
    'hasCreateTime': props.get(12) is not None,
    'hasSaveTime': props.get(13) is not None,
    'dataSize': ole.get_size('OrvalisData'),
    'image': list(ole.openstream('OrvalisImage').read(8)),
    'thumbnailPng': list(ole.openstream('Thumbnail').read(8)),
    'thumbnail': thumbnail}))
)";

// A 300 x 150 image, red above blue, is saved with one Length object. The script is then run under
// python3, and its JSON output is compared field by field with what the writer should have
// produced.
TEST_F(DocumentFileTest, OlefileReadsStreamsClassIdAndTheDibThumbnail) {
    // Red above, blue below: a bottom-up DIB starts with the blue rows.
    QImage image(300, 150, QImage::Format_BGR888);
    image.fill(QColor(255, 0, 0));
    for (int y = 75; y < 150; ++y)
        for (int x = 0; x < 300; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 255));
    SetImageFromBitmap(image);
    document().currentTool = tool::Length;
    document().objects.push_front(CreateObject(2));
    const QString file = path("shared.orz");
    ASSERT_TRUE(SaveDocumentFile(file));

    // Run returns the script's output. If it is not JSON, the object is empty and the assertion
    // below prints the raw output.
    const QByteArray output = Run("/usr/bin/python3", {"-c", OlefileScript, file});
    const QJsonObject seen = QJsonDocument::fromJson(output).object();
    ASSERT_FALSE(seen.isEmpty()) << output.toStdString();
    EXPECT_EQ(seen["clsid"].toString(), "C148E4AB-820D-4583-A84A-C3EF91D9C118");
    EXPECT_EQ(seen["streams"].toArray(),
              QJsonArray({"\u0005SummaryInformation", "OrvalisData", "OrvalisImage", "Thumbnail"}));
    EXPECT_EQ(seen["appName"].toString(), "Orvalis");
    EXPECT_EQ(seen["author"].toString(), "");
    EXPECT_TRUE(seen["hasCreateTime"].toBool());
    EXPECT_TRUE(seen["hasSaveTime"].toBool());
    // The size of the data stream must equal that of a freshly built stream for the same document.
    EXPECT_EQ(seen["dataSize"].toInt(), static_cast<int>(BuildDataStream(document()).size()));
    // Both the image and the thumbnail streams start with the eight-byte PNG signature.
    const QJsonArray pngSignature = {137, 80, 78, 71, 13, 10, 26, 10};
    EXPECT_EQ(seen["image"].toArray(), pngSignature);
    EXPECT_EQ(seen["thumbnailPng"].toArray(), pngSignature);

    const QJsonObject thumbnail = seen["thumbnail"].toObject();
    ASSERT_FALSE(thumbnail.isEmpty());
    // The longer side, 300, is scaled to 256, so the shorter side becomes 150 * 256 / 300 = 128.
    // At 4 bytes per pixel this gives n = 131072.
    const int n = 256 * 128 * 4;
    EXPECT_EQ(thumbnail["type"].toInt(), 71); // VT_CF
    // The size field counts the 4-byte format, the 4-byte clipboard format and the 40-byte header
    // ahead of the n pixel bytes, which gives n + 48.
    EXPECT_EQ(thumbnail["size"].toInt(), n + 48);
    // In a VT_CF value, format -1 marks a Windows clipboard format, and format 8 is CF_DIB.
    EXPECT_EQ(thumbnail["format"].toInt(), -1);
    EXPECT_EQ(thumbnail["clipFormat"].toInt(), 8);
    EXPECT_EQ(thumbnail["header"].toArray(),
              QJsonArray({40, 256, 128, 1, 32, 0, n, 3920, 3920, 0, 0}));
    EXPECT_EQ(thumbnail["pixelBytes"].toInt(), n);
    // The positive height makes the DIB bottom-up, so its first bytes are the bottom row, which is
    // blue.
    EXPECT_EQ(thumbnail["first"].toArray(), QJsonArray({255, 0, 0, 0})); // blue: B, G, R, unused
    EXPECT_EQ(thumbnail["last"].toArray(), QJsonArray({0, 0, 255, 0}));  // red
}

// The longer side always becomes 256 and the other side scales with it. For 1000 x 10, 10 * 256 /
// 1000 = 2.56 becomes 3. For 30 x 900 the short side is 8.53, which becomes 9. For 3000 x 1 it is
// 0.085, yet the thumbnail keeps at least 1 pixel.
TEST_F(DocumentFileTest, ThumbnailSizeFollowsTheLongerSide) {
    const struct {
        QSize image;
        QSize thumbnail;
    } cases[] = {
        {{100, 100}, {256, 256}},
        {{1000, 10}, {256, 3}},
        {{30, 900}, {9, 256}},
        {{3000, 1}, {256, 1}},
    };
    for (const auto& c : cases) {
        QImage image(c.image, QImage::Format_BGR888);
        image.fill(Qt::gray);
        SetImageFromBitmap(image);
        // Every iteration overwrites the same file, and the thumbnail is read back as PNG from its
        // stream.
        const QString file = path("thumb.orz");
        ASSERT_TRUE(SaveDocumentFile(file));
        const QImage thumbnail = QImage::fromData(ReadStream(file, ThumbnailStreamName), "PNG");
        EXPECT_EQ(thumbnail.size(), c.thumbnail) << c.image.width() << " x " << c.image.height();
    }
}

TEST_F(DocumentFileTest, AFileAssembledByGsfOpens) {
    // The data stream in hand-made records: size, calibration, one Angle.
    HandRecords records;
    // The records set a 7 x 5 size, 4 pixels per unit and a unit with a non-ASCII abbreviation.
    // They also hold one object of type 3003 with three points, read back below as an Angle.
    records.value<int32_t>(2000, 7)
        .value<int32_t>(2001, 5)
        .value<double>(1052, 4.0)
        .text(1060, "micrometres (µm)")
        .text(1062, " µm")
        .value<int32_t>(8000, 3003)
        .text(8015, "Angle 1")
        .points(8050, {1, 1, 6, 1, 6, 4});
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    const QString source = path("streams");
    ASSERT_TRUE(QDir().mkpath(source));
    // Each stream is written as a plain file named after it, and those files are then passed to
    // gsf by bare name.
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("OrvalisData"), records.bytes},
                                      std::pair{QStringLiteral("OrvalisImage"), Png(image)}}) {
        QFile stream(source + "/" + name);
        ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
        stream.write(bytes);
    }
    const QString file = path("gsf.orz");
    Run("gsf", {"createole", file, "OrvalisData", "OrvalisImage"}, source);

    ASSERT_TRUE(Load(file));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(document().image.size(), QSize(7, 5));
    EXPECT_EQ(document().image.pixel(6, 4), qRgb(1, 2, 3));
    // The origin's y equals the image height of 5, set while the 7 x 5 size was being read.
    EXPECT_EQ(document().origin, QPointF(0, 5));
    EXPECT_EQ(document().calibration.pixelsPerUnit, 4.0);
    // The abbreviation keeps its leading space and its non-ASCII character through gsf and the
    // reader.
    EXPECT_EQ(document().calibration.unitAbbreviation, QStringLiteral(" µm"));
    ASSERT_EQ(document().objects.size(), 1u);
    EXPECT_EQ(document().objects.front().toolType, tool::Angle);
    EXPECT_EQ(document().objects.front().points,
              (std::vector<QPointF>{QPointF(1, 1), QPointF(6, 1), QPointF(6, 4)}));
}

} // namespace

namespace {

// A white 512 x 256 image is saved twice, first without objects and then with a red horizontal
// line across its middle. The thumbnail, scaled to 256 x 128, must turn red at the point where the
// plain one was white.
TEST_F(DocumentFileTest, TheThumbnailShowsTheObjects) {
    QImage image(512, 256, QImage::Format_BGR888);
    image.fill(Qt::white);
    SetImageFromBitmap(image);
    const QString file = path("objects.orz");
    ASSERT_TRUE(SaveDocumentFile(file));
    const QImage plain = QImage::fromData(ReadStream(file, ThumbnailStreamName), "PNG");

    document().currentTool = tool::Length;
    MeasureObject line = CreateObject(2);
    line.color = MakeColorRef(255, 0, 0);
    // At half scale the line runs from (10, 64) to (245, 64), so thumbnail pixel (128, 64) lies on
    // it.
    line.points = {QPointF(20, 128), QPointF(490, 128)};
    document().objects.push_front(line);
    ASSERT_TRUE(SaveDocumentFile(file));
    const QImage drawn = QImage::fromData(ReadStream(file, ThumbnailStreamName), "PNG");
    ASSERT_EQ(drawn.size(), QSize(256, 128));
    EXPECT_EQ(plain.pixel(128, 64), qRgb(255, 255, 255));
    // Halfway along the line, half the size: reddish where it was white.
    const QRgb middle = drawn.pixel(128, 64);
    // A margin of 40 over green tolerates smoothing of a thin line at half size. std::hex prints
    // the pixel on failure.
    EXPECT_GT(qRed(middle), qGreen(middle) + 40) << std::hex << middle;
}

} // namespace
