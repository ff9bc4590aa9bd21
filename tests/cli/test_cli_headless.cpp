// orvalis-cli where no desktop session is: no display (`make run` on a
// server).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

Finished RunWith(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString SampleFolder() {
    return QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images");
}

// `make run` without a display: the headless companion describes every
// sample image, each under its own name, and the run succeeds.
TEST(MakeRunHeadless, DescribesEverySampleImage) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const Finished run = RunWith(QStringLiteral(ORVALIS_SOURCE_DIR "/scripts/run-orvalis"),
                             {QStringLiteral(ORVALIS_BUILD_DIR)}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("No display"))) << run.out.toStdString();

    const QFileInfoList samples = QDir(SampleFolder()).entryInfoList(
        {QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    ASSERT_GE(samples.size(), 2);
    for (const QFileInfo& sample : samples) {
        SCOPED_TRACE(sample.fileName().toStdString());
        // The size as an independent reader sees it, first under the file's name.
        const QSize size = QImageReader(sample.filePath()).size();
        ASSERT_TRUE(size.isValid());
        const qsizetype name = run.out.indexOf(QLatin1Char('\n') + sample.fileName() + u':');
        ASSERT_GE(name, 0) << run.out.toStdString();
        const QString described =
            QStringLiteral("Image: %1 x %2 pixels\n").arg(size.width()).arg(size.height());
        EXPECT_EQ(run.out.indexOf(described, name), run.out.indexOf(QStringLiteral("Image: "), name))
            << run.out.toStdString();
        EXPECT_GE(run.out.indexOf(described, name), 0) << run.out.toStdString();
    }
}

} // namespace
