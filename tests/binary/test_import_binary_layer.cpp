// Import Binary Layer from Image File: layers taken from documents saved by
// the program, mapped through both calibrations and origins; files that
// cannot be opened, and layers that are missing or damaged, leave the current
// layer as it was.
#include "files/test_document_file_support.h"
#include "test_binarize_support.h"

#include "document/import_binary_layer.h"
#include "model/layer_compression.h"

namespace {

using namespace binary_test;

// Describes a document for Save to write: its image size, its calibration, an origin that stays as
// OpenImage set it when left empty, and the coordinates to set to 255 in its layer.
struct SourceDocument {
    int width = 64;
    int height = 48;
    double pixelsPerUnit = 1.0;
    std::optional<QPointF> origin; // default: bottom-left
    std::vector<std::pair<int, int>> setPixels;
};

// Save and OpenCurrent both build the one process document through OpenImage, so Save has to run
// first, and its reset leaves nothing of the source behind for OpenCurrent. currentLayer keeps the
// pixels OpenCurrent stored, so ExpectCurrentLayerIntact can compare against them.
class ImportBinaryLayerTest : public DocumentFileTest {
protected:
    // Saves a document with a layer holding exactly these pixels and the
    // thresholds 17 and 203, then resets the process document.
    QString Save(const SourceDocument& source, const QString& name = "source.orz") {
        OpenImage(source.width, source.height);
        Document& d = document();
        d.calibration.pixelsPerUnit = source.pixelsPerUnit;
        if (source.origin)
            d.origin = *source.origin;
        Layer layer = Empty(source.width, source.height);
        for (auto [x, y] : source.setPixels)
            layer.at(x, y) = 255;
        d.binaryLayer.pixels = layer.pixels;
        // Thresholds 17 and 203 differ from the current layer's 5 and 6, so a test can tell which
        // layer it is reading.
        d.binaryLayer.lowerThreshold = 17;
        d.binaryLayer.upperThreshold = 203;
        // EXPECT rather than ASSERT because the helper returns a value; a failed save is reported
        // and the test goes on with the path.
        EXPECT_TRUE(SaveDocumentFile(path(name)));
        ResetProcessDocument();
        return path(name);
    }

    // The current document: an image with a layer whose only set pixel is
    // (1, 1), thresholds 5 and 6.
    void OpenCurrent(int width, int height, double pixelsPerUnit, std::optional<QPointF> origin) {
        OpenImage(width, height);
        document().calibration.pixelsPerUnit = pixelsPerUnit;
        if (origin)
            document().origin = *origin;
        currentLayer = Empty(width, height);
        currentLayer.at(1, 1) = 255;
        document().binaryLayer.pixels = currentLayer.pixels;
        document().binaryLayer.lowerThreshold = 5;
        document().binaryLayer.upperThreshold = 6;
        // Cleared so that a successful import shows up as modified and a refused one as unchanged.
        document().modified = false;
    }

    void ExpectCurrentLayerIntact() {
        EXPECT_EQ(document().binaryLayer.pixels, currentLayer.pixels);
        EXPECT_EQ(document().binaryLayer.lowerThreshold, 5);
        EXPECT_EQ(document().binaryLayer.upperThreshold, 6);
        EXPECT_FALSE(document().modified);
    }

    Layer currentLayer;
};

// Lists the coordinates of the non-zero bytes of a row-major layer in scan order, row by row and
// left to right; with width 64, index 1940 gives (20, 30). The expected lists of the cases are
// written in this order.
std::vector<std::pair<int, int>> SetPixelsOf(const std::vector<uint8_t>& pixels, int width) {
    std::vector<std::pair<int, int>> set;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i])
            set.emplace_back(static_cast<int>(i % width), static_cast<int>(i / width));
    return set;
}

