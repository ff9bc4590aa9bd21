// DICOM import through orvdicom: pixels against pydicom's raw pixel data and
// across transfer syntaxes, windowing, calibration from the pixel spacing,
// a file made by DCMTK, and the failure messages.
#include "test_image_import_fixture.h"

#include "formats/dicom/orvdicom.h"

#include <cmath>

using namespace image_test;

namespace {

QString Sample(const char* name) {
    return PydicomFiles + QString::fromUtf8(name);
}

// The raw bytes of PixelData as pydicom reads them (uncompressed files only).
QByteArray PydicomPixelData(const QString& path) {
    const ProcessResult result = RunTool(
        "/usr/bin/python3",
        {"-c",
         "import sys, pydicom; sys.stdout.buffer.write(pydicom.dcmread(sys.argv[1]).PixelData)",
         path});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    return result.output;
}

DicomImage Decode(const QString& path) {
    const DicomDecodeResult result = DecodeDicomFile(QFile::encodeName(path).constData());
    EXPECT_TRUE(result.ok) << path.toStdString() << ": " << result.error;
    return result.image;
}

TEST(DicomDecoder, StoredValuesMatchPydicomsPixelData) {
    const DicomImage image = Decode(Sample("MR_small.dcm"));
    const QByteArray raw = PydicomPixelData(Sample("MR_small.dcm"));
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    ASSERT_EQ(raw.size(), 64 * 64 * 2);
    for (int i = 0; i < 64 * 64; ++i) {
        const int16_t expected = int16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8);
        ASSERT_EQ(image.storedValues[size_t(i)], expected) << "pixel " << i;
    }
}

// Every transfer syntax GDCM decodes losslessly gives the same values.
TEST(DicomDecoder, LosslessTransferSyntaxesAgree) {
    const DicomImage reference = Decode(Sample("MR_small.dcm"));
    for (const char* name : {"MR_small_implicit.dcm", "MR_small_bigendian.dcm", "MR_small_expb.dcm",
                             "MR_small_RLE.dcm", "MR_small_jp2klossless.dcm",
                             "MR_small_jpeg_ls_lossless.dcm", "MR_small_padded.dcm"}) {
        SCOPED_TRACE(name);
        const DicomImage image = Decode(Sample(name));
        EXPECT_EQ(image.storedValues, reference.storedValues);
        EXPECT_EQ(image.rgb, reference.rgb);
    }
    const DicomImage rgb = Decode(Sample("SC_rgb_rle.dcm"));
    // Not SC_rgb_rle_16bit.dcm and SC_rgb_rle_32bit.dcm: GDCM 3.0 decodes
    // colour RLE of more than 8 bits with the channels reversed (DCMTK's
    // dcmdrle gives red first, GDCM blue).
    for (const char* name :
         {"SC_rgb_jpeg_gdcm.dcm", "SC_rgb_rle_2frame.dcm", "SC_rgb_gdcm_KY.dcm"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Decode(Sample(name)).rgb, rgb.rgb);
    }
}

// Mean absolute difference per sample; -1 when the sizes differ.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return -1;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// Colour stored as YBR (4:2:2 uncompressed, or inside JPEG) comes out as the
// same RGB picture as the lossless file, within the loss of subsampling and
// JPEG. Read as YBR, the same data would be off by about a hundred. (Not
// SC_rgb_jpeg_lossy_gdcm.dcm: it says RGB over YCbCr JPEG data, and GDCM
// passes the YCbCr through.)
TEST(DicomDecoder, YbrAndLossyColourMatchTheLosslessPicture) {
    const DicomImage reference = Decode(Sample("SC_rgb_rle.dcm"));
    const struct {
        const char* name;
        double tolerance;
    } cases[] = {
        {"SC_ybr_full_422_uncompressed.dcm", 1.0}, {"SC_rgb_jpeg_dcmtk.dcm", 3.0},
        {"SC_rgb_dcmtk_+eb+cy+np.dcm", 3.0},       {"SC_rgb_dcmtk_+eb+cy+s2.dcm", 3.0},
        {"SC_rgb_dcmtk_+eb+cy+n1.dcm", 3.0},       {"SC_rgb_dcmtk_+eb+cr.dcm", 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double difference = MeanDifference(Decode(Sample(c.name)).rgb, reference.rgb);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);
    }
    EXPECT_LE(MeanDifference(Decode(Sample("SC_rgb_small_odd_jpeg.dcm")).rgb,
                             Decode(Sample("SC_rgb_small_odd.dcm")).rgb),
              3.0);
}

// The linear window function of the DICOM standard, written out here from
// the standard's text as the oracle.
int WindowOracle(double x, double centre, double width) {
    if (x <= centre - 0.5 - (width - 1) / 2)
        return 0;
    if (x > centre - 0.5 + (width - 1) / 2)
        return 255;
    return int(std::lround(((x - (centre - 0.5)) / (width - 1) + 0.5) * 255));
}

class DicomImportTest : public ImageFileTest {};

