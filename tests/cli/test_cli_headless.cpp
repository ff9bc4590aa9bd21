// orvalis-cli where no desktop session is: no display (`make run` on a
// server) and no XDG_RUNTIME_DIR (cron, plain ssh).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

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

    const QFileInfoList samples =
        QDir(SampleFolder())
            .entryInfoList({QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files,
                           QDir::Name);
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
        EXPECT_EQ(run.out.indexOf(described, name),
                  run.out.indexOf(QStringLiteral("Image: "), name))
            << run.out.toStdString();
        EXPECT_GE(run.out.indexOf(described, name), 0) << run.out.toStdString();
    }
}

class NoRuntimeFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    }

    // The folder the tool keeps for itself in TMPDIR.
    QString privateFolder() const {
        return temporary.filePath(QStringLiteral("orvalis-cli-runtime-%1").arg(geteuid()));
    }

    Finished info() const {
        return RunWith(
            QStringLiteral(ORVALIS_CLI),
            {QStringLiteral("info"), SampleFolder() + QStringLiteral("/ihc-micrograph.jpg")},
            environment);
    }

    static unsigned Mode(const QString& path) {
        struct stat status {};
        if (lstat(QFile::encodeName(path).constData(), &status) != 0)
            return 0;
        return status.st_mode & 07777;
    }

    QTemporaryDir temporary;
    QProcessEnvironment environment;
};

// Qt's "XDG_RUNTIME_DIR not set" warning on every call would bury the
// program's own messages in cron mail.
TEST_F(NoRuntimeFolder, StandardErrorStaysEmpty) {
    const Finished first = info();
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_TRUE(first.err.isEmpty()) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith(QStringLiteral("Image: 512 x 512 pixels")));
    EXPECT_TRUE(QFileInfo(privateFolder()).isDir());
    EXPECT_EQ(Mode(privateFolder()), 0700u);

    // The next call finds the folder and takes it as it is.
    const Finished second = info();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.err.isEmpty()) << second.err.toStdString();
}

// A folder of ours that others can read is closed before Qt sees it, as Qt
// would refuse it with a warning.
TEST_F(NoRuntimeFolder, AnOpenFolderOfOursIsClosed) {
    ASSERT_TRUE(QDir().mkpath(privateFolder()));
    ASSERT_EQ(chmod(QFile::encodeName(privateFolder()).constData(), 0755), 0);
    const Finished run = info();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(Mode(privateFolder()), 0700u);
}

// Something else under that name is never used: Qt's own warning then
// stands, as it is a real one.
TEST_F(NoRuntimeFolder, AFileUnderTheNameIsLeftAlone) {
    QFile blocker(privateFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    const Finished run = info();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(privateFolder()).isFile());
}

} // namespace