TEST_F(ImportBinaryLayerTest, MapsPixelsThroughBothCalibrationsAndOrigins) {
    struct Case {
        const char* name;
        SourceDocument source;
        int width, height;
        double pixelsPerUnit;
        std::optional<QPointF> origin;
        std::vector<std::pair<int, int>> expected;
    };
    // Traces: with the source at 1.0 and the current at 2.0 pixels per unit, current columns 10
    // and 11 both land on source column 5, and rows 6 and 7 on row 3, giving a 2 x 2 block. With
    // the current origin at (10, 5), source (0, 0) lands on (10, 5), while source (63, 0) would
    // land at column 73, past the 40-pixel width, and is dropped. With default origins, heights 48
    // and 30 put source row 47 on row 29 and row 20 on row 2.
    const Case cases[] = {
        {"same size and calibration",
         {64, 48, 1.0, {}, {{0, 0}, {63, 47}, {20, 30}}},
         64,
         48,
         1.0,
         {},
         {{0, 0}, {20, 30}, {63, 47}}},
        // Twice the pixels per unit in the source: (10, 10) reads (20, 20).
        {"source twice the pixels per unit",
         {64, 48, 2.0, QPointF(0, 0), {{20, 20}, {21, 20}}},
         64,
         48,
         1.0,
         QPointF(0, 0),
         {{10, 10}}},
        {"source half the pixels per unit",
         {64, 48, 1.0, QPointF(0, 0), {{5, 3}}},
         64,
         48,
         2.0,
         QPointF(0, 0),
         {{10, 6}, {11, 6}, {10, 7}, {11, 7}}},
        {"current origin moved",
         {64, 48, 1.0, QPointF(0, 0), {{0, 0}, {63, 0}}},
         40,
         30,
         1.0,
         QPointF(10, 5),
         {{10, 5}}},
        // Default origins at the bottom-left corners: the bottoms line up.
        {"bottom-left origins",
         {64, 48, 1.0, {}, {{3, 20}, {3, 47}}},
         40,
         30,
         1.0,
         {},
         {{3, 2}, {3, 29}}},
        {"current larger than source",
         {8, 6, 1.0, QPointF(0, 0), {{7, 5}}},
         20,
         20,
         1.0,
         QPointF(0, 0),
         {{7, 5}}},
    };
    // Each case saves its own source before opening the current document, because Save resets the
    // process document.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Save(c.source);
        OpenCurrent(c.width, c.height, c.pixelsPerUnit, c.origin);
        messages.clear();
        ASSERT_TRUE(ImportBinaryLayer(file));
        EXPECT_TRUE(messages.empty());
        // Asserted first: the imported layer takes the current image's size, and SetPixelsOf needs
        // that width to give coordinates.
        ASSERT_EQ(document().binaryLayer.byteCount(), c.width * c.height);
        EXPECT_EQ(SetPixelsOf(document().binaryLayer.pixels, c.width), c.expected);
        EXPECT_EQ(document().binaryLayer.lowerThreshold, 17);
        EXPECT_EQ(document().binaryLayer.upperThreshold, 203);
        EXPECT_TRUE(document().modified);
        EXPECT_EQ(UndoDepth(), 0); // the import records no undo entry
        EXPECT_FALSE(document().compositeImage.isNull());
    }
}

// A half-set random 900 x 700 layer compresses to more than 65535 bytes, as asserted below; the
// saved file must still give back every pixel on import.
TEST_F(ImportBinaryLayerTest, TakesALayerTooLargeForOneRecord) {
    OpenImage(900, 700);
    const Layer noise = Random(900, 700, 0.5, 7);
    document().binaryLayer.pixels = noise.pixels;
    // Guards the premise: if the compressed size fell to 65535 bytes or less, the test would no
    // longer cover a layer too large for one record.
    ASSERT_GT(CompressLayer(noise.pixels)->size(), 65535u);
    ASSERT_TRUE(SaveDocumentFile(path("large.orz")));
    ResetProcessDocument();
    // The current layer now holds only (1, 1), so equal pixels afterwards can only have come from
    // the file.
    OpenCurrent(900, 700, 1.0, {});
    ASSERT_TRUE(ImportBinaryLayer(path("large.orz")));
    EXPECT_EQ(document().binaryLayer.pixels, noise.pixels);
}

