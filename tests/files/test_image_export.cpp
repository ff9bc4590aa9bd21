// Saving: every encoder checked with ImageMagick, the GIF palette's quality,
// the Save As flow with its questions and messages, and safe replacement.
#include "test_image_import_fixture.h"

#include "document/image_export.h"
#include "formats/gif_encoder.h"

#include <QFileInfo>

using namespace image_test;

namespace {

// ORVALIS_SOURCE_DIR is joined to the literal at compile time, so the macro must expand to a
// string literal.
QString SampleImage(const char* name) {
    return QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images/") +
           QString::fromUtf8(name);
}

// Mean absolute difference per channel value.
double MeanError(const QImage& a, const QImage& b) {
    // Both images are brought to RGB888 so that images of different formats compare byte for byte.
    // The loops use a's dimensions, and the caller has already asserted that the sizes are equal.
    const QImage ra = a.convertToFormat(QImage::Format_RGB888);
    const QImage rb = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < ra.height(); ++y) {
        const uchar* pa = ra.constScanLine(y);
        const uchar* pb = rb.constScanLine(y);
        // width*3 bytes per row, so any row padding is never read.
        for (int i = 0; i < ra.width() * 3; ++i)
            sum += std::abs(int(pa[i]) - int(pb[i]));
    }
    // Averages over every channel value. For example, 2×1 images that differ by 3 in one channel
    // give 3 / 6 = 0.5.
    return sum / (double(ra.width()) * ra.height() * 3);
}

// A gentle gradient, because JPEG subsamples colour and sharp colour changes would exceed the
// fuzz. For example, pixel (10,5) is (60,105,145). At the largest size used, 33×5, every channel
// stays between 0 and 255.
QImage SmoothColours(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(40 + x * 2, 90 + y * 3, 160 - x - y));
    return image;
}

class ImageExportTest : public ImageFileTest {
protected:
    // ImageMagick's count of pixels that differ by more than `fuzz`.
    long long DifferingPixels(const QString& a, const QString& b, const QString& fuzz = "0") {
        // ImageMagick's compare writes the metric to standard error, which is why the count is
        // parsed from `errors` rather than from the output.
        const ProcessResult result =
            RunTool("compare", {"-metric", "AE", "-fuzz", fuzz, a, b, "null:"});
        bool ok = false;
        // If compare prints an error instead of a number, ok is false and the raw text is shown.
        const long long count = result.errors.trimmed().toLongLong(&ok);
        EXPECT_TRUE(ok) << result.errors.toStdString();
        // -1 can never match the expected count of 0, so a failed comparison also fails the test.
        return ok ? count : -1;
    }
};

TEST_F(ImageExportTest, EveryEncoderWritesAFileImageMagickReads) {
    const struct {
        const char* extension;
        FileType type;
        const char* magick;
        bool fewColours;  // GIF keeps at most 256 colours exactly
        const char* fuzz; // JPEG is lossy even at quality 100
    } formats[] = {
        {"png", FileType::Png, "PNG", false, "0"},    {"bmp", FileType::Bmp, "BMP3", false, "0"},
        {"tif", FileType::Tiff, "TIFF", false, "0"},  {"gif", FileType::Gif, "GIF", true, "0"},
        {"jpg", FileType::Jpeg, "JPEG", false, "2%"},
    };
    for (const auto& format : formats) {
        // 1×1 is the smallest image, and the odd widths give rows whose byte length is not a
        // multiple of four, which exercises padding in formats that align their rows.
        for (const QSize size : {QSize(1, 1), QSize(7, 5), QSize(33, 2)}) {
            const QString name = QStringLiteral("out-%1x%2.%3")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(format.extension);
            SCOPED_TRACE(name.toStdString());
            QImage image = format.fewColours ? FewColours(size.width(), size.height())
                                             : ManyColours(size.width(), size.height());
            if (format.type == FileType::Jpeg) // smooth, as JPEG subsamples colour
                image = SmoothColours(size.width(), size.height());
            // A lossless PNG written by Qt serves as the reference that the encoder's output is
            // compared against.
            const QString reference = PathOf(name + ".png");
            ASSERT_TRUE(image.save(reference));
            const QString path = PathOf(name);
            ASSERT_TRUE(WriteImageFile(image, path, format.type));
            // For example, "BMP3 7 5" for the 7×5 bitmap. This checks the format ImageMagick
            // detects as well as the dimensions.
            const ProcessResult identified = RunTool("identify", {"-format", "%m %w %h", path});
            EXPECT_EQ(identified.output.toStdString(), QStringLiteral("%1 %2 %3")
                                                           .arg(format.magick)
                                                           .arg(size.width())
                                                           .arg(size.height())
                                                           .toStdString());
            EXPECT_EQ(DifferingPixels(reference, path, format.fuzz), 0);
        }
    }
}

