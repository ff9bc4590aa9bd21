// orvalis-cli run: scripts over folders of images, as users batch them.
#include "script/script_cases.h"
#include "script/script_errors.h"

#include "document/document_operations.h"
#include "document/image_import.h"
#include "lists/list_entries.h"
#include "lists/list_file.h"
#include "model/document.h"
#include "model/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <iterator>
#include <span>

#include <sys/stat.h>

namespace {

struct RunOutput {
    int exitCode = -1;
    QString out;
    QString err;
};

class CliRun : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    void TearDown() override {
        ResetProcessDocument();
        ResetProcessSettings();
    }

    QString WriteScript(const QByteArray& text) {
        const QString path = folder.filePath(QStringLiteral("script%1.txt").arg(++scripts));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    static RunOutput Cli(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(ORVALIS_CLI), QStringList{QStringLiteral("run")} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    static QString Sample(const char* name) {
        return QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images/") +
               QString::fromUtf8(name);
    }

    QTemporaryDir folder;
    int scripts = 0;
};

// The interpreter's table, through the program: the output window's line
// breaks become plain line feeds, errors go to standard error.
TEST_F(CliRun, ScriptTableWithoutAnImage) {
    for (const std::span<const ScriptCase> table :
         {std::span<const ScriptCase>(ControlFlowCases), std::span<const ScriptCase>(EchoCases)}) {
        for (const ScriptCase& c : table) {
            SCOPED_TRACE(c.script);
            const RunOutput run = Cli({WriteScript(QByteArray(c.script))});
            QString expected = QString::fromUtf8(c.output);
            expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            EXPECT_EQ(run.out, expected);
            if (c.error) {
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_TRUE(run.err.contains(QStringLiteral("Error in script:\n") +
                                             ScriptErrorMessage(c.error) +
                                             QStringLiteral("\non line %1").arg(c.line)))
                    << run.err.toStdString();
            } else {
                EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            }
        }
    }
}

TEST_F(CliRun, RunsOncePerImageAndSavesEachDocument) {
    const QString script = WriteScript("{ INVERT() ECHO(IMG.WIDTH:0, 'x', IMG.HEIGHT:0, '\\n') }");
    const QString saved = folder.filePath(QStringLiteral("out"));
    const RunOutput run = Cli({QStringLiteral("--save"), saved, script,
                               Sample("cell-scale-bar.png"), Sample("ihc-micrograph.jpg")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("550x660\n512x512\n"));

    // The saved document holds the inverted image.
    ASSERT_TRUE(OpenFileIntoDocument(Sample("cell-scale-bar.png"), false));
    const QImage original = TheDocument().image.copy();
    ASSERT_TRUE(
        OpenFileIntoDocument(QDir(saved).filePath(QStringLiteral("cell-scale-bar.orz")), false));
    const QImage inverted = TheDocument().image;
    ASSERT_EQ(inverted.size(), original.size());
    for (const QPoint p : {QPoint(0, 0), QPoint(300, 200), QPoint(549, 659)}) {
        const QRgb a = original.pixel(p);
        const QRgb b = inverted.pixel(p);
        EXPECT_EQ(qRed(b), 255 - qRed(a));
        EXPECT_EQ(qBlue(b), 255 - qBlue(a));
    }
    EXPECT_TRUE(QFile::exists(QDir(saved).filePath(QStringLiteral("ihc-micrograph.orz"))));
}

TEST_F(CliRun, TheListGathersTheObjectsOfEveryImage) {
    const QString script = WriteScript(
        "{ BINARIZE(90) ANALYZEOBJECTS() n = 0; FOREACH OBJECT { n++ } ECHO(n:0, ' ') }");
    const QString list = folder.filePath(QStringLiteral("all.orl"));
    const RunOutput run = Cli({QStringLiteral("--export-list"), list, script,
                               Sample("ihc-micrograph.jpg"), Sample("cell-scale-bar.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList counts = run.out.split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(counts.size(), 2);
    const int objects = counts[0].toInt() + counts[1].toInt();
    EXPECT_GT(counts[0].toInt(), 10); // nuclei
    ASSERT_TRUE(OpenListFile(list));
    EXPECT_EQ(TheMeasurementsList().entryCount(), objects);
}

// The table of a batch, and the same table from the list file afterwards:
// `run --export-table` and `list --export` write the same bytes.
TEST_F(CliRun, TheBatchTableEqualsTheExportOfItsListFile) {
    const QString script = WriteScript("{ BINARIZE(90) SETMINIMUMAREA(30) ANALYZEOBJECTS() }");
    const QString list = folder.filePath(QStringLiteral("all.orl"));
    const QString table = folder.filePath(QStringLiteral("all.csv"));
    const RunOutput run =
        Cli({QStringLiteral("--export-list"), list, QStringLiteral("--export-table"), table, script,
             Sample("ihc-micrograph.jpg")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    QProcess process;
    const QString again = folder.filePath(QStringLiteral("again.csv"));
    process.start(QStringLiteral(ORVALIS_CLI),
                  {QStringLiteral("list"), list, QStringLiteral("--export"), again});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile first(table);
    QFile second(again);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    EXPECT_GT(bytes.count('\n'), 10); // a header and a line per object, in UTF-16
    EXPECT_EQ(bytes, second.readAll());

    // An output the formats do not know is refused before anything runs.
    const RunOutput refused =
        Cli({QStringLiteral("--export-table"), folder.filePath(QStringLiteral("t.txt")), script});
    EXPECT_EQ(refused.exitCode, 2);
}

// Images of one name in several formats or folders each keep their
// document: the first in argument order takes the plain name, the others
// take the next free number, and a name some input has of its own stays its.
TEST_F(CliRun, InputsOfOneNameAreSavedUnderNumberedNames) {
    const struct {
        const char* input;
        QSize size; // tells the saved documents apart
        const char* saved;
    } cases[] = {
        {"x/a.png", {7, 5}, "a.orz"},   {"x/a.tif", {9, 4}, "a-3.orz"},
        {"y/a.png", {6, 6}, "a-4.orz"}, {"x/a-2.png", {5, 8}, "a-2.orz"},
        {"x/b.png", {3, 3}, "b.orz"},   {"x/B.bmp", {4, 4}, "B-2.orz"}, // one name on FAT, SMB
        {"x/c.png", {2, 9}, "c.orz"},
    };
    QStringList arguments{QStringLiteral("--save"), folder.filePath(QStringLiteral("out")),
                          WriteScript("{ ECHO(IMG.WIDTH:0, 'x', IMG.HEIGHT:0, ' ') }")};
    QString sizes;
    for (const auto& c : cases) {
        const QString input = folder.filePath(QString::fromUtf8(c.input));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(input).path()));
        QImage image(c.size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(input));
        arguments << input;
        sizes += QStringLiteral("%1x%2 ").arg(c.size.width()).arg(c.size.height());
    }
    const RunOutput run = Cli(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, sizes);
    EXPECT_TRUE(run.err.contains(QStringLiteral("a-3.orz"))) << run.err.toStdString();

    const QDir out(folder.filePath(QStringLiteral("out")));
    EXPECT_EQ(out.entryList(QDir::Files).size(), static_cast<qsizetype>(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_TRUE(OpenFileIntoDocument(out.filePath(QString::fromUtf8(c.saved)), false));
        EXPECT_EQ(TheDocument().image.size(), c.size);
    }
}

// README's batch example passes the script itself on the command line; it
// runs as the same script from a file does.
TEST_F(CliRun, AScriptArgumentStartingWithABraceIsTheScriptItself) {
    QFile readme(QStringLiteral(ORVALIS_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    QString example;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(u'\n'))
        if (line.trimmed().startsWith(QStringLiteral("orvalis-cli run '{")))
            example = line.trimmed();
    ASSERT_FALSE(example.isEmpty()) << "README shows no inline batch example";
    const qsizetype open = example.indexOf(u'\'');
    const qsizetype close = example.lastIndexOf(u'\'');
    const QString script = example.mid(open + 1, close - open - 1);
    QStringList images = example.mid(close + 1).split(u' ', Qt::SkipEmptyParts);
    ASSERT_FALSE(images.isEmpty());
    for (QString& image : images)
        image = QStringLiteral(ORVALIS_SOURCE_DIR "/") + image;

    const RunOutput fromFile = Cli(QStringList{WriteScript(script.toUtf8())} + images);
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    EXPECT_GT(fromFile.out.trimmed().toInt(), 10) << fromFile.out.toStdString(); // nuclei

    for (const QString& text : {script, QStringLiteral(" \r\n\t ") + script}) {
        const RunOutput inline_ = Cli(QStringList{text} + images);
        EXPECT_EQ(inline_.exitCode, 0) << inline_.err.toStdString();
        EXPECT_EQ(inline_.out, fromFile.out);
    }
    // Anything else still names a file.
    const RunOutput missing = Cli({QStringLiteral("ECHO(1)")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot read the script")))
        << missing.err.toStdString();
}

// A script argument that names no script file is refused with its reason,
// at once: a device or a pipe is never read (it could grow without end or
// block for ever), nor is a file too large to be a script.
TEST_F(CliRun, OnlyARegularFileOfModestSizeIsReadAsTheScript) {
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString huge = folder.filePath(QStringLiteral("huge.txt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64{17} << 20)); // sparse: quick to make
    }
    struct Case {
        QString argument;
        const char* reason;
    };
    const Case cases[] = {
        {QStringLiteral("ECHO(1)"), "No such file or directory"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {pipe, "not a regular file"},
        {folder.path(), "not a regular file"},
        {huge, "larger than 16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        const RunOutput run = Cli({c.argument});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("cannot read the script \"%1\": %2")
                                         .arg(c.argument, QLatin1String(c.reason))))
            << run.err.toStdString();
    }
    // A file of nothing but white space is an empty script, not a command.
    for (const char* blank : {"", "\t\n", " \r\n\t  \n"}) {
        const RunOutput run = Cli({WriteScript(blank), Sample("ihc-micrograph.jpg")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, QStringLiteral("orvalis-cli: Script is empty.\n"));
    }
}

TEST_F(CliRun, FailuresAreReportedAndTheBatchGoesOn) {
    const QString script = WriteScript("{ ECHO(IMG.WIDTH:0, ';') }");
    const RunOutput run =
        Cli({script, folder.filePath(QStringLiteral("missing.png")), Sample("ihc-micrograph.jpg")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QStringLiteral("512;"));
    EXPECT_FALSE(run.err.isEmpty());

    EXPECT_EQ(Cli({}).exitCode, 2);
    EXPECT_EQ(Cli({folder.filePath(QStringLiteral("no-such-script"))}).exitCode, 1);
}

} // namespace
