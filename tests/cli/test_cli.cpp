// orvalis-cli run as a user runs it, on documents built here and saved with
// the program's own writer.
#include "document_description.h"

#include "document/document_file.h"
#include "document/image_import.h"
#include "lists/list_entries.h"
#include "lists/list_file.h"
#include "measure/compute_measures.h"
#include "measure/info_anchor.h"
#include "measure/object_drawing.h"
#include "model/document.h"
#include "model/settings.h"
#include "model/tool_names.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <numbers>

namespace {

// Exit code -1 stands for a crash or a run that never finished normally, so it can never match the
// 0, 1 or 2 the tests expect.
struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built command-line program at the path given as ORVALIS_CLI and collects both output
// streams as UTF-8. A run past 60 seconds fails the expectation, but the result is still returned
// and checked.
CliResult RunCli(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(ORVALIS_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Every object added by AddObject uses this colour, so the convert test can find drawn pixels by
// comparing against it.
const QColor LineColour(200, 30, 60);

class Cli : public testing::Test {
protected:
    // The document and settings are process-wide, so they are reset before each test; otherwise
    // objects added by an earlier test would still be in the list.
    void SetUp() override {
        ResetProcessDocument();
        ResetProcessSettings();
        ASSERT_TRUE(folder.isValid());
    }
    // Resetting again on the way out leaves a clean state for tests that do not use this fixture.
    void TearDown() override {
        ResetProcessDocument();
        ResetProcessSettings();
    }
    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    // Builds a measured object of the given tool with LineColour and inserts it at the head of the
    // document's object list, so the last object added comes first. The returned reference points
    // into d.objects; callers copy it at once, keeping the measures the program computed as the
    // expected values.
    static MeasureObject& AddObject(ToolType type, std::vector<QPointF> points, bool infoBox) {
        Document& d = TheDocument();
        MeasureObject object;
        object.toolType = type;
        object.guid = QUuid::createUuid();
        object.label = ToolName(type);
        object.color = MakeColorRef(LineColour.red(), LineColour.green(), LineColour.blue());
        object.pointsToFinish = 2;
        object.points = std::move(points);
        object.infoBoxVisible = infoBox;
        d.objects.push_front(object);
        MeasureObject& added = d.objects.front();
        // Measures and the info anchor are computed here, before any save, so the file holds the
        // values a later `alter` can overwrite and the CLI must reproduce.
        ComputeMeasures(added);
        UpdateInfoAnchor(added);
        return added;
    }

    // A 120 x 80 grey image in millimetres (2 pixels each) with a layer, an
    // annotation, a Length and a Circle (the newest, at the head of the list).
    // `alter` may change the objects after they were measured, before the save.
    void SaveSampleDocument(const QString& file,
                            const std::function<void(MeasureObject&)>& alter = {}) {
        Document& d = TheDocument();
        // The grey value 128 is what the Circle's average intensity is sampled from, and what
        // convert must leave untouched away from the objects.
        d.image = QImage(120, 80, QImage::Format_BGR888);
        d.image.fill(QColor(128, 128, 128));
        d.displayImage = d.image;
        d.compositeImage = d.image;
        d.width = 120;
        d.height = 80;
        // With the origin at x = 10, the Length's end points at x = 10 and x = 90 give Left = (10
        // - 10) / 2 = 0 and Right = (90 - 10) / 2 = 40 in user coordinates.
        d.origin = QPointF(10, 70);
        d.calibration =
            Calibration{5.0, 2.0, QStringLiteral("millimetres (mm)"), QStringLiteral(" mm")};
        // 120 * 80 = 9600 pixels; setting every 200th from index 0 sets indices 0 to 7200, which
        // is 37 pixels, the count info reports.
        d.binaryLayer.pixels.assign(120 * 80, 0);
        for (int i = 0; i < 37; ++i)
            d.binaryLayer.pixels[static_cast<size_t>(i) * 200] = 255;
        d.binaryLayer.lowerThreshold = 12;
        d.binaryLayer.upperThreshold = 180;
        // Any non-empty annotation text makes info report "annotations" as true.
        d.annotationText = QByteArray("{\\rtf1 note}");
        // The Length is 80 pixels long, so at 2 pixels per millimetre it measures 40.
        length = AddObject(tool::Length, {{10, 20}, {90, 20}}, true);
        // The two points are 10 pixels apart, which the tests expect as a radius of 5 mm and an
        // area of 25π, about 78.54.
        circle = AddObject(tool::Circle, {{60, 50}, {50, 50}}, false);
        // `alter` runs on the objects in the list, not on the `length` and `circle` copies, so
        // those copies keep the freshly computed measures that the tests expect after a reload.
        if (alter)
            for (MeasureObject& object : d.objects)
                alter(object);
        // A failed ASSERT here only leaves this helper; the calling test goes on and then fails on
        // the CLI's result.
        ASSERT_TRUE(SaveDocumentFile(file));
    }

    // A fresh folder per test, removed with the fixture, so saved files never leak between tests.
    QTemporaryDir folder;
    MeasureObject length;
    MeasureObject circle;
};

TEST_F(Cli, InfoJsonDescribesTheDocumentAsOpenLoadsIt) {
    const QString file = path("sample.orz");
    SaveSampleDocument(file);
    const CliResult result = RunCli({QStringLiteral("info"), QStringLiteral("--json"), file});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QJsonParseError error;
    // The parse error is checked next, so a non-JSON output is reported with the raw text instead
    // of failing on empty fields.
    const QJsonObject json = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();

    EXPECT_EQ(json[QStringLiteral("width")].toInt(), 120);
    EXPECT_EQ(json[QStringLiteral("height")].toInt(), 80);
    const QJsonObject calibration = json[QStringLiteral("calibration")].toObject();
    EXPECT_EQ(calibration[QStringLiteral("unitValue")].toDouble(), 5.0);
    EXPECT_EQ(calibration[QStringLiteral("pixelsPerUnit")].toDouble(), 2.0);
    EXPECT_EQ(calibration[QStringLiteral("unitName")].toString(),
              QStringLiteral("millimetres (mm)"));
    EXPECT_EQ(calibration[QStringLiteral("unitAbbreviation")].toString(), QStringLiteral(" mm"));
    EXPECT_EQ(json[QStringLiteral("origin")].toArray(), (QJsonArray{10.0, 70.0}));
    const QJsonObject layer = json[QStringLiteral("binaryLayer")].toObject();
    EXPECT_EQ(layer[QStringLiteral("lower")].toInt(), 12);
    EXPECT_EQ(layer[QStringLiteral("upper")].toInt(), 180);
    EXPECT_EQ(layer[QStringLiteral("setPixels")].toInt(), 37);
    EXPECT_TRUE(json[QStringLiteral("annotations")].toBool());

    // A load links each object in at the head, so the saved order reverses.
    const QJsonArray objects = json[QStringLiteral("objects")].toArray();
    ASSERT_EQ(objects.size(), 2);
    const QJsonObject first = objects[0].toObject();
    const QJsonObject second = objects[1].toObject();
    EXPECT_EQ(first[QStringLiteral("type")].toInt(), tool::Length);
    EXPECT_EQ(first[QStringLiteral("typeName")].toString(), QStringLiteral("Length"));
    EXPECT_EQ(first[QStringLiteral("label")].toString(), QStringLiteral("Length"));
    // The CLI prints the GUID braced and upper-case, so the expected value is built the same way.
    EXPECT_EQ(first[QStringLiteral("guid")].toString(),
              length.guid.toString(QUuid::WithBraces).toUpper());
    EXPECT_EQ(first[QStringLiteral("points")].toArray(),
              (QJsonArray{QJsonArray{10.0, 20.0}, QJsonArray{90.0, 20.0}}));
    EXPECT_TRUE(first[QStringLiteral("aux")].isNull());
    EXPECT_EQ(first[QStringLiteral("infoBoxText")].toString(), length.infoBoxText);
    // 80 pixels at 2 pixels per millimetre; Left and Right in user coordinates.
    const QJsonObject lengthMeasures = first[QStringLiteral("measures")].toObject();
    EXPECT_EQ(lengthMeasures[QStringLiteral("Length")].toDouble(), 40.0);
    EXPECT_EQ(lengthMeasures[QStringLiteral("Left")].toDouble(), 0.0);
    EXPECT_EQ(lengthMeasures[QStringLiteral("Right")].toDouble(), 40.0);
    EXPECT_FALSE(lengthMeasures.contains(QStringLiteral("Area")));
    // Length carries five measures; only three are pinned here, and the count guards against extra
    // or lost ones.
    EXPECT_EQ(lengthMeasures.size(), 5);

    EXPECT_EQ(second[QStringLiteral("typeName")].toString(), QStringLiteral("Circle"));
    const QJsonObject circleMeasures = second[QStringLiteral("measures")].toObject();
    EXPECT_EQ(circleMeasures[QStringLiteral("Radius")].toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(circleMeasures[QStringLiteral("Area")].toDouble(),
                     circle.measure(column::Area));
    EXPECT_EQ(circleMeasures[QStringLiteral("Avg. Intensity")].toDouble(),
              circle.measure(column::AvgIntensity));
    // Every column measured for a Circle must appear, no more and no fewer.
    EXPECT_EQ(circleMeasures.size(), static_cast<int>(MeasuredColumns(tool::Circle).size()));
}

TEST_F(Cli, InfoTextListsOneRowPerObject) {
    const QString file = path("sample.orz");
    SaveSampleDocument(file);
    const CliResult result = RunCli({QStringLiteral("info"), file});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Six header lines plus one row per object; SkipEmptyParts drops the empty piece after the
    // final newline.
    ASSERT_EQ(lines.size(), 8) << result.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Image: 120 x 80 pixels"));
    EXPECT_EQ(
        lines[1],
        QStringLiteral(
            "Calibration: 2 pixels per unit, unit value 5, unit \"millimetres (mm)\" (\" mm\")"));
    EXPECT_EQ(lines[2], QStringLiteral("Origin: 10, 70"));
    EXPECT_EQ(lines[3], QStringLiteral("Binary layer: thresholds 12 to 180, 37 pixels set"));
    EXPECT_EQ(lines[4], QStringLiteral("Annotations: yes"));
    EXPECT_EQ(lines[5], QStringLiteral("Objects: 2"));
    // Each row is tab-separated: a type number, the type name, the label, an empty field, then
    // name=value pairs.
    EXPECT_TRUE(lines[6].startsWith(
        QStringLiteral("3001\tLength\tLength\t\tLength=40\tLeft=0\tRight=40\t")))
        << lines[6].toStdString();
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("3008\tCircle\tCircle\t\tArea=78.539816")))
        << lines[7].toStdString();
}

// Another program, or an older version, may store no measures or stale
// ones: info and run measure the objects again, as the window's Open does.
TEST_F(Cli, StoredMeasuresAreMeasuredAgainOnOpen) {
    // Each case saves the same sample with different stored measures; the expected output is the
    // same for all three.
    const struct {
        const char* name;
        std::function<void(MeasureObject&)> alter;
    } cases[] = {
        {"absent",
         [](MeasureObject& object) {
             // With every measure missing and the info box text cleared, info must rebuild both,
             // which the infoBoxText check below proves.
             object.measures = AllMissing();
             object.infoBoxText.clear();
         }},
        {"zero", [](MeasureObject& object) { object.measures.fill(0.0); }},
        {"stale", [](MeasureObject& object) { object.measures.fill(7.0); }},
    };
    QFile script(path("lengths.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // For each object the script prints the type, then the length and area with three decimals,
    // separated by ';'.
    script.write(
        "{ FOREACH OBJECT { ECHO(OBJ.TYPE:0, '=', OBJ.LENGTH:3, '/', OBJ.AREA:3, ';') } }");
    script.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("stored.orz");
        SaveSampleDocument(file, c.alter);
        // SaveSampleDocument adds objects without clearing the list, so without this reset the
        // next case would save four objects and fail the count check.
        ResetProcessDocument();

        // 80 pixels at 2 pixels per millimetre; a radius of 5 mm.
        const CliResult info = RunCli({QStringLiteral("info"), QStringLiteral("--json"), file});
        ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
        const QJsonArray objects = QJsonDocument::fromJson(info.out.toUtf8())
                                       .object()[QStringLiteral("objects")]
                                       .toArray();
        ASSERT_EQ(objects.size(), 2);
        const QJsonObject lengthMeasures =
            objects[0].toObject()[QStringLiteral("measures")].toObject();
        EXPECT_EQ(lengthMeasures[QStringLiteral("Length")].toDouble(), 40.0);
        EXPECT_FALSE(lengthMeasures.contains(QStringLiteral("Area")));
        EXPECT_EQ(objects[0].toObject()[QStringLiteral("infoBoxText")].toString(),
                  length.infoBoxText);
        const QJsonObject circleMeasures =
            objects[1].toObject()[QStringLiteral("measures")].toObject();
        // 25π is compared with EXPECT_DOUBLE_EQ, since the computed area may differ from it in the
        // last bits.
        EXPECT_DOUBLE_EQ(circleMeasures[QStringLiteral("Area")].toDouble(), 25 * std::numbers::pi);
        // Sampled from the grey image as the saving program did.
        EXPECT_EQ(circleMeasures[QStringLiteral("Avg. Intensity")].toDouble(),
                  circle.measure(column::AvgIntensity));

        const CliResult text = RunCli({QStringLiteral("info"), file});
        EXPECT_TRUE(text.out.contains(QStringLiteral("\tLength=40\t"))) << text.out.toStdString();

        const CliResult run = RunCli({QStringLiteral("run"), path("lengths.txt"), file});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Length gives 40.000 and area 0.000; the Circle gives length 0.000 and area 25π rounded
        // to 78.540, with no trailing newline.
        EXPECT_EQ(run.out.toStdString(), "2=40.000/0.000;9=0.000/78.540;");
    }
}

// Calls DocumentJson in this process rather than through the CLI; after SetUp's reset there is no
// layer, annotation or object, so those fields come out null, false and empty.
TEST_F(Cli, DocumentJsonOfAPlainImage) {
    TheDocument().image = QImage(7, 5, QImage::Format_BGR888);
    TheDocument().origin = QPointF(0, 5);
    const QJsonObject json = DocumentJson(TheDocument());
    EXPECT_TRUE(json[QStringLiteral("binaryLayer")].isNull());
    EXPECT_FALSE(json[QStringLiteral("annotations")].toBool());
    EXPECT_TRUE(json[QStringLiteral("objects")].toArray().isEmpty());
    EXPECT_EQ(json[QStringLiteral("width")].toInt(), 7);
}

// convert draws the objects onto the image, so the PNG shows them in LineColour.
TEST_F(Cli, ConvertFlattensTheObjectsIntoAnImage) {
    const QString file = path("sample.orz");
    SaveSampleDocument(file);
    const QString png = path("flat.png");
    const CliResult result = RunCli({QStringLiteral("convert"), file, png});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(120, 80));
    // (50, 20) lies on the Length, which runs along y = 20 from x = 10 to x = 90.
    EXPECT_EQ(QColor(image.pixel(50, 20)), LineColour) << "the Length";
    EXPECT_EQ(QColor(image.pixel(50, 40)), LineColour) << "the Circle's top";
    // (100, 70) is away from both objects and keeps the grey fill.
    EXPECT_EQ(QColor(image.pixel(100, 70)), QColor(128, 128, 128));

    // And back into a document: the image, no objects.
    const QString again = path("again.orz");
    // A PNG converted to a document carries only the image, so info then reports no objects.
    ASSERT_EQ(RunCli({QStringLiteral("convert"), png, again}).exitCode, 0);
    const CliResult info = RunCli({QStringLiteral("info"), again});
    EXPECT_TRUE(info.out.contains(QStringLiteral("Objects: 0"))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("Image: 120 x 80 pixels")));
}

// Runtime failures exit with 1 and usage errors with 2; in both, the message goes to standard
// error and standard output stays empty.
TEST_F(Cli, FailuresGiveTheProgramsMessageAndANonZeroStatus) {
    const QString file = path("sample.orz");
    SaveSampleDocument(file);
    struct FailureCase {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    const std::vector<FailureCase> cases{
        {{QStringLiteral("info"), path("missing.png")}, 1, "Cannot open file"},
        {{QStringLiteral("convert"), file, path("out.xyz")}, 1, "Unknown file format."},
        {{QStringLiteral("convert"), path("missing.orz"), path("out.png")}, 1, "missing.orz"},
        {{QStringLiteral("info")}, 2, "usage: orvalis-cli info"},
        {{QStringLiteral("info"), QStringLiteral("--yaml"), file}, 2, "usage: orvalis-cli info"},
        {{QStringLiteral("convert"), file}, 2, "usage: orvalis-cli convert"},
        {{QStringLiteral("frobnicate")}, 2, "unknown command"},
        {{}, 2, "usage: orvalis-cli COMMAND"},
    };
    for (const FailureCase& c : cases) {
        const CliResult result = RunCli(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.message)))
            << c.arguments.join(u' ').toStdString() << ": " << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
    // A rejected target format must not leave a file behind.
    EXPECT_FALSE(QFile::exists(path("out.xyz")));
}

} // namespace