TEST_F(ImageExportTest, JpegIsWrittenAtQualityHundred) {
    const QString path = PathOf("quality.jpg");
    ASSERT_TRUE(WriteImageFile(ManyColours(16, 16), path, FileType::Jpeg));
    // ImageMagick's %Q gives the quality estimated from the JPEG's quantisation tables.
    EXPECT_EQ(RunTool("identify", {"-format", "%Q", path}).output, "100");
}

// Photographs need a palette: the median cut must stay close to the
// original. Mean errors measured on the sample micrograph: see decisions.
TEST_F(ImageExportTest, GifPaletteOfAPhotographStaysClose) {
    const QImage photo(SampleImage("ihc-micrograph.jpg"));
    ASSERT_FALSE(photo.isNull());
    for (const GifDithering dithering : {GifDithering::None, GifDithering::FloydSteinberg}) {
        // An empty optional means the encoder failed, which the next assertion reports.
        const std::optional<QByteArray> gif = EncodeGif(photo, dithering);
        ASSERT_TRUE(gif);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(*gif, "GIF"));
        ASSERT_EQ(decoded.size(), photo.size());
        const double error = MeanError(photo, decoded);
        // The error is stored as a test property in the XML report and also printed, so it can be
        // followed across runs.
        RecordProperty(dithering == GifDithering::None ? "meanErrorPlain" : "meanErrorDithered",
                       QString::number(error, 'f', 3).toStdString());
        std::printf("GIF mean error %s: %.3f\n",
                    dithering == GifDithering::None ? "without dithering" : "Floyd-Steinberg",
                    error);
        // Dithering is allowed a higher limit because error diffusion spreads each pixel's error
        // onto its neighbours, which raises the mean difference even when the picture looks
        // closer.
        EXPECT_LT(error, dithering == GifDithering::None ? 3.0 : 4.0);
    }
}

TEST_F(ImageExportTest, GifOfAFewColoursIsExact) {
    const PalettedImage paletted =
        QuantiseColours(FewColours(40, 30), GifDithering::FloydSteinberg);
    // FewColours must quantise to exactly 16 entries, so no colour is merged or split.
    EXPECT_EQ(paletted.palette.size(), 16u);
    const QString path = PathOf("few.gif");
    ASSERT_TRUE(WriteImageFile(FewColours(40, 30), path, FileType::Gif));
    QImage decoded(path);
    EXPECT_EQ(MaxChannelDifference(decoded, FewColours(40, 30)), 0);
}

// RGB32 makes pixel() return the same packed value for equal colours, whatever the inputs'
// formats. The bool comparison then adds 0 or 1 per pixel.
int ChangedPixels(const QImage& a, const QImage& b) {
    const QImage ra = a.convertToFormat(QImage::Format_RGB32);
    const QImage rb = b.convertToFormat(QImage::Format_RGB32);
    int changed = 0;
    for (int y = 0; y < ra.height(); ++y)
        for (int x = 0; x < ra.width(); ++x)
            changed += ra.pixel(x, y) != rb.pixel(x, y);
    return changed;
}

TEST_F(ImageExportTest, FlatteningDrawsTheObjectsOntoTheDisplayedImage) {
    QImage black(80, 60, QImage::Format_BGR888);
    black.fill(Qt::black);
    SetImageFromBitmap(black);
    // With no objects, flattening must return the image unchanged.
    EXPECT_EQ(ChangedPixels(FlattenedImage(100), black), 0); // no objects

    MeasureObject line = CreateObject(0);
    line.toolType = tool::Length;
    line.points = {QPointF(10, 30), QPointF(70, 30)};
    // A horizontal line across the middle row, y = 30, from x = 10 to x = 70.
    TheDocument().objects.push_front(line);
    const int normal = ChangedPixels(FlattenedImage(100), black);
    EXPECT_GT(normal, 50);                                        // at least the 60-pixel line
    EXPECT_EQ(ChangedPixels(FlattenedImage(0), black), normal);   // 0 counts as 100
    EXPECT_GT(ChangedPixels(FlattenedImage(300), black), normal); // lines twice as wide

    // The brightness and contrast the view shows are part of the export.
    QImage grey(80, 60, QImage::Format_BGR888);
    grey.fill(QColor(128, 128, 128));
    // The background comes from displayImage, not from image. Pixel (2,2), far from the line,
    // shows the grey of the displayed image.
    TheDocument().displayImage = grey;
    const QImage flattened = FlattenedImage(100);
    EXPECT_EQ(QColor(flattened.pixel(2, 2)), QColor(128, 128, 128));
}

