// orvalis-cli on a large photograph and on a tiny file claiming an
// impossible size, with the memory each run took at its peak.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace {

struct Measured {
    int exitCode = -1;
    QString out;
    QString err;
    long peakKilobytes = -1; // the program's own peak resident memory
};

// Runs orvalis-cli under GNU time, which reports the peak resident memory of
// the program alone. (wait4 on a child we spawn would not: a child made with
// vfork, as posix_spawn does, inherits this process's peak.)
Measured RunMeasured(const QStringList& arguments, const QTemporaryDir& folder) {
    const QString report = folder.filePath(QStringLiteral("peak"));
    QProcess process;
    process.start(QStringLiteral("/usr/bin/time"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"),
                              report, QStringLiteral(ORVALIS_CLI)} +
                      arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    Measured measured{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                      QString::fromUtf8(process.readAllStandardOutput()),
                      QString::fromUtf8(process.readAllStandardError())};
    QFile peak(report);
    if (peak.open(QIODevice::ReadOnly))
        measured.peakKilobytes =
            QString::fromLatin1(peak.readAll()).trimmed().section(u'\n', -1).toLong();
    EXPECT_GT(measured.peakKilobytes, 0);
    return measured;
}

TEST(CliLargeImages, AThirtySixMegapixelPhotographIsDescribed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage photograph(6000, 6000, QImage::Format_RGB32);
    photograph.fill(QColor(120, 110, 100));
    QPainter(&photograph).fillRect(QRect(100, 100, 3000, 2000), QColor(20, 60, 200));
    const QString file = folder.filePath(QStringLiteral("photograph.jpg"));
    ASSERT_TRUE(photograph.save(file, "JPEG", 90));
    photograph = QImage();

    const Measured info = RunMeasured({QStringLiteral("info"), file}, folder);
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.startsWith(QStringLiteral("Image: 6000 x 6000 pixels\n")))
        << info.out.toStdString() << info.err.toStdString();
    RecordProperty("peakKilobytes", std::to_string(info.peakKilobytes));
}

// A JPEG of a few hundred bytes whose frame header says 60,000 x 60,000
// pixels: refused from the header, so the run stays small.
TEST(CliLargeImages, AnImpossibleSizeIsRefusedBeforeAllocating) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::white);
    const QString file = folder.filePath(QStringLiteral("claims-huge.jpg"));
    ASSERT_TRUE(small.save(file, "JPEG"));
    QFile jpeg(file);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadWrite));
    QByteArray bytes = jpeg.readAll();
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    bytes.replace(frame + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4)); // 60000, 60000
    jpeg.seek(0);
    jpeg.write(bytes);
    jpeg.close();

    const Measured info = RunMeasured({QStringLiteral("info"), file}, folder);
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_TRUE(info.out.isEmpty());
    EXPECT_TRUE(info.err.contains(QStringLiteral("60000 x 60000 pixels")))
        << info.err.toStdString();
    // 14 GB would be needed; the program alone takes a few dozen megabytes.
    EXPECT_LT(info.peakKilobytes, 256L * 1024) << "peak " << info.peakKilobytes << " kB";
    RecordProperty("peakKilobytes", std::to_string(info.peakKilobytes));
}

} // namespace