// orvalis-cli list on a measurements-list file saved by the program's writer.
namespace {

TEST_F(Cli, ListPrintsEveryRowWithTheValuesItHas) {
    // The measurements list is also process-wide, so it is emptied first to keep rows from other
    // tests out of the saved file.
    ResetProcessList();
    ListEntry length;
    length.identifier = QUuid::createUuid();
    length.toolType = tool::Length;
    length.label = QStringLiteral("Vessel 1");
    length.unit = QStringLiteral(" mm");
    // Starting from all-missing values means only the slots set here count as values, and only
    // those are printed.
    length.values = AllMissing();
    length.values[slot::Length] = 12.125;
    length.values[slot::Angle] = -0.1;
    ListEntry marker;
    marker.identifier = QUuid::createUuid();
    marker.toolType = tool::Marker1;
    marker.info = QStringLiteral("seed");
    marker.values = AllMissing();
    marker.values[slot::X] = 3;
    marker.values[0] = 7; // a reserved slot has no column and is not printed
    TheMeasurementsList().addOrUpdate(length);
    TheMeasurementsList().addOrUpdate(marker);
    const QString file = path("results.orl");
    ASSERT_TRUE(SaveListFile(file));
    // The CLI reads the file in its own process; emptying the list here leaves nothing behind for
    // later tests.
    ResetProcessList();

    const CliResult json = RunCli({QStringLiteral("list"), QStringLiteral("--json"), file});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).object()["rows"].toArray();
    // Rows come out in the order they were added: the Length first, then the marker.
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject first = rows[0].toObject();
    EXPECT_EQ(first["identifier"].toString(), length.identifier.toString().toUpper());
    EXPECT_EQ(first["type"].toInt(), tool::Length);
    EXPECT_EQ(first["label"].toString(), QStringLiteral("Vessel 1"));
    EXPECT_EQ(first["unit"].toString(), QStringLiteral(" mm"));
    // A field that was never set comes out as JSON null rather than as an empty string.
    EXPECT_TRUE(first["info"].isNull());
    EXPECT_EQ(first["values"].toObject(),
              (QJsonObject{{QStringLiteral("Length"), 12.125}, {QStringLiteral("Angle"), -0.1}}));
    const QJsonObject second = rows[1].toObject();
    EXPECT_TRUE(second["label"].isNull());
    EXPECT_EQ(second["typeName"].toString(), QStringLiteral("Marker Style 1"));
    EXPECT_EQ(second["info"].toString(), QStringLiteral("seed"));
    EXPECT_EQ(second["values"].toObject(), (QJsonObject{{QStringLiteral("X"), 3}}));

    const CliResult text = RunCli({QStringLiteral("list"), file});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    // The text form numbers rows from 1 and quotes labels, units and info; the marker, which has
    // no label or unit set, shows "" as its label and gets no Unit line.
    EXPECT_EQ(text.out, QStringLiteral("File: %1\nRows: 2\n"
                                       "1. \"Vessel 1\" (Length)\n  Unit: \" mm\"\n"
                                       "  Length: 12.125\n  Angle: -0.1\n"
                                       "2. \"\" (Marker Style 1)\n  Info: \"seed\"\n  X: 3\n")
                            .arg(file));

    // A plain text file with the list extension must be rejected with the storage message and
    // status 1.
    QFile plain(path("notes.orl"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not a compound file\n");
    plain.close();
    const CliResult failed = RunCli({QStringLiteral("list"), path("notes.orl")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Cannot open Storage file.")))
        << failed.err.toStdString();
    EXPECT_TRUE(failed.out.isEmpty());
    // list without a file is a usage error.
    EXPECT_EQ(RunCli({QStringLiteral("list")}).exitCode, 2);
}

} // namespace
