// Undo's compressed image snapshots (model/image_snapshot.h): exact bytes
// through every path a snapshot can take (plain, compressed, spilled), the
// memory budget, spill files that go with their entries, and a full disk
// during a spill.
#include "document/undo_command.h"
#include "model/image_messages.h"
#include "model/image_snapshot.h"
#include "model/temporary_folder.h"
#include "model/undo_stack.h"

#include "document_fixture.h"

#include <QByteArray>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Noise: the compressor finds nothing to shorten.
QImage NoiseImage(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_BGR888);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 3; ++i)
            image.scanLine(y)[i] = static_cast<uchar>(random.bounded(256));
    return image;
}

// Smooth with a little noise, as photographs are.
QImage PhotoImage(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_BGR888);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.scanLine(y)[3 * x + c] =
                    static_cast<uchar>((x * (c + 1) + y * 2 + static_cast<int>(seed)) / 3 +
                                       random.bounded(4));
    return image;
}

QImage BlankImage(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_BGR888);
    image.fill(colour);
    return image;
}

// Images of many shapes: padded rows (width * 3 not a multiple of 4), one
// pixel, rows longer than a compressed frame, many frames of short rows.
std::vector<QImage> VariedImages() {
    return {NoiseImage(37, 11, 1),       PhotoImage(640, 480, 2),  BlankImage(1, 1, qRgb(1, 2, 3)),
            NoiseImage(700001, 2, 3),    PhotoImage(3, 5000, 4),   BlankImage(333, 777, qRgb(0, 0, 0)),
            NoiseImage(1021, 1023, 5),   PhotoImage(2001, 1111, 6)};
}