class SaveAsTest : public ImageExportTest {
protected:
    // Each callback takes the next queued answer. An empty queue answers nullopt, which the
    // command treats as Cancel.
    SaveAsCallbacks Callbacks() {
        SaveAsCallbacks callbacks;
        callbacks.chooseSavePath = [this]() -> std::optional<QString> {
            if (paths.isEmpty())
                return std::nullopt;
            return paths.takeFirst();
        };
        // Records the percent offered each time the question is shown, answered or not.
        callbacks.askFlatten = [this](int percent) -> std::optional<int> {
            shownPercents.append(percent);
            if (flattenAnswers.isEmpty())
                return std::nullopt;
            return flattenAnswers.takeFirst();
        };
        callbacks.setWindowTitle = [this](const QString& title) { titles.append(title); };
        return callbacks;
    }

    QStringList paths;                        // answers of the save dialog, in turn
    QList<std::optional<int>> flattenAnswers; // answers of dialog 833, in turn
    QList<int> shownPercents;
    QStringList titles;
};

TEST_F(SaveAsTest, ImageWithoutObjectsIsWrittenDirectly) {
    SetImageFromBitmap(ManyColours(9, 4));
    TheDocument().modified = true;
    const QString path = PathOf("plain.png");
    paths = {path};
    ASSERT_TRUE(SaveAsCommand(Callbacks()));
    // No objects means nothing to flatten, so the question is never asked.
    EXPECT_TRUE(shownPercents.isEmpty());
    EXPECT_EQ(MaxChannelDifference(QImage(path), ManyColours(9, 4)), 0);
    EXPECT_EQ(TheDocument().fileName, path);
    EXPECT_EQ(TheDocument().fileType, FileType::Png);
    EXPECT_EQ(titles, QStringList{path});
    EXPECT_TRUE(TheDocument().modified); // the export is not the document
}

TEST_F(SaveAsTest, ObjectsAskBeforeFlatteningAndCancelAsksForAnotherFile) {
    MakeDocumentWithObject();
    const QString first = PathOf("first.jpg");
    const QString second = PathOf("second.bmp");
    paths = {first, second};
    // The first answer cancels the question for first.jpg, which sends the command back to the
    // save dialog. second.bmp is then answered with 300.
    flattenAnswers = {std::nullopt, 300};
    TheSettings().enlargeTextPercent = 150;
    ASSERT_TRUE(SaveAsCommand(Callbacks()));
    // Both questions offer 150, because the cancelled answer did not change the setting.
    EXPECT_EQ(shownPercents, (QList<int>{150, 150}));
    // The accepted answer is stored in the settings.
    EXPECT_EQ(TheSettings().enlargeTextPercent, 300);
    EXPECT_FALSE(QFile::exists(first));
    ASSERT_TRUE(QFile::exists(second));
    EXPECT_GT(ChangedPixels(QImage(second), TheDocument().image), 0); // the object is in it
    EXPECT_EQ(TheDocument().fileName, second);

    // Cancel on the question and then on the dialog: nothing is saved.
    paths = {PathOf("third.png")};
    // The question is cancelled, and the save dialog then finds no more paths and cancels as well.
    flattenAnswers = {std::nullopt};
    EXPECT_FALSE(SaveAsCommand(Callbacks()));
    EXPECT_FALSE(QFile::exists(PathOf("third.png")));
    EXPECT_EQ(TheDocument().fileName, second);
}

TEST_F(SaveAsTest, EnlargeFactorBelowOneCountsAsHundred) {
    MakeDocumentWithObject();
    paths = {PathOf("zero.png")};
    // An answer of 0 is stored as 100.
    flattenAnswers = {0};
    ASSERT_TRUE(SaveAsCommand(Callbacks()));
    EXPECT_EQ(TheSettings().enlargeTextPercent, 100);
}

