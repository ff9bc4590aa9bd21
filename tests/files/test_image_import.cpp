// Opening image files: file types, every raster format through Qt's readers,
// damaged files, the open command's flow and the recent-file list.
#include "test_image_import_fixture.h"

#include "formats/file_types.h"
#include "formats/metafile_player.h"
#include "model/recent_files.h"

#include <QImageReader>

using namespace image_test;

namespace {

// Only the text after the last dot counts, matched without regard to case: "/folder.png/file"
// yields "png/file", which is no known type, while a bare "png" counts whole. Of the spellings
// tried, ".jpeg" and ".tiff" are not recognised, but ".dic", ".dcm" and ".dicom" all give Dicom.
TEST(FileTypeFromPath, FollowsTheTextAfterTheLastDot) {
    const struct {
        const char* path;
        FileType type;
    } cases[] = {
        {"/a/b/image.orz", FileType::Document},
        {"photo.JPG", FileType::Jpeg},
        {"photo.jpeg", FileType::NotRecognised},
        {"scan.tiff", FileType::NotRecognised},
        {"anim.gif", FileType::Gif},
        {"x.Bmp", FileType::Bmp},
        {"x.tif", FileType::Tiff},
        {"archive.tar.png", FileType::Png},
        {"drawing.wmf", FileType::Wmf},
        {"drawing.EMF", FileType::Emf},
        {"ct.dic", FileType::Dicom},
        {"ct.DCM", FileType::Dicom},
        {"ct.dicom", FileType::Dicom},
        {"png", FileType::Png}, // no dot: the whole name counts
        {"/folder.png/file", FileType::NotRecognised},
        {"trailing.", FileType::NotRecognised},
        {"", FileType::NotRecognised},
    };
    // The path is streamed into each failure so that a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(FileTypeFromPath(QString::fromUtf8(c.path)), c.type) << c.path;
}

// The list holds eight entries with the newest at index 0. Adding a ninth pushes the rest down one
// place and drops the last, and a name already present is moved up rather than duplicated.
TEST(AddRecentFile, MovesAnExistingEntryToTheTopAndDropsTheOldest) {
    // Filling eight distinct names leaves f7 first and f0 last, since each add goes to the front.
    std::array<QString, 8> list;
    for (int i = 0; i < 8; ++i)
        AddRecentFile(QStringLiteral("/f%1.png").arg(i), list);
    EXPECT_EQ(list[0], "/f7.png");
    EXPECT_EQ(list[7], "/f0.png");

    // "/f3.png" sits at index 4 and matches case-insensitively. It is removed and the new spelling
    // goes to the top, so entries 0 to 3 shift down one: F3, f7, f6, f5, f4, f2, f1, f0.
    AddRecentFile(QStringLiteral("/F3.PNG"), list); // found at 4, other case
    EXPECT_EQ(list[0], "/F3.PNG");
    EXPECT_EQ(list[1], "/f7.png");
    EXPECT_EQ(list[4], "/f4.png");
    EXPECT_EQ(list[5], "/f2.png");
    // Exactly one entry in any case spelling proves the old f3 was removed rather than kept beside
    // the new one.
    EXPECT_EQ(std::count_if(
                  list.begin(), list.end(),
                  [](const QString& p) { return p.compare("/f3.png", Qt::CaseInsensitive) == 0; }),
              1);

    // A case-insensitive match already at the top keeps the stored spelling "/F3.PNG" rather than
    // replacing it.
    AddRecentFile(QStringLiteral("/f3.png"), list); // already first: unchanged
    EXPECT_EQ(list[0], "/F3.PNG");

    // The list was F3, f7, f6, f5, f4, f2, f1, f0. A new name shifts all of them down, so f0 falls
    // off and f1 becomes the last.
    AddRecentFile(QStringLiteral("/new.png"), list); // a ninth file: the oldest goes
    EXPECT_EQ(list[0], "/new.png");
    EXPECT_EQ(list[7], "/f1.png");
    EXPECT_TRUE(
        std::none_of(list.begin(), list.end(), [](const QString& p) { return p == "/f0.png"; }));
}

// The fixture supplies a fresh document and settings, captured messages and a private folder for
// each test.
class ImageImportTest : public ImageFileTest {};

// Lossless formats written by ImageMagick come back pixel for pixel, at odd
// widths and at 1 x 1, with the default origin and frame.
TEST_F(ImageImportTest, LosslessFormatsOpenPixelForPixel) {
    const struct {
        const char* extension;
        FileType type;
        // GIF images take the sixteen-colour picture so that the palette can hold every pixel
        // exactly and the comparison can demand a difference of zero.
        bool fewColours; // GIF holds at most 256 colours
    } formats[] = {
        {"png", FileType::Png, false},
        {"bmp", FileType::Bmp, false},
        {"tif", FileType::Tiff, false},
        {"gif", FileType::Gif, true},
    };
    // The sizes are 1 x 1, an odd 7 x 5 and a wide 33 x 2, so row padding and tiny images are both
    // exercised.
    const QSize sizes[] = {{1, 1}, {7, 5}, {33, 2}};
    for (const auto& format : formats) {
        for (const QSize size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1 %2x%3")
                             .arg(format.extension)
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
            const QImage source = format.fewColours ? FewColours(size.width(), size.height())
                                                    : ManyColours(size.width(), size.height());
            const QString path = MakeWithImageMagick(source, QStringLiteral("image-%1x%2.%3")
                                                                 .arg(size.width())
                                                                 .arg(size.height())
                                                                 .arg(format.extension));
            // The second argument false opens a new document rather than replacing the image in
            // the current one.
            ASSERT_TRUE(OpenFileIntoDocument(path, false));
            const Document& document = TheDocument();
            EXPECT_TRUE(messages.isEmpty());
            // Whatever the file stores, the document always holds 24-bit BGR.
            EXPECT_EQ(document.image.format(), QImage::Format_BGR888);
            EXPECT_EQ(MaxChannelDifference(document.image, source), 0);
            EXPECT_EQ(document.width, size.width());
            EXPECT_EQ(document.height, size.height());
            // The origin is expected at x 0, y equal to the height, and corner 3 of the frame at
            // (width, height). For 7 x 5 these are (0, 5) and (7, 5).
            EXPECT_EQ(document.origin, QPointF(0, size.height()));
            EXPECT_EQ(document.frameCorners[3], QPointF(size.width(), size.height()));
            EXPECT_EQ(document.fileName, path);
            EXPECT_EQ(document.fileType, format.type);
        }
    }
}

// JPEG is lossy: ours must match ImageMagick's own decoding of the same file
// within the rounding of two IDCT implementations.
TEST_F(ImageImportTest, JpegMatchesImageMagicksDecoding) {
    // A quality of 95 keeps the JPEG close to the source, but the check below compares against
    // ImageMagick's decoding, not the source.
    for (const QSize size : {QSize(1, 1), QSize(7, 5), QSize(64, 33)}) {
        const QString path =
            MakeWithImageMagick(ManyColours(size.width(), size.height()),
                                QStringLiteral("photo-%1.jpg").arg(size.width()),
                                {QStringLiteral("-quality"), QStringLiteral("95")});
        const QString decoded = PathOf(QStringLiteral("decoded-%1.png").arg(size.width()));
        // ImageMagick decodes the same JPEG to PNG, giving a reference that carries the same
        // compression loss.
        ASSERT_EQ(RunTool("convert", {path, decoded}).exitCode, 0);
        ASSERT_TRUE(OpenFileIntoDocument(path, false));
        // Two IDCT implementations may round differently, so a difference of up to 2 per channel
        // is allowed.
        EXPECT_LE(MaxChannelDifference(TheDocument().image, QImage(decoded)), 2);
        EXPECT_EQ(TheDocument().fileType, FileType::Jpeg);
    }
}

// Grey and 16-bit images become 24-bit BGR with each level rounded to 8 bits
// as ImageMagick rounds them.
TEST_F(ImageImportTest, GreyAndSixteenBitImagesBecomeTwentyFourBit) {
    const QImage source = ManyColours(9, 7);
    const struct {
        const char* name;
        QStringList options;
    } cases[] = {
        {"grey8.png", {"-colorspace", "Gray", "-depth", "8"}},
        {"grey16.png", {"-colorspace", "Gray", "-depth", "16", "-evaluate", "multiply", "1.001"}},
        {"rgb16.png", {"-depth", "16", "-evaluate", "multiply", "0.999"}},
        {"grey16.tif", {"-colorspace", "Gray", "-depth", "16", "-evaluate", "multiply", "1.001"}},
        {"rgb16.tif", {"-depth", "16", "-evaluate", "multiply", "0.999"}},
        {"grey8.bmp", {"-colorspace", "Gray", "-type", "Grayscale"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MakeWithImageMagick(source, QString::fromUtf8(c.name), c.options);
        const QString expected = PathOf(QStringLiteral("expected-%1.ppm").arg(c.name));
        // The reference is ImageMagick's own reduction of the same file to 8-bit true colour, so
        // the 1-level tolerance measures rounding differences only.
        ASSERT_EQ(
            RunTool("convert", {path, "-depth", "8", "-type", "TrueColor", expected}).exitCode, 0);
        ASSERT_TRUE(OpenFileIntoDocument(path, false));
        EXPECT_EQ(TheDocument().image.format(), QImage::Format_BGR888);
        EXPECT_LE(MaxChannelDifference(TheDocument().image, QImage(expected)), 1);
    }
}

TEST_F(ImageImportTest, MultiPageTiffOpensItsFirstPage) {
    const QString first = PathOf("first.png");
    const QString second = PathOf("second.png");
    ASSERT_TRUE(ManyColours(11, 6).save(first));
    ASSERT_TRUE(FewColours(5, 9).save(second));
    const QString path = PathOf("pages.tif");
    ASSERT_EQ(RunTool("convert", {first, second, path}).exitCode, 0);
    // identify prints one line per frame, so two lines confirm the TIFF really has two pages.
    ASSERT_EQ(RunTool("identify", {path}).output.count('\n'), 2);
    ASSERT_TRUE(OpenFileIntoDocument(path, false));
    // Only the first page, 11 x 6, may appear; the 5 x 9 second page would also fail the size
    // check inside MaxChannelDifference.
    EXPECT_EQ(MaxChannelDifference(TheDocument().image, ManyColours(11, 6)), 0);
}

// Pixels stay as stored: a JPEG tagged "rotate 90" keeps its raster, so
// coordinates agree with any reader that ignores the tag.
TEST_F(ImageImportTest, ExifOrientationIsNotApplied) {
    const QString plain = MakeWithImageMagick(ManyColours(12, 5), "plain.jpg");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // APP1 "Exif" with one IFD entry: Orientation (0x0112) = 6, rotate 90.
    const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0x00,
                                  0x00, 'I',  'I',  0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,
                                  0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00,
                                  0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Offset 2 places the segment right after the JPEG start-of-image marker, where application
    // segments belong.
    bytes.insert(2, reinterpret_cast<const char*>(exif), sizeof exif);
    const QString path = PathOf("oriented.jpg");
    WriteBytes(path, bytes);
    // This confirms that ImageMagick reads the inserted tag.
    ASSERT_EQ(RunTool("identify", {"-format", "%[EXIF:Orientation]", path}).output, "6");
    QImageReader rotating(path);
    rotating.setAutoTransform(true);
    // Qt's reader with auto-transform swaps the size to 5 x 12, which proves the tag takes effect
    // when a reader applies it.
    ASSERT_EQ(rotating.read().size(), QSize(5, 12)); // the tag is readable

    ASSERT_TRUE(OpenFileIntoDocument(path, false));
    // The document keeps the stored 12 x 5 raster.
    EXPECT_EQ(TheDocument().image.size(), QSize(12, 5));
}

// Metafiles go through our player; the picture is whatever it renders for
// the same bytes, whatever the file is called.
TEST_F(ImageImportTest, MetafilesOpenThroughThePlayer) {
    for (const char* name : {"metafile-shapes.wmf", "metafile-shapes.emf", "metafile-bitmap.emf"}) {
        SCOPED_TRACE(name);
        // The fixtures are read from the source tree, not generated, because ImageMagick is not
        // used to make metafiles here.
        const QString fixture =
            QStringLiteral(ORVALIS_SOURCE_DIR "/tests/files/fixtures/") + QString::fromUtf8(name);
        QFile file(fixture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QImage played;
        // The player's own rendering of the bytes is the expected picture. The third argument is
        // passed as null.
        ASSERT_TRUE(PlayMetafile(file.readAll(), played, nullptr));
        // The same file is opened under its own name and as a copy named ".jpeg", so the content,
        // not the extension, must route it to the player.
        for (const QString& path : {fixture, PathOf(QStringLiteral("renamed.jpeg"))}) {
            if (path != fixture) {
                ASSERT_TRUE(QFile::copy(fixture, path));
            }
            ASSERT_TRUE(OpenFileIntoDocument(path, false));
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(MaxChannelDifference(TheDocument().image, played), 0);
            // QFile::copy does not overwrite an existing file, so the copy is removed for the next
            // metafile's iteration.
            QFile::remove(PathOf(QStringLiteral("renamed.jpeg")));
        }
    }
}

TEST_F(ImageImportTest, ContentDecidesNotTheExtension) {
    // A PNG named .jpeg is type 0: the DICOM library fails silently first.
    const QString path = PathOf("photo.jpeg");
    ASSERT_TRUE(ManyColours(6, 4).save(path, "PNG"));
    ASSERT_TRUE(OpenFileIntoDocument(path, false));
    // No message means the failed DICOM attempt is silent before the raster reader succeeds.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The recorded type still follows the extension, NotRecognised for ".jpeg", even though the
    // pixels decode as PNG.
    EXPECT_EQ(TheDocument().fileType, FileType::NotRecognised);
    EXPECT_EQ(MaxChannelDifference(TheDocument().image, ManyColours(6, 4)), 0);
}

// Damaged files of every format: the message names the file and the open
// document stays, objects and calibration included.
TEST_F(ImageImportTest, DamagedFilesReportNoImageDataAndKeepTheDocument) {
    const QByteArray garbage("this is certainly not an image file, only some text\n");
    for (const char* extension : {"png", "jpg", "bmp", "gif", "tif", "wmf", "emf", "jpeg"}) {
        const QString valid =
            MakeWithImageMagick(ManyColours(40, 30), QStringLiteral("valid.%1").arg(extension));
        QFile file(valid);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const struct {
            const char* kind;
            QByteArray content;
        } damages[] = {{"garbage", garbage}, {"truncated", bytes.left(24)}, {"empty", {}}};
        for (const auto& damage : damages) {
            const QString name = QStringLiteral("%1.%2").arg(damage.kind, extension);
            SCOPED_TRACE(name.toStdString());
            const QString path = PathOf(name);
            WriteBytes(path, damage.content);
            // The document is rebuilt for every case, so each check sees the 20 x 10 image, one
            // object, calibration 4.0 and the old file name.
            MakeDocumentWithObject();
            messages.clear();
            EXPECT_FALSE(OpenFileIntoDocument(path, false));
            // Exactly one message is allowed, and it must name the full path.
            EXPECT_EQ(
                messages,
                QStringList{QStringLiteral("File %1\ndoes not contain image data.").arg(path)});
            EXPECT_EQ(TheDocument().image.size(), QSize(20, 10));
            EXPECT_EQ(TheDocument().objects.size(), 1u);
            EXPECT_EQ(TheDocument().calibration.pixelsPerUnit, 4.0);
            EXPECT_EQ(TheDocument().fileName, "/somewhere/current.png");
        }
    }
}

TEST_F(ImageImportTest, UnreadableFileLeavesTheDocumentAlone) {
    MakeDocumentWithObject();
    const QString missing = PathOf("missing.png");
    // A path that does not exist fails before any format is tried.
    EXPECT_FALSE(OpenFileIntoDocument(missing, false));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("Cannot open file\n%1\nReason: ").arg(missing)))
        << messages[0].toStdString();
    // The message must be longer than its prefix, so some reason text follows "Reason: ".
    EXPECT_GT(messages[0].size(),
              QStringLiteral("Cannot open file\n%1\nReason: ").arg(missing).size());
    EXPECT_TRUE(TheDocument().hasImage());
    EXPECT_EQ(TheDocument().objects.size(), 1u);
    EXPECT_EQ(TheDocument().fileName, "/somewhere/current.png");

    messages.clear();
    // A folder is also refused with a "Cannot open file" message.
    EXPECT_FALSE(OpenFileIntoDocument(folder.path(), false)); // a folder
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Cannot open file\n"));
}

// For ".orz" the extension does decide the reader: PNG content under that name is refused as not
// being a storage file.
TEST_F(ImageImportTest, DocumentThatIsNotACompoundFileIsRefused) {
    const QString path = PathOf("fake.orz");
    ASSERT_TRUE(ManyColours(4, 4).save(path, "PNG"));
    MakeDocumentWithObject();
    EXPECT_FALSE(OpenFileIntoDocument(path, false));
    EXPECT_EQ(messages, QStringList{"Cannot open Storage file."});
    EXPECT_EQ(TheDocument().image.size(), QSize(20, 10));
    EXPECT_EQ(TheDocument().objects.size(), 1u);
}

TEST_F(ImageImportTest, ReplaceKeepsObjectsAndCalibration) {
    const QString path = PathOf("replacement.png");
    ASSERT_TRUE(FewColours(30, 20).save(path));
    MakeDocumentWithObject();
    // With the replace flag set, only the image changes; objects and calibration survive.
    ASSERT_TRUE(OpenFileIntoDocument(path, true));
    EXPECT_EQ(TheDocument().objects.size(), 1u);
    EXPECT_EQ(TheDocument().calibration.pixelsPerUnit, 4.0);
    EXPECT_EQ(TheDocument().image.size(), QSize(30, 20));

    // A failed Replace Image through the command keeps everything, the
    // image it would have replaced included.
    const QString broken = PathOf("broken.png");
    WriteBytes(broken, "broken");
    // The command reports true even though the open fails, and an empty callback set is accepted
    // here.
    EXPECT_TRUE(OpenImageCommand(broken, true, {}));
    EXPECT_EQ(TheDocument().image.size(), QSize(30, 20));
    EXPECT_EQ(TheDocument().objects.size(), 1u);
    EXPECT_EQ(TheDocument().calibration.pixelsPerUnit, 4.0);
}

TEST_F(ImageImportTest, BarcodeScanMayNameTheDocument) {
    const QString path = PathOf("labelled.png");
    ASSERT_TRUE(FewColours(8, 8).save(path));
    int scans = 0;
    // The hook runs after the new image is in place but before the file name is set, which is why
    // it sees an empty name.
    TheImportHooks().scanNewImage = [&] {
        ++scans;
        EXPECT_TRUE(TheDocument().fileName.isEmpty());
        TheDocument().fileName = QStringLiteral("/docs/12345.orz");
    };
    ASSERT_TRUE(OpenFileIntoDocument(path, false));
    // With the barcode option off, the hook is never called.
    EXPECT_EQ(scans, 0); // the option is off
    EXPECT_EQ(TheDocument().fileName, path);

    TheSettings().checkNewImagesForBarcodes = true;
    ASSERT_TRUE(OpenFileIntoDocument(path, false));
    EXPECT_EQ(scans, 1);
    // A name set by the hook is kept rather than overwritten with the image path.
    EXPECT_EQ(TheDocument().fileName, "/docs/12345.orz");
}

class OpenImageCommandTest : public ImageFileTest {
protected:
    // Each callback only records its call, so the tests can check which steps the command took and
    // in what order.
    OpenImageCallbacks Callbacks() {
        OpenImageCallbacks callbacks;
        // Returning std::nullopt stands for a cancelled dialog.
        callbacks.chooseImageFile = [this]() -> std::optional<QString> {
            ++dialogs;
            return chosen;
        };
        callbacks.showImagePanel = [this] { ++panelShown; };
        callbacks.showDocument = [this](const QString& title) { titles.append(title); };
        callbacks.addToRecentDocuments = [this](const QString& path) {
            desktopRecent.append(path);
        };
        callbacks.setWaitCursor = [this](bool busy) { cursor.append(busy); };
        return callbacks;
    }

    std::optional<QString> chosen;
    int dialogs = 0;
    int panelShown = 0;
    QStringList titles;
    QStringList desktopRecent;
    QList<bool> cursor;
};

TEST_F(OpenImageCommandTest, OpensTheChosenFileAndRemembersIt) {
    chosen = PathOf("chosen.bmp");
    ASSERT_TRUE(ManyColours(5, 3).save(*chosen, "BMP"));
    MakeDocumentWithObject();
    TheDocument().modified = false;
    // With no path given, the command asks the dialog for one. The document is unmodified, so no
    // save question comes first.
    EXPECT_TRUE(OpenImageCommand(std::nullopt, false, Callbacks()));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(panelShown, 1);
    EXPECT_EQ(titles, QStringList{*chosen});
    EXPECT_EQ(desktopRecent, QStringList{*chosen});
    // The wait cursor is set busy once and cleared once.
    EXPECT_EQ(cursor, (QList<bool>{true, false}));
    EXPECT_EQ(TheSettings().recentImageFiles[0], *chosen);
    // A freshly opened image starts unmodified, with the previous objects gone.
    EXPECT_FALSE(TheDocument().modified);
    EXPECT_TRUE(TheDocument().objects.empty());
    EXPECT_EQ(TheDocument().image.size(), QSize(5, 3));
}

TEST_F(OpenImageCommandTest, StopsWhenTheDialogOrTheQuestionIsCancelled) {
    MakeDocumentWithObject();
    // chosen is still empty, so the dialog cancels and the command returns false with the document
    // untouched.
    EXPECT_FALSE(OpenImageCommand(std::nullopt, false, Callbacks())); // dialog cancelled
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(TheDocument().hasImage());

    TheDocument().modified = true;
    OpenImageCallbacks callbacks = Callbacks();
    // A modified document makes the command ask about saving first, and answering Cancel stops it.
    callbacks.discard.askSaveChanges = [] { return DiscardAnswer::Cancel; };
    chosen = PathOf("never-opened.png");
    EXPECT_FALSE(OpenImageCommand(std::nullopt, false, callbacks));
    // The dialog count stays at 1, so the question comes before the dialog and Cancel skips the
    // dialog.
    EXPECT_EQ(dialogs, 1); // no dialog after Cancel
    EXPECT_EQ(TheDocument().objects.size(), 1u);
}

TEST_F(OpenImageCommandTest, AFailedOpenIsStillADoneCommand) {
    MakeDocumentWithObject();
    TheDocument().modified = false;
    const QString path = PathOf("bad.gif");
    // Only a GIF signature with nothing after it makes the open fail.
    WriteBytes(path, "GIF89a but nothing else");
    // The command still returns true, but it shows no title and adds nothing to the recent list.
    EXPECT_TRUE(OpenImageCommand(path, false, Callbacks()));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(TheDocument().image.size(), QSize(20, 10));
    EXPECT_EQ(TheDocument().fileName, "/somewhere/current.png");
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_TRUE(TheSettings().recentImageFiles[0].isEmpty());
}

} // namespace