// Every byte of the pixels, padding excluded, and the format.
::testing::AssertionResult SameBytes(const QImage& actual, const QImage& expected) {
    if (actual.format() != QImage::Format_BGR888)
        return ::testing::AssertionFailure() << "format " << actual.format();
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.width() << " x " << actual.height() << " instead of " << expected.width()
               << " x " << expected.height();
    const size_t rowBytes = static_cast<size_t>(expected.width()) * 3;
    for (int y = 0; y < expected.height(); ++y)
        if (std::memcmp(actual.constScanLine(y), expected.constScanLine(y), rowBytes) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

// The /proc/self/fd entries of this process whose files lie under `folder`
// (unlinked files included: their links read "<path> (deleted)").
QStringList DescriptorsUnder(const QString& folder) {
    QStringList found;
    const QString prefix = QDir(folder).canonicalPath() + "/";
    DIR* listing = opendir("/proc/self/fd");
    if (!listing)
        return found;
    while (const dirent* entry = readdir(listing)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[4096] = {};
        const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
        if (length > 0 && QString::fromUtf8(target, length).startsWith(prefix))
            found << QString::fromStdString(link);
    }
    closedir(listing);
    return found;
}

// A private temporary folder for the spill files of one test.
class SpillFolder {
public:
    SpillFolder() {
        const char* previous = std::getenv("TMPDIR");
        if (previous)
            previous_ = previous;
        hadPrevious_ = previous != nullptr;
        setenv("TMPDIR", folder_.path().toUtf8().constData(), 1);
    }
    ~SpillFolder() {
        if (hadPrevious_)
            setenv("TMPDIR", previous_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    QString path() const { return folder_.path(); }
    // Every file name in the folder and the program's subfolder.
    QStringList names() const {
        QStringList names = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
        const QDir subfolder(folder_.path() + "/" + QString::fromUtf16(TemporarySubfolder));
        names += subfolder.entryList(QDir::Files | QDir::Hidden);
        return names;
    }
    int openDescriptors() const { return static_cast<int>(DescriptorsUnder(path()).size()); }

private:
    QTemporaryDir folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// --- One snapshot through every path -------------------------------------------

TEST(ZstdSnapshot, EveryPathRestoresTheExactBytes) {
    SpillFolder folder;
    for (const QImage& image : VariedImages()) {
        SCOPED_TRACE(testing::Message() << image.width() << " x " << image.height());
        SetSnapshotMemoryBudget(DefaultSnapshotMemoryBudget());
        ImageSnapshot snapshot = ImageSnapshot::take(image, ImageSnapshotEncoding::Zstd);
        ASSERT_FALSE(snapshot.isEmpty());
        EXPECT_TRUE(SameBytes(snapshot.restore(), image)); // wherever the worker is

        WaitForSnapshotWork();
        ASSERT_EQ(snapshot.storage(), ImageSnapshotStorage::Compressed);
        EXPECT_TRUE(SameBytes(snapshot.restore(), image));

        SetSnapshotMemoryBudget(0);
        WaitForSnapshotWork();
        ASSERT_EQ(snapshot.storage(), ImageSnapshotStorage::Spilled);
        EXPECT_EQ(snapshot.byteCount(), 0u);
        EXPECT_TRUE(SameBytes(snapshot.restore(), image));
        EXPECT_TRUE(SameBytes(std::move(snapshot).restore(), image));
        EXPECT_EQ(image_snapshot_testing::OpenSpillFiles(), 0);
    }
    SetSnapshotMemoryBudget(DefaultSnapshotMemoryBudget());
}

TEST(ZstdSnapshot, NonBgrImagesAreSavedAsBgr) {
    QImage image(9, 5, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    ImageSnapshot snapshot = ImageSnapshot::take(image, ImageSnapshotEncoding::Zstd);
    WaitForSnapshotWork();
    EXPECT_EQ(snapshot.storage(), ImageSnapshotStorage::Compressed);
    const QImage restored = std::move(snapshot).restore();
    ASSERT_EQ(restored.format(), QImage::Format_BGR888);
    EXPECT_EQ(restored.pixel(8, 4), qRgb(10, 20, 30));
}

TEST(ZstdSnapshot, ResolutionAndTextComeBackWithThePixels) {
    SpillFolder folder;
    for (const QImage& pixels : {PhotoImage(40, 30, 1), PhotoImage(1500, 1500, 2)}) {
        QImage image = pixels;
        image.setDotsPerMeterX(3937);
        image.setDotsPerMeterY(7874);
        image.setText("Description", "stained section");
        for (std::size_t budget : {DefaultSnapshotMemoryBudget(), std::size_t(0)}) {
            SetSnapshotMemoryBudget(budget);
            ImageSnapshot snapshot = ImageSnapshot::take(image, ImageSnapshotEncoding::Zstd);
            for (int pass = 0; pass < 2; ++pass) {
                const QImage restored = snapshot.restore();
                EXPECT_TRUE(SameBytes(restored, image));
                EXPECT_EQ(restored.dotsPerMeterX(), 3937);
                EXPECT_EQ(restored.dotsPerMeterY(), 7874);
                EXPECT_EQ(restored.text("Description"), "stained section");
                WaitForSnapshotWork();
            }
            EXPECT_EQ(snapshot.storage(), budget ? ImageSnapshotStorage::Compressed
                                                 : ImageSnapshotStorage::Spilled);
        }
    }
    SetSnapshotMemoryBudget(DefaultSnapshotMemoryBudget());
}

TEST(ZstdSnapshot, CompressionHoldsLessThanThePlainCopy) {
    const QImage image = PhotoImage(1200, 900, 9);
    ImageSnapshot snapshot = ImageSnapshot::take(image, ImageSnapshotEncoding::Zstd);
    WaitForSnapshotWork();
    ASSERT_EQ(snapshot.storage(), ImageSnapshotStorage::Compressed);
    EXPECT_LT(snapshot.byteCount(), static_cast<size_t>(image.sizeInBytes()) / 2);
}

// The hook holds the worker at the first frame until the test lets it go.
std::atomic<bool> workerHeld{false};
std::atomic<bool> workerReleased{false};
void HoldWorker() {
    workerHeld = true;
    while (!workerReleased)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ZstdSnapshot, RestoringDuringTheCompressionGetsThePlainCopy) {
    const QImage first = NoiseImage(300, 200, 11);
    const QImage second = PhotoImage(300, 200, 12);
    workerHeld = false;
    workerReleased = false;
    image_snapshot_testing::SetCompressionHook(HoldWorker);
    ImageSnapshot compressing = ImageSnapshot::take(first, ImageSnapshotEncoding::Zstd);
    ImageSnapshot queued = ImageSnapshot::take(second, ImageSnapshotEncoding::Zstd);
    while (!workerHeld)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(compressing.storage(), ImageSnapshotStorage::Plain);
    EXPECT_EQ(queued.storage(), ImageSnapshotStorage::Plain);

    // A copy while the worker reads the same pixels; then the queued one is
    // taken before the worker reaches it.
    EXPECT_TRUE(SameBytes(compressing.restore(), first));
    EXPECT_TRUE(SameBytes(std::move(queued).restore(), second));
    workerReleased = true;
    // The worker stops at the next frame and the pixels are handed over.
    EXPECT_TRUE(SameBytes(std::move(compressing).restore(), first));
    image_snapshot_testing::SetCompressionHook(nullptr);
    WaitForSnapshotWork();
}

TEST(ZstdSnapshot, ADroppedSnapshotClosesItsSpillFile) {
    SpillFolder folder;
    SetSnapshotMemoryBudget(0);
    {
        std::vector<ImageSnapshot> snapshots;
        for (quint32 seed = 0; seed < 3; ++seed)
            snapshots.push_back(
                ImageSnapshot::take(NoiseImage(200, 100, seed), ImageSnapshotEncoding::Zstd));
        WaitForSnapshotWork();
        for (const ImageSnapshot& snapshot : snapshots)
            EXPECT_EQ(snapshot.storage(), ImageSnapshotStorage::Spilled);
        EXPECT_EQ(image_snapshot_testing::OpenSpillFiles(), 3);
        EXPECT_EQ(folder.openDescriptors(), 3);
        // The files were unlinked as soon as they were made: a crash leaves
        // nothing behind.
        EXPECT_EQ(folder.names(), QStringList());
        snapshots.erase(snapshots.begin());
        EXPECT_EQ(image_snapshot_testing::OpenSpillFiles(), 2);
        EXPECT_EQ(folder.openDescriptors(), 2);
    }
    EXPECT_EQ(image_snapshot_testing::OpenSpillFiles(), 0);
    EXPECT_EQ(folder.openDescriptors(), 0);
    SetSnapshotMemoryBudget(DefaultSnapshotMemoryBudget());
}

// --- Through the undo stack ---------------------------------------------------------

using UndoSnapshotTest = DocumentTest;

// Records an image operation that replaces the image with `next`.
void ImageOperation(const QImage& next) {
    RecordUndo(UndoKind::ImageChange);
    Document& d = TheDocument();
    d.image = next.copy();
    d.width = next.width();
    d.height = next.height();
}

std::vector<ImageSnapshotStorage> Storages() {
    std::vector<ImageSnapshotStorage> storages;
    for (const UndoEntry& entry : UndoEntries())
        storages.push_back(entry.image.storage());
    return storages;
}

size_t CountOf(const std::vector<ImageSnapshotStorage>& storages, ImageSnapshotStorage storage) {
    return static_cast<size_t>(std::count(storages.begin(), storages.end(), storage));
}

TEST_F(UndoSnapshotTest, UndoRestoresEveryImageExactlyWhetherPlainCompressedOrSpilled) {
    SpillFolder folder;
    OpenImage(64, 48);
    std::vector<QImage> images{document().image.copy()};
    for (const QImage& image : VariedImages())
        images.push_back(image);
    for (quint32 seed = 20; seed < 26; ++seed)
        images.push_back(PhotoImage(500 + static_cast<int>(seed), 400, seed));

    // About half of the compressed entries fit the budget.
    SetSnapshotMemoryBudget(size_t(3) << 20);
    for (size_t i = 1; i + 1 < images.size(); ++i)
        ImageOperation(images[i]);
    WaitForSnapshotWork();
    // The newest entry is caught by the worker: it stays plain until undone.
    workerHeld = false;
    workerReleased = false;
    image_snapshot_testing::SetCompressionHook(HoldWorker);
    ImageOperation(images.back());
    while (!workerHeld)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const std::vector<ImageSnapshotStorage> storages = Storages();
    ASSERT_EQ(storages.size(), 13u); // 14 image operations, 13 entries kept
    EXPECT_EQ(storages.front(), ImageSnapshotStorage::Plain);
    EXPECT_GE(CountOf(storages, ImageSnapshotStorage::Compressed), 1u);
    EXPECT_GE(CountOf(storages, ImageSnapshotStorage::Spilled), 1u);
    EXPECT_EQ(image_snapshot_testing::OpenSpillFiles(),
              static_cast<int>(CountOf(storages, ImageSnapshotStorage::Spilled)));
    workerReleased = true;

    for (size_t i = images.size() - 1; i >= images.size() - 13; --i) {
        ASSERT_EQ(Undo(), UndoResult::ImageStateChanged);
        EXPECT_TRUE(SameBytes(document().image, images[i - 1])) << "undo to image " << i - 1;
        EXPECT_EQ(document().width, images[i - 1].width());
        EXPECT_EQ(document().height, images[i - 1].height());
    }
    EXPECT_EQ(UndoDepth(), 0);
    WaitForSnapshotWork();
    EXPECT_EQ(image_snapshot_testing::OpenSpillFiles(), 0);
    EXPECT_EQ(folder.openDescriptors(), 0);
}

TEST_F(UndoSnapshotTest, CompressedEntriesInMemoryStayWithinTheBudget) {
    SpillFolder folder;
    OpenImage(400, 300);
    const size_t budget = 600 * 1024;
    SetSnapshotMemoryBudget(budget);
    for (quint32 seed = 0; seed < 14; ++seed)
        ImageOperation(PhotoImage(400, 300, seed));
    WaitForSnapshotWork();
    const std::vector<ImageSnapshotStorage> storages = Storages();
    EXPECT_EQ(CountOf(storages, ImageSnapshotStorage::Plain), 0u);
    EXPECT_GE(CountOf(storages, ImageSnapshotStorage::Spilled), 1u);
    EXPECT_LE(UndoStackBytes(), budget);
    // The oldest entries go to disk first.
    EXPECT_EQ(storages.back(), ImageSnapshotStorage::Spilled);
    EXPECT_EQ(storages.front(), ImageSnapshotStorage::Compressed);
    // Entries the stack drops take their files with them.
    EXPECT_EQ(image_snapshot_testing::OpenSpillFiles(),
              static_cast<int>(CountOf(storages, ImageSnapshotStorage::Spilled)));
    ClearUndo();
    EXPECT_EQ(image_snapshot_testing::OpenSpillFiles(), 0);
    EXPECT_EQ(folder.names(), QStringList());
}

TEST_F(UndoSnapshotTest, ADamagedSpillFileIsRefusedWithAMessageAndTheImageKept) {
    SpillFolder folder;
    QStringList messages;
    SetImageMessageSink([&messages](const QString& text) { messages << text; });
    OpenImage(300, 200);
    const QImage before = document().image.copy();
    SetSnapshotMemoryBudget(0);
    RecordUndo(UndoKind::ImageChange);
    WaitForSnapshotWork();
    ASSERT_EQ(UndoEntries().front().image.storage(), ImageSnapshotStorage::Spilled);
    const QImage current = NoiseImage(300, 200, 77);
    document().image = current.copy();

    // Damage the unlinked file through the process's descriptor of it.
    int damaged = 0;
    for (const QString& link : DescriptorsUnder(folder.path())) {
        const int descriptor = open(link.toUtf8().constData(), O_WRONLY);
        ASSERT_GE(descriptor, 0);
        const char garbage[64] = "not what was written";
        ASSERT_EQ(pwrite(descriptor, garbage, sizeof(garbage), 200), 64);
        close(descriptor);
        ++damaged;
    }
    ASSERT_EQ(damaged, 1);

    Undo();
    EXPECT_TRUE(SameBytes(document().image, current)); // not the damaged pixels
    EXPECT_FALSE(SameBytes(document().image, before));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains("could not read back"));
    SetImageMessageSink(nullptr);
}

// --- A full disk during a spill -------------------------------------------------------

// Runs `body` in a child process whose files may not grow past `limit`
// bytes (a write beyond it fails with EFBIG instead of raising SIGXFSZ) and
// returns its exit status. The worker must be idle before the fork.
template <typename Body> int RunWithFileSizeLimit(rlim_t limit, Body body) {
    WaitForSnapshotWork();
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            _exit(90);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(UndoSnapshotTest, AFullDiskDuringASpillKeepsTheEntriesInMemoryAndUndoExact) {
    SpillFolder folder;
    OpenImage(256, 256);
    // Blank images spill in a few hundred bytes; noise needs about 200 kB,
    // more than the disk will take.
    std::vector<QImage> images{BlankImage(256, 256, qRgb(9, 9, 9))};
    for (quint32 seed = 0; seed < 8; ++seed)
        images.push_back(seed % 2 ? BlankImage(256, 256, qRgb(seed, 0, 0))
                                  : NoiseImage(256, 256, seed));
    document().image = images[0].copy();

    const int status = RunWithFileSizeLimit(64 * 1024, [&images] {
        SetSnapshotMemoryBudget(0);
        for (size_t i = 1; i < images.size(); ++i)
            ImageOperation(images[i]);
        WaitForSnapshotWork();
        const std::vector<ImageSnapshotStorage> storages = Storages();
        if (storages.size() != images.size() - 1)
            return 1;
        if (CountOf(storages, ImageSnapshotStorage::Plain) != 0)
            return 2;
        // The noisy ones could not be written: they stay in memory.
        if (CountOf(storages, ImageSnapshotStorage::Compressed) < 4)
            return 3;
        if (CountOf(storages, ImageSnapshotStorage::Spilled) < 1)
            return 4;
        // Partial files were closed, and so are gone.
        if (image_snapshot_testing::OpenSpillFiles() !=
            static_cast<int>(CountOf(storages, ImageSnapshotStorage::Spilled)))
            return 5;
        // The current image is untouched.
        if (!SameBytes(TheDocument().image, images.back()))
            return 6;
        for (size_t i = images.size() - 1; i >= 1; --i) {
            if (Undo() != UndoResult::ImageStateChanged)
                return 7;
            if (!SameBytes(TheDocument().image, images[i - 1]))
                return 8;
        }
        ClearUndo();
        return image_snapshot_testing::OpenSpillFiles() == 0 ? 0 : 9;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(folder.names(), QStringList());
}

TEST_F(UndoSnapshotTest, WithNoRoomForAnySpillEveryEntryStaysInMemory) {
    SpillFolder folder;
    OpenImage(128, 96);
    std::vector<QImage> images{document().image.copy()};
    for (quint32 seed = 0; seed < 5; ++seed)
        images.push_back(PhotoImage(128, 96, seed));

    const int status = RunWithFileSizeLimit(1, [&images] {
        SetSnapshotMemoryBudget(0);
        for (size_t i = 1; i < images.size(); ++i)
            ImageOperation(images[i]);
        WaitForSnapshotWork();
        const std::vector<ImageSnapshotStorage> storages = Storages();
        if (CountOf(storages, ImageSnapshotStorage::Compressed) != storages.size())
            return 1;
        if (image_snapshot_testing::OpenSpillFiles() != 0)
            return 2;
        for (size_t i = images.size() - 1; i >= 1; --i) {
            if (Undo() != UndoResult::ImageStateChanged ||
                !SameBytes(TheDocument().image, images[i - 1]))
                return 3;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
