// The list and coordinates exports, each file read back by a reader that is
// not ours (Python's csv module, xlrd, openpyxl, and a decoder of the .sm1
// records over olefile), and a failed export leaving nothing behind.
#include "list_fixture.h"

#include "lists/list_export.h"
#include "model/document.h"
#include "utilkit/utilkit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace {

// The lines the table-file reader prints for a file ("cell ROW COLUMN ...").
QStringList Read(const QString& reader, const QString& path, const QString& extra = QString()) {
    // Read runs the Python script with the reader name, the path and an optional extra argument.
    // It returns the output split into non-empty lines. A non-zero exit, or a run longer than 60
    // seconds, fails the test and returns an empty list.
    QProcess python;
    QStringList arguments{QStringLiteral(ORVALIS_SOURCE_DIR "/tests/utilkit/table_file_readers.py"),
                          reader, path};
    // The extra argument goes only to readers that take one; the CSV reader receives the separator
    // this way.
    if (!extra.isEmpty())
        arguments << extra;
    // The interpreter is started by its absolute path, so these tests need python3 at /usr/bin.
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "reader failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(python.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Only lines starting with "cell " are kept. Any other output from a reader is dropped, so
// comparisons look at cell contents alone.
QStringList Cells(const QStringList& lines) {
    QStringList cells;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("cell ")))
            cells << line;
    }
    return cells;
}

QString Separator() {
    // The CSV export separates fields with the machine's list separator, so expected text is built
    // with it rather than with a fixed comma.
    return QString(QChar(GetsList()));
}

class ListExportTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // The temporary folder must exist before any file path is formed in it.
        ASSERT_TRUE(folder_.isValid());
        // L1 with a length and a unit written with its leading blank, and
        // an entry without a label whose values stay in their columns.
        ListEntry first = Entry(tool::Length, QStringLiteral("L1"), {{slot::Length, 12.5}});
        first.unit = QStringLiteral(" mm");
        ListEntry second = Entry(tool::Length, QString(), {{slot::Length, 3.0}});
        second.unit = QStringLiteral(" mm");
        // Writing the rows makes both entries visible to the exports, L1 first.
        AddEntries({first, second});
    }
    QString path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }

    // Area is included though no entry has an area, to check that an empty column keeps its place
    // in every format.
    const std::vector<MeasureColumn> columns_{column::Label, column::Length, column::Area,
                                              column::Unit};
    QTemporaryDir folder_;
};

TEST_F(ListExportTest, CsvHasTheHeadersThenOneLinePerRowAndNoFinalLineFeed) {
    const QString file = path("list.csv");
    ASSERT_TRUE(ExportList(list(), columns_, TableFormat::Csv, file));
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    const QString s = Separator();
    const QString point{QChar(GetsDecimal())};
    // The missing area leaves an empty field between length and unit, the
    // missing label one before the length.
    QString expected = QStringLiteral("\"Measurement\"S\"Length\"S\"Area\"S\"Unit\"\n"
                                      "\"L1\"S12P5SS\"mm\"\n"
                                      "S3SS\"mm\"");
    // S and P become the list separator and the decimal point, so with a comma and a point the
    // second line reads "L1",12,5... only when those settings apply. The unit loses its leading
    // blank in the file, and the last line has no line feed.
    expected.replace(QLatin1Char('S'), s).replace(QLatin1Char('P'), point);
    EXPECT_EQ(text, expected);
    // The reader gets the same separator. The third row shows the absent label as an empty first
    // field and 3.0 written as 3.
    const QStringList rows = Read(QStringLiteral("csv"), file, s);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2], QStringLiteral("row [\"\", \"3\", \"\", \"mm\"]"));
}