TEST_F(DicomImportTest, WindowedGreyImageOpensCalibrated) {
    bool fixedContrast = false;
    TheImportHooks().contrastAutoFix = [&] { fixedContrast = true; };
    const QString path = Sample("MR_small.dcm");
    ASSERT_TRUE(OpenFileIntoDocument(path, false));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(fixedContrast); // the file's window (600, 1600) was applied
    const Document& document = TheDocument();
    ASSERT_EQ(document.image.size(), QSize(64, 64));
    const QByteArray raw = PydicomPixelData(path);
    for (int y = 0; y < 64; ++y) {
        const uchar* row = document.image.constScanLine(y);
        for (int x = 0; x < 64; ++x) {
            const int i = y * 64 + x;
            const int16_t value = int16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8);
            const int grey = WindowOracle(value, 600, 1600);
            ASSERT_EQ(row[x * 3], grey);
            ASSERT_EQ(row[x * 3 + 1], grey);
            ASSERT_EQ(row[x * 3 + 2], grey);
        }
    }
    EXPECT_EQ(document.calibration.unitValue, 1.0);
    EXPECT_DOUBLE_EQ(document.calibration.pixelsPerUnit, 1.0 / 0.3125);
    EXPECT_EQ(document.calibration.unitName, "millimeter");
    EXPECT_EQ(document.calibration.unitAbbreviation, "mm");
    EXPECT_EQ(document.origin, QPointF(0, 64));
    EXPECT_EQ(document.fileType, FileType::Dicom);
    EXPECT_EQ(document.fileName, path);
}

TEST_F(DicomImportTest, UnwindowedGreyImageAsksForTheContrastFix) {
    int fixes = 0;
    TheImportHooks().contrastAutoFix = [&] { ++fixes; };
    ASSERT_TRUE(OpenFileIntoDocument(Sample("CT_small.dcm"), false));
    EXPECT_EQ(fixes, 1);
    EXPECT_EQ(TheDocument().image.size(), QSize(128, 128));
    EXPECT_DOUBLE_EQ(TheDocument().calibration.pixelsPerUnit, 1.0 / 0.661468);
}

// Colour images keep their bytes; planar and big-endian storage included.
TEST_F(DicomImportTest, ColourImagesKeepTheirPixels) {
    const struct {
        const char* name;
        int width;
        int height;
        bool planar;
    } cases[] = {{"SC_rgb_small_odd.dcm", 3, 3, false}, {"ExplVR_BigEnd.dcm", 80, 60, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fixes = 0;
        TheImportHooks().contrastAutoFix = [&] { ++fixes; };
        ASSERT_TRUE(OpenFileIntoDocument(Sample(c.name), false));
        EXPECT_EQ(fixes, 0);
        const QImage& image = TheDocument().image;
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        const QByteArray raw = PydicomPixelData(Sample(c.name));
        const int count = c.width * c.height;
        ASSERT_GE(raw.size(), count * 3);
        for (int i = 0; i < count; ++i) {
            const QRgb pixel = image.pixel(i % c.width, i / c.width);
            const auto sample = [&](int channel) {
                return uint8_t(raw[c.planar ? channel * count + i : i * 3 + channel]);
            };
            ASSERT_EQ(qRed(pixel), sample(0)) << i;
            ASSERT_EQ(qGreen(pixel), sample(1)) << i;
            ASSERT_EQ(qBlue(pixel), sample(2)) << i;
        }
    }
}

TEST_F(DicomImportTest, CompressedSyntaxesOpenWithTheirSize) {
    const struct {
        const char* name;
        int width;
        int height;
        double spacing; // NaN: none stated
    } cases[] = {
        {"693_J2KI.dcm", 512, 512, 0.478516}, // JPEG 2000
        {"JPEG2000.dcm", 256, 1024, 2.26},
        {"JPGExtended.dcm", 256, 1024, 2.26},    // JPEG 12-bit
        {"JPEG-lossy.dcm", 256, 1024, 2.26},     // JPEG baseline, 12 bit
        {"SC_rgb_jpeg_dcmd.dcm", 256, 256, NAN}, // JPEG baseline colour
        {"image_dfl.dcm", 512, 512, NAN},        // deflated
        {"rtdose.dcm", 10, 10, 10.0},            // 32-bit grey
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenFileIntoDocument(Sample(c.name), false));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(TheDocument().image.size(), QSize(c.width, c.height));
        if (std::isnan(c.spacing)) {
            EXPECT_EQ(TheDocument().calibration.unitName, "pixels");
        } else {
            EXPECT_DOUBLE_EQ(TheDocument().calibration.pixelsPerUnit, 1.0 / c.spacing);
        }
    }
}