TEST_F(SaveAsTest, TypesThatCannotBeWrittenAreRefused) {
    // Drawing and DICOM types, the .jpeg spelling (while .jpg is written elsewhere) and a name
    // without an extension must all be refused.
    for (const char* name : {"drawing.emf", "drawing.wmf", "scan.dcm", "photo.jpeg", "noext"}) {
        SCOPED_TRACE(name);
        SetImageFromBitmap(ManyColours(4, 4));
        messages.clear();
        paths = {PathOf(name)};
        EXPECT_FALSE(SaveAsCommand(Callbacks()));
        EXPECT_EQ(messages, QStringList{"Unknown file format."});
        EXPECT_FALSE(QFile::exists(PathOf(name)));
        // The refused path must not become the document's file name.
        EXPECT_TRUE(TheDocument().fileName.isEmpty());
    }
}

// The new file replaces the old one only once it is complete.
TEST_F(SaveAsTest, FailedSaveKeepsThePreviousFile) {
    const QString path = PathOf("keep.gif");
    const QByteArray previous("previous contents");
    WriteBytes(path, previous);
    // 70000 is wider than GIF's 16-bit width field can hold, so the GIF writer has to fail.
    SetImageFromBitmap(QImage(70000, 1, QImage::Format_RGB888)); // too wide for GIF
    TheDocument().fileName = QStringLiteral("/old/name.png");
    paths = {path};
    EXPECT_FALSE(SaveAsCommand(Callbacks()));
    EXPECT_EQ(messages, QStringList{"Save image failed."});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), previous);
    // The folder holds only the old file, so no temporary or partial file is left behind by the
    // failed save.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"keep.gif"});
    // The failed save keeps the earlier file name.
    EXPECT_EQ(TheDocument().fileName, "/old/name.png");

    messages.clear();
    SetImageFromBitmap(ManyColours(3, 3));
    // A path inside a folder that does not exist must fail with the same message.
    paths = {PathOf("no-such-folder/image.png")};
    EXPECT_FALSE(SaveAsCommand(Callbacks()));
    EXPECT_EQ(messages, QStringList{"Save image failed."});
}

TEST_F(SaveAsTest, DocumentFormatSavesTheDocumentAndSaveReusesIt) {
    MakeDocumentWithObject();
    const QString path = PathOf("measured.orz");
    paths = {path};
    ASSERT_TRUE(SaveAsCommand(Callbacks()));
    // The .orz document keeps the objects as objects, so there is no flattening question.
    EXPECT_TRUE(shownPercents.isEmpty()); // nothing is lost in a document
    EXPECT_EQ(TheDocument().fileName, path);
    EXPECT_EQ(TheDocument().fileType, FileType::Document);
    EXPECT_FALSE(TheDocument().modified);
    const QDateTime written = QFileInfo(path).lastModified();

    // Save goes to the same file without asking.
    TheDocument().modified = true;
    ASSERT_TRUE(SaveCommand(Callbacks()));
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_FALSE(TheDocument().modified);
    // GE rather than GT, because the file system's timestamp resolution can give the same time to
    // both writes.
    EXPECT_GE(QFileInfo(path).lastModified(), written);

    ResetDocument(false);
    ASSERT_TRUE(OpenFileIntoDocument(path, false));
    EXPECT_EQ(TheDocument().objects.size(), 1u);
    // Reopening the saved file brings back the one object and the 20×10 image that
    // MakeDocumentWithObject made.
    EXPECT_EQ(TheDocument().image.size(), QSize(20, 10));
}

TEST_F(SaveAsTest, SaveOfAnImageFileRunsSaveAs) {
    SetImageFromBitmap(ManyColours(5, 5));
    TheDocument().fileName = PathOf("opened.png");
    // With no path queued, the Save As dialog that Save opens for an image file is cancelled, so
    // Save returns false.
    EXPECT_FALSE(SaveCommand(Callbacks())); // the dialog is cancelled
    paths = {PathOf("saved.tif")};
    EXPECT_TRUE(SaveCommand(Callbacks()));
    // The .tif extension chosen in the dialog sets the document's file type.
    EXPECT_EQ(TheDocument().fileType, FileType::Tiff);
}

} // namespace