TEST_F(ListExportTest, SpreadsheetFormatsHoldTheSameCells) {
    struct Case {
        TableFormat format;
        const char* name;
        const char* reader;
        QStringList cells;
    };
    // Unlike the CSV export's empty fields, cells without a value are simply absent here: there is
    // no area, and no label in row 2. Lengths are stored as numbers and everything else as text.
    const Case cases[] = {
        {TableFormat::Xlsx,
         "list.xlsx",
         "xlsx",
         {"cell 0 0 text \"Measurement\" style plain", "cell 0 1 text \"Length\" style plain",
          "cell 0 2 text \"Area\" style plain", "cell 0 3 text \"Unit\" style plain",
          "cell 1 0 text \"L1\" style plain", "cell 1 1 number 12.5 style plain",
          "cell 1 3 text \"mm\" style plain", "cell 2 1 number 3.0 style plain",
          "cell 2 3 text \"mm\" style plain"}},
        {TableFormat::Xls,
         "list.xls",
         "xls-cells",
         {"cell 0 0 text \"Measurement\" xf 4", "cell 0 1 text \"Length\" xf 4",
          "cell 0 2 text \"Area\" xf 4", "cell 0 3 text \"Unit\" xf 4", "cell 1 0 text \"L1\" xf 4",
          "cell 1 1 number 12.5 xf 1", "cell 1 3 text \"mm\" xf 4", "cell 2 1 number 3.0 xf 1",
          "cell 2 3 text \"mm\" xf 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        ASSERT_TRUE(ExportList(list(), columns_, c.format, file));
        EXPECT_EQ(Cells(Read(QString::fromLatin1(c.reader), file)), c.cells);
    }
}

TEST_F(ListExportTest, Sm1FilesCarryFourDecimalsAndTheLabelAndUnitColumnSettings) {
    const QString file = path("list.sm1");
    ASSERT_TRUE(ExportList(list(), columns_, TableFormat::Statmora, file));
    // Only some of the records the sm1 reader prints are checked: the precision and the settings
    // of columns 0 and 3, which are the label and unit columns.
    const QStringList lines = Read(QStringLiteral("sm1"), file);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("precision 4")));
    EXPECT_TRUE(lines.contains(QStringLiteral("columninfo 0 14 2 0 1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("columninfo 3 12 2 0 1")));
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(QLatin1String("fault"))) << line.toStdString();
}

TEST_F(ListExportTest, AFileThatCannotBeMadeLeavesNothing) {
    // The folder in this path does not exist, so every format fails to create the file.
    const QString file = path("missing-folder/list.xlsx");
    for (const TableFormat format :
         {TableFormat::Xlsx, TableFormat::Xls, TableFormat::Statmora, TableFormat::Csv}) {
        EXPECT_FALSE(ExportList(list(), columns_, format, file));
        EXPECT_FALSE(QFile::exists(file));
    }
    // Hidden files are listed too, so a partial or temporary file left by any of the four formats
    // fails the test.
    EXPECT_TRUE(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ListExportTest, CoordinatesOfTwoPathsFillSevenRowsYGrowingUpwards) {
    MeasureObject first;
    first.label = QStringLiteral("P1");
    first.points = {{10, 90}, {20, 80}, {30, 70}};
    MeasureObject second;
    second.label = QStringLiteral("P2");
    second.points = {{0, 100}, {2, 98}, {4, 96}, {6, 94}, {8, 92}};
    const QString file = path("points.xlsx");
    // Origin at the bottom-left corner of a 100-pixel-high image, 2 pixels a unit.
    ASSERT_TRUE(
        ExportCoordinates({&first, &second}, QPointF(0, 100), 2.0, TableFormat::Xlsx, file));
    const QStringList cells = Cells(Read(QStringLiteral("xlsx"), file));
    // Each path takes two columns, with its bold label above bold centred X and Y headers. Values
    // start at row 2. P2's five points reach row 6, and P1's columns have no cells after row 4.
    const QStringList expected{
        "cell 0 0 text \"P1\" style bold",       "cell 0 2 text \"P2\" style bold",
        "cell 1 0 text \"X\" style bold,center", "cell 1 1 text \"Y\" style bold,center",
        "cell 1 2 text \"X\" style bold,center", "cell 1 3 text \"Y\" style bold,center",
        "cell 2 0 number 5.0 style plain",       "cell 2 1 number 5.0 style plain",
        "cell 2 2 number 0.0 style plain",       "cell 2 3 number 0.0 style plain",
        "cell 3 0 number 10.0 style plain",      "cell 3 1 number 10.0 style plain",
        "cell 3 2 number 1.0 style plain",       "cell 3 3 number 1.0 style plain",
        "cell 4 0 number 15.0 style plain",      "cell 4 1 number 15.0 style plain",
        "cell 4 2 number 2.0 style plain",       "cell 4 3 number 2.0 style plain",
        "cell 5 2 number 3.0 style plain",       "cell 5 3 number 3.0 style plain",
        "cell 6 2 number 4.0 style plain",       "cell 6 3 number 4.0 style plain",
    };
    EXPECT_EQ(cells, expected);
}

} // namespace
