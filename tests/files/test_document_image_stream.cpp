// The document's image stream: a PNG that an independent reader takes pixel
// for pixel, and a save that cannot encode it fails without touching the
// file that was there.
#include "test_document_file_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

QImage RandomBgrImage(int width, int height) {
    QImage image(width, height, QImage::Format_BGR888);
    QRandomGenerator random(20);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            image.scanLine(y)[x] = static_cast<uchar>(random.bounded(256));
    return image;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(DocumentFileTest, ImageMagickReadsTheImageStreamPixelForPixel) {
    SetImageFromBitmap(RandomBgrImage(61, 37)); // odd width: Qt pads the rows
    ASSERT_TRUE(SaveDocumentFile(path("doc.orz")));
    const QByteArray png = ReadStream(path("doc.orz"), ImageStreamName);
    QFile out(path("stream.png"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(png), png.size());
    out.close();

    QByteArray expected;
    const QImage rgb = document().image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        expected.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    EXPECT_EQ(Run("/usr/bin/convert", {"png:" + path("stream.png"), "-depth", "8", "rgb:-"}),
              expected);
    Run("/usr/bin/pngcheck", {"-q", path("stream.png")});
}

#if defined(__SANITIZE_ADDRESS__)
#define ORVALIS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVALIS_ADDRESS_SANITIZER 1
#endif
#endif

// The address space the process has mapped, in bytes; 0 when unknown.
uint64_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The image's filtered rows need as much memory as the image. A child
// process whose address space cannot grow that far saves: the save fails
// with the message, and the file at the path is the earlier document.
TEST_F(DocumentFileTest, ASaveWithoutMemoryForTheImageKeepsTheEarlierFile) {
#ifdef ORVALIS_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer stops the process when its allocator finds no address space";
#endif
    SetImageFromBitmap(RandomBgrImage(40, 30));
    const QString file = path("kept.orz");
    ASSERT_TRUE(SaveDocumentFile(file));
    const QByteArray earlier = FileBytes(file);
    ASSERT_FALSE(earlier.isEmpty());

    // 48 MB of pixels; the writer asks for as much again at once.
    QImage large(4000, 4000, QImage::Format_BGR888);
    large.fill(Qt::darkCyan);
    SetImageFromBitmap(large);
    large = QImage();
    document().modified = true;

    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{MappedBytes() + (24u << 20), RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        const bool saved = SaveDocumentFile(file);
        const bool told = messages == std::vector<QString>{QString::fromLatin1(ImageStreamMemoryText)};
        _exit(saved ? 1 : !told ? 2 : !document().modified ? 3 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the save succeeded, 2: no message or another, 3: the document was marked saved";
    EXPECT_EQ(FileBytes(file), earlier);
    EXPECT_TRUE(messages.empty()); // the parent saved nothing more

    // With the memory there, the same save goes through.
    ASSERT_TRUE(SaveDocumentFile(file));
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(document().image.size(), QSize(4000, 4000));
    EXPECT_EQ(document().image.pixelColor(3999, 3999), QColor(Qt::darkCyan));
}

// A full disk during a save to a new name: the save fails and leaves no
// file behind, empty or half-written; over an earlier document, that
// document stays as it was.
TEST_F(DocumentFileTest, ASaveOntoAFullDiskLeavesNoFileAndKeepsTheEarlierOne) {
    SetImageFromBitmap(RandomBgrImage(400, 300));
    const QString earlierFile = path("earlier.orz");
    ASSERT_TRUE(SaveDocumentFile(earlierFile));
    const QByteArray earlier = FileBytes(earlierFile);
    const QString newFile = path("new.orz");

    const pid_t child = fork();
    if (child == 0) {
        // Writes past 64 KB fail with EFBIG instead of a signal.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64u << 10, 64u << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool savedNew = SaveDocumentFile(newFile);
        const bool savedOver = SaveDocumentFile(earlierFile);
        _exit(savedNew || savedOver ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a save onto the full disk succeeded";
    EXPECT_FALSE(QFileInfo::exists(newFile));
    EXPECT_EQ(FileBytes(earlierFile), earlier);
    EXPECT_EQ(QDir(QFileInfo(newFile).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("earlier.orz")});
}

} // namespace