// A file DCMTK's img2dcm makes from a bitmap (it reads BMP and JPEG only).
TEST_F(DicomImportTest, FileMadeByDcmtkOpensWithItsPixels) {
    const QImage source = ManyColours(17, 9);
    const QString bitmap = PathOf("source.bmp");
    ASSERT_TRUE(source.save(bitmap, "BMP"));
    const QString path = PathOf("made-by-dcmtk.dcm");
    const ProcessResult made = RunTool("img2dcm", {"-i", "BMP", bitmap, path});
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    ASSERT_TRUE(OpenFileIntoDocument(path, false));
    EXPECT_EQ(MaxChannelDifference(TheDocument().image, source), 0);
}

TEST_F(DicomImportTest, FailuresShowTheLibrarysTextOrTheFixedOne) {
    MakeDocumentWithObject();
    const QString notDicom = PathOf("notes.dcm");
    WriteBytes(notDicom, QByteArray(300, 'x'));
    EXPECT_FALSE(OpenFileIntoDocument(notDicom, false));
    EXPECT_EQ(messages,
              QStringList{"This is not a DICOM image file, or its image cannot be read."});
    EXPECT_EQ(TheDocument().image.size(), QSize(20, 10));
    EXPECT_EQ(TheDocument().objects.size(), 1u);

    // The library takes paths of at most 259 bytes; longer ones fail with
    // the program's own text.
    messages.clear();
    QString longFolder = folder.path();
    while (longFolder.size() < 280)
        longFolder += QStringLiteral("/abcdefghijklmnopqrstuvwxyz");
    ASSERT_TRUE(QDir().mkpath(longFolder));
    const QString longPath = longFolder + QStringLiteral("/MR_small.dcm");
    ASSERT_TRUE(QFile::copy(Sample("MR_small.dcm"), longPath));
    EXPECT_FALSE(OpenFileIntoDocument(longPath, false));
    EXPECT_EQ(messages, QStringList{"Cannot read this file.    "});

    // A file without a known extension goes to the DICOM library silently
    // and then to the image readers, whose message is the one shown.
    messages.clear();
    const QString unknown = PathOf("scan.img");
    WriteBytes(unknown, QByteArray(300, 'x'));
    EXPECT_FALSE(OpenFileIntoDocument(unknown, false));
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("File %1\ndoes not contain image data.").arg(unknown)});
}

// GDCM aborts on an assertion for this file; the decoding process takes
// the crash and the program shows a text.
TEST_F(DicomImportTest, DecoderCrashBecomesAMessage) {
    EXPECT_FALSE(OpenFileIntoDocument(Sample("rtdose_1frame.dcm"), false));
    EXPECT_EQ(messages, QStringList{"The file is damaged and cannot be read."});
    EXPECT_FALSE(TheDocument().hasImage());
}

TEST_F(DicomImportTest, TheProgramsContrastFixStretchesUnwindowedImages) {
    ASSERT_TRUE(OpenFileIntoDocument(Sample("CT_small.dcm"), false));
    const QImage spread = TheDocument().image;
    TheImportHooks() = DefaultImportHooks();
    ASSERT_TRUE(OpenFileIntoDocument(Sample("CT_small.dcm"), false));
    EXPECT_NE(TheDocument().image, spread);
    EXPECT_EQ(TheDocument().image.size(), spread.size());
}

TEST_F(DicomImportTest, DicomWithoutAKnownExtensionOpensSilently) {
    const QString path = PathOf("scan.img");
    ASSERT_TRUE(QFile::copy(Sample("MR_small.dcm"), path));
    ASSERT_TRUE(OpenFileIntoDocument(path, false));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(TheDocument().image.size(), QSize(64, 64));
    EXPECT_EQ(TheDocument().fileType, FileType::NotRecognised);
}

TEST(ReadDicomFile, LeavesNoBitmapBehindOnFailure) {
    QTemporaryDir folder;
    const QByteArray bitmap = QFile::encodeName(folder.filePath("out.bmp"));
    const QByteArray missing = QFile::encodeName(folder.filePath("missing.dcm"));
    int64_t reserved = 7;
    double contrast = -5, spacingX = -5, spacingY = -5;
    char error[DicomErrorCapacity] = {};
    EXPECT_EQ(ReadDicomFile(missing.constData(), bitmap.constData(), &reserved, &contrast,
                            &spacingX, &spacingY, error),
              0);
    EXPECT_STRNE(error, "");
    EXPECT_FALSE(QFile::exists(QString::fromUtf8(bitmap)));

    const QByteArray mr = QFile::encodeName(Sample("MR_small.dcm"));
    std::fill(std::begin(error), std::end(error), '\0');
    ASSERT_EQ(ReadDicomFile(mr.constData(), bitmap.constData(), &reserved, &contrast, &spacingX,
                            &spacingY, error),
              1);
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(contrast, 1600.0);
    EXPECT_EQ(spacingX, 0.3125);
    EXPECT_EQ(spacingY, 0.3125);
    const ProcessResult identified =
        RunTool("identify", {"-format", "%m %w %h", QString::fromUtf8(bitmap)});
    EXPECT_EQ(identified.output, "BMP3 64 64"); // BITMAPINFOHEADER
}

} // namespace