// The data stream of a 4 x 3 document up to (not including) its layer.
HandRecords Header() {
    // Records are appended in the order written; the cases below append their layer records after
    // these.
    HandRecords records;
    records.value<double>(1052, 1.0)
        .value<int32_t>(2000, 4)
        .value<int32_t>(2001, 3)
        .points(2020, {0.0, 3.0})
        .value<int32_t>(3000, 99)
        .value<int32_t>(3002, 11);
    return records;
}

QByteArray Bytes(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

TEST_F(ImportBinaryLayerTest, FilesWithoutAUsableLayerLeaveTheCurrentOne) {
    // Twelve set bytes, one for each pixel of the 4 x 3 layer, compressed once and reused by the
    // cases.
    const std::vector<uint8_t> full(12, 255);
    const QByteArray good = Bytes(*CompressLayer(full));
    struct Case {
        const char* name;
        // An empty value means no compound file is written: either there is no file at all or,
        // with plainFile, a raw file is written instead.
        std::optional<std::map<std::u16string, QByteArray>> streams; // nothing: no file
        QString message;
        const char* plainFile = nullptr; // a file that is not a compound file
    };
    // Only the first three cases expect a message; the rest must fail without one. The damaged
    // cases start from Header, except the byte count case, which writes its own records without
    // Header's. The other-size case differs from the good file only in giving 13 where that file
    // gives 12.
    const Case cases[] = {
        {"no file", std::nullopt, "Cannot open Storage file."},
        {"not a compound file", std::nullopt, "Cannot open Storage file.", "\x89PNG\r\n"},
        {"no data stream", std::map<std::u16string, QByteArray>{{u"OrvalisImage", "x"}},
         "Cannot open Data Stream."},
        {"no layer records", std::map<std::u16string, QByteArray>{{DataStreamName, Header().bytes}},
         ""},
        {"damaged pixels",
         std::map<std::u16string, QByteArray>{
             {DataStreamName, Header()
                                  .value<int32_t>(3001, 12)
                                  .value<int32_t>(3010, 9)
                                  .raw(3011, QByteArray("not zlib!"))
                                  .bytes}},
         ""},
        {"pixels of another size",
         std::map<std::u16string, QByteArray>{
             {DataStreamName, Header()
                                  .value<int32_t>(3001, 13)
                                  .value<int32_t>(3010, static_cast<int32_t>(good.size()))
                                  .raw(3011, good)
                                  .bytes}},
         ""},
        {"byte count not width x height",
         std::map<std::u16string, QByteArray>{
             {DataStreamName, HandRecords()
                                  .value<int32_t>(2000, 5)
                                  .value<int32_t>(2001, 3)
                                  .value<int32_t>(3001, 12)
                                  .value<int32_t>(3010, static_cast<int32_t>(good.size()))
                                  .raw(3011, good)
                                  .bytes}},
         ""},
        {"pixels record cut short",
         std::map<std::u16string, QByteArray>{
             {DataStreamName, Header()
                                  .value<int32_t>(3001, 12)
                                  .value<int32_t>(3010, static_cast<int32_t>(good.size()))
                                  .raw(3011, good.left(good.size() - 2), good.size())
                                  .bytes}},
         ""},
        {"long form beyond its length",
         std::map<std::u16string, QByteArray>{
             {DataStreamName,
              Header().value<int32_t>(3001, 12).value<int32_t>(3010, 4).raw(3012, good).bytes}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file named after it, so no case can read a file written by another; the
        // no file case writes nothing.
        const QString file = path(QString::fromUtf8(c.name) + ".orz");
        if (c.streams)
            WriteStreams(file, *c.streams);
        else if (c.plainFile) {
            QFile plain(file);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
            plain.write(c.plainFile);
        }
        // Opened after the file is written, so the import meets a 4 x 3 current layer with
        // thresholds 5 and 6.
        OpenCurrent(4, 3, 1.0, {});
        messages.clear();
        EXPECT_FALSE(ImportBinaryLayer(file));
        if (c.message.isEmpty())
            EXPECT_TRUE(messages.empty());
        else
            EXPECT_EQ(messages, std::vector<QString>{c.message});
        ExpectCurrentLayerIntact();
    }
    // The same header with good pixels is taken, thresholds included.
    WriteStreams(path("good.orz"),
                 {{DataStreamName, Header()
                                       .value<int32_t>(3001, 12)
                                       .value<int32_t>(3010, static_cast<int32_t>(good.size()))
                                       .raw(3011, good)
                                       .bytes}});
    OpenCurrent(4, 3, 1.0, {});
    ASSERT_TRUE(ImportBinaryLayer(path("good.orz")));
    EXPECT_EQ(document().binaryLayer.pixels, full);
    // The thresholds come from Header's records holding 11 and 99, not from the current layer's 5
    // and 6.
    EXPECT_EQ(document().binaryLayer.lowerThreshold, 11);
    EXPECT_EQ(document().binaryLayer.upperThreshold, 99);
}

// Origins and calibrations that are not numbers, or far outside any image,
// map no pixel instead of reading outside the source.
TEST_F(ImportBinaryLayerTest, DamagedOriginsAndCalibrationsMapNothingOutside) {
    // A 4 x 3 layer with only its first and last bytes set.
    std::vector<uint8_t> corners(12, 0);
    corners[0] = 255;  // (0, 0)
    corners[11] = 255; // (3, 2)
    const QByteArray good = Bytes(*CompressLayer(corners));
    const double nan = std::nan("");
    struct Case {
        const char* name;
        double pixelsPerUnit, originX, originY;
        int expectedSet;
    };
    // With calibration 1 and Header's origin (0, 3), both set corners come through: 2. With a
    // calibration of 1e-300, every current pixel maps to source (0, 0), which is set, so all 12
    // are set. An origin that is not a number or lies far away maps no pixel, yet the import still
    // replaces the current layer, so its pixel at (1, 1) is gone: 0.
    const Case cases[] = {
        {"origin not a number", 1.0, nan, 3.0, 0},
        {"origin far away", 1.0, 1e300, -1e300, 0},
        {"calibration not a number (taken as 1)", nan, 0.0, 3.0, 2},
        {"negative calibration (taken as 1)", -2.0, 0.0, 3.0, 2},
        // Every pixel reads the source's (0, 0).
        {"tiny calibration", 1e-300, 0.0, 0.0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandRecords records;
        records.value<double>(1052, c.pixelsPerUnit)
            .value<int32_t>(2000, 4)
            .value<int32_t>(2001, 3)
            .points(2020, {c.originX, c.originY})
            .value<int32_t>(3001, 12)
            .value<int32_t>(3010, static_cast<int32_t>(good.size()))
            .raw(3011, good);
        WriteStreams(path("origin.orz"), {{DataStreamName, records.bytes}});
        OpenCurrent(4, 3, 1.0, {});
        ASSERT_TRUE(ImportBinaryLayer(path("origin.orz")));
        EXPECT_EQ(SetPixelsOf(document().binaryLayer.pixels, 4).size(),
                  static_cast<size_t>(c.expectedSet));
    }
}

// Save resets the process document, so no image is open here; the import fails and creates no
// layer.
TEST_F(ImportBinaryLayerTest, NeedsAnImage) {
    const QString file = Save({8, 6, 1.0, {}, {{1, 1}}});
    EXPECT_FALSE(ImportBinaryLayer(file));
    EXPECT_FALSE(document().binaryLayer.exists());
}

} // namespace
