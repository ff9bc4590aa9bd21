// The options file: every setting survives a save and a load, a missing or
// foreign file keeps the defaults, unknown and damaged records are skipped
// without touching a neighbouring setting, and a failed save keeps the old
// file.
#include "formats/document_records.h"
#include "model/document.h"
#include "model/settings.h"
#include "shell/options_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

#include <unistd.h>

namespace {

// Settings and the document are process-wide, reached through TheSettings and TheDocument. Each
// test therefore resets both before and after, so it starts from defaults and leaves none of its
// changes behind. The files live in a temporary folder that is removed with the fixture.
class OptionsFileTest : public testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp stops the test before its body runs if no folder could be made.
        ASSERT_TRUE(folder.isValid());
        ResetProcessSettings();
        ResetProcessDocument();
    }
    void TearDown() override {
        ResetProcessSettings();
        ResetProcessDocument();
    }

    // The default name matches the file name that OptionsFilePath returns in the config folder
    // test.
    QString path(const QString& name = QStringLiteral("Orvalis Options.dat")) const {
        return folder.filePath(name);
    }

    // ASSERT_TRUE here returns only from this helper, and the test then goes on with the file as
    // it was.
    static void WriteFile(const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    static QByteArray ReadFile(const QString& file) {
        QFile in(file);
        // A missing or unreadable file reads as an empty array.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // The header and records of a hand-written options file.
    static QByteArray OptionsBytes(const QByteArray& records) {
        // These four bytes match the header that the defaults test expects SaveOptions to write.
        return QByteArray("\x03\x0A\x01\x00", 4) + records;
    }
    // A record is a 16-bit little-endian data length, then a 16-bit little-endian tag, then the
    // data. Bytes(318, two bytes) starts 02 00 3E 01. Lengths above 65535 do not fit in the length
    // field.
    static QByteArray Bytes(uint16_t tag, const QByteArray& data) {
        QByteArray bytes;
        bytes.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
        bytes.append(char(tag & 0xFF)).append(char(tag >> 8));
        return bytes + data;
    }
    // Copies T's bytes in host order, which matches the file on little-endian machines: int32 6000
    // becomes 70 17 00 00.
    template <typename T> static QByteArray Value(uint16_t tag, T value) {
        QByteArray data(sizeof(T), 0);
        std::memcpy(data.data(), &value, sizeof(T));
        return Bytes(tag, data);
    }
    // Each character becomes two bytes, low byte first, and two zero bytes end the string: "ab"
    // gives 61 00 62 00 00 00.
    static QByteArray Text(uint16_t tag, const QString& text) {
        QByteArray data;
        for (QChar c : text)
            data.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return Bytes(tag, data + QByteArray(2, 0));
    }

    QTemporaryDir folder;
};

// A value different from the default for every setting the file keeps.
void ChangeEverySetting(Settings& s) {
    s.windowGeometry = QByteArray("\x01\xD9\xD0\xCB geometry", 13);
    s.imagePanelVisible = false;
    s.listPanelVisible = false;
    s.statisticsPanelVisible = false;
    s.imagePanelWidthShare = 0.5;
    s.listHeightShare = 0.25;
    s.enlargeTextPercent = 150;
    // The folder name contains a non-ASCII character, which must survive the save.
    s.imageFolder = QStringLiteral("/data/images ä");
    s.imageOpenFilterIndex = 4;
    s.imageSaveFilterIndex = 6;
    // Each recent entry carries its own index in its name, so a shifted or reordered list fails
    // the comparison.
    for (int i = 0; i < RecentFileCount; ++i) {
        s.recentImageFiles[i] = QStringLiteral("/images/%1.orz").arg(i);
        s.recentListFiles[i] = QStringLiteral("/lists/%1.orl").arg(i);
    }
    s.checkNewImagesForBarcodes = true;
    s.barcodeAsFileName = true;
    s.barcodeDocumentFolder = QStringLiteral("/data/barcodes");
    s.gridShown = true;
    s.showCircleQuadrants = true;
    s.showAreaCentroid = false;
    s.showInfoBoxAfterFinalizing = true;
    s.infoBoxIncludes = InfoBoxContent::LabelOnly;
    s.defaultZoomOn = true;
    s.defaultZoomPercent = 1999;
    s.defaultCalibrationOn = true;
    s.defaultPixelsPerUnit = 12.5;
    s.defaultUnitName = QStringLiteral("millimetres (mm)");
    s.defaultUnitAbbreviation = QStringLiteral(" mm");
    s.lastUnitName = QStringLiteral("inches (in)");
    s.lastUnitAbbreviation = QStringLiteral(" in");
    s.lastUnitValue = 2.54;
    s.askToSaveUnnamedLists = false;
    s.listExportFileType = 3;
    s.listFolder = QStringLiteral("/data/lists");
    s.coordinatesFolder = QStringLiteral("/data/coordinates");
    s.coordinatesExportFileType = 2;
    s.statisticsColumnWidths = {1, 2, 3, 4, 5, 6, 7};
    // i % 3 == 1 mixes hidden and shown columns, and every width is distinct.
    for (int i = 0; i < ListColumnCount; ++i) {
        s.listColumnVisible[i] = i % 3 == 1;
        s.listColumnWidths[i] = 100 + i;
    }
    s.colorEmboss = true;
    s.convertToColorScheme = 2;
    s.convertToColorShift = 40;
    s.magicContourTolerance = 12;
    s.overlayBinaryImage = false;
    s.analysis = {true, 2.5, true, 99.0, true, true, 0.5, true, 50.0, false, tool::Circle};
    s.scanRotation = 90;
    s.invertAfterScanning = true;
    s.checkForUpdates = false;
    // The 40000-character script needs 80000 bytes as UTF-16, more than one record's 16-bit length
    // can hold. The middle script has a null text and a zero shortcut.
    s.scripts = {{QStringLiteral("Count cells"), u'C', QStringLiteral("{ x = 1 }")},
                 {QStringLiteral("No text"), 0, QString()},
                 {QStringLiteral("Long"), u'9', QString(40000, 'x')}};
}

// Scripts, firstRun and the document's drawing colour are left out here. The round-trip test
// checks them itself, since loading reverses the script order.
void ExpectSameSettings(const Settings& a, const Settings& b) {
    EXPECT_EQ(a.windowGeometry, b.windowGeometry);
    EXPECT_EQ(a.imagePanelVisible, b.imagePanelVisible);
    EXPECT_EQ(a.listPanelVisible, b.listPanelVisible);
    EXPECT_EQ(a.statisticsPanelVisible, b.statisticsPanelVisible);
    EXPECT_EQ(a.imagePanelWidthShare, b.imagePanelWidthShare);
    EXPECT_EQ(a.listHeightShare, b.listHeightShare);
    EXPECT_EQ(a.enlargeTextPercent, b.enlargeTextPercent);
    EXPECT_EQ(a.imageFolder, b.imageFolder);
    EXPECT_EQ(a.imageOpenFilterIndex, b.imageOpenFilterIndex);
    EXPECT_EQ(a.imageSaveFilterIndex, b.imageSaveFilterIndex);
    EXPECT_EQ(a.recentImageFiles, b.recentImageFiles);
    EXPECT_EQ(a.recentListFiles, b.recentListFiles);
    EXPECT_EQ(a.checkNewImagesForBarcodes, b.checkNewImagesForBarcodes);
    EXPECT_EQ(a.barcodeAsFileName, b.barcodeAsFileName);
    EXPECT_EQ(a.barcodeDocumentFolder, b.barcodeDocumentFolder);
    EXPECT_EQ(a.gridShown, b.gridShown);
    EXPECT_EQ(a.showCircleQuadrants, b.showCircleQuadrants);
    EXPECT_EQ(a.showAreaCentroid, b.showAreaCentroid);
    EXPECT_EQ(a.showInfoBoxAfterFinalizing, b.showInfoBoxAfterFinalizing);
    EXPECT_EQ(a.infoBoxIncludes, b.infoBoxIncludes);
    EXPECT_EQ(a.defaultZoomOn, b.defaultZoomOn);
    EXPECT_EQ(a.defaultZoomPercent, b.defaultZoomPercent);
    EXPECT_EQ(a.defaultCalibrationOn, b.defaultCalibrationOn);
    EXPECT_EQ(a.defaultPixelsPerUnit, b.defaultPixelsPerUnit);
    EXPECT_EQ(a.defaultUnitName, b.defaultUnitName);
    EXPECT_EQ(a.defaultUnitAbbreviation, b.defaultUnitAbbreviation);
    EXPECT_EQ(a.lastUnitName, b.lastUnitName);
    EXPECT_EQ(a.lastUnitAbbreviation, b.lastUnitAbbreviation);
    EXPECT_EQ(a.lastUnitValue, b.lastUnitValue);
    EXPECT_EQ(a.askToSaveUnnamedLists, b.askToSaveUnnamedLists);
    EXPECT_EQ(a.listExportFileType, b.listExportFileType);
    EXPECT_EQ(a.listFolder, b.listFolder);
    EXPECT_EQ(a.coordinatesFolder, b.coordinatesFolder);
    EXPECT_EQ(a.coordinatesExportFileType, b.coordinatesExportFileType);
    EXPECT_EQ(a.statisticsColumnWidths, b.statisticsColumnWidths);
    EXPECT_EQ(a.listColumnVisible, b.listColumnVisible);
    EXPECT_EQ(a.listColumnWidths, b.listColumnWidths);
    EXPECT_EQ(a.colorEmboss, b.colorEmboss);
    EXPECT_EQ(a.convertToColorScheme, b.convertToColorScheme);
    EXPECT_EQ(a.convertToColorShift, b.convertToColorShift);
    EXPECT_EQ(a.magicContourTolerance, b.magicContourTolerance);
    EXPECT_EQ(a.overlayBinaryImage, b.overlayBinaryImage);
    EXPECT_EQ(a.analysis.minimumAreaOn, b.analysis.minimumAreaOn);
    EXPECT_EQ(a.analysis.minimumArea, b.analysis.minimumArea);
    EXPECT_EQ(a.analysis.maximumAreaOn, b.analysis.maximumAreaOn);
    EXPECT_EQ(a.analysis.maximumArea, b.analysis.maximumArea);
    EXPECT_EQ(a.analysis.excludeBorderObjects, b.analysis.excludeBorderObjects);
    EXPECT_EQ(a.analysis.minimumLengthOn, b.analysis.minimumLengthOn);
    EXPECT_EQ(a.analysis.minimumLength, b.analysis.minimumLength);
    EXPECT_EQ(a.analysis.maximumLengthOn, b.analysis.maximumLengthOn);
    EXPECT_EQ(a.analysis.maximumLength, b.analysis.maximumLength);
    EXPECT_EQ(a.analysis.objectsContainObjects, b.analysis.objectsContainObjects);
    EXPECT_EQ(a.analysis.objectType, b.analysis.objectType);
    EXPECT_EQ(a.scanRotation, b.scanRotation);
    EXPECT_EQ(a.invertAfterScanning, b.invertAfterScanning);
    EXPECT_EQ(a.checkForUpdates, b.checkForUpdates);
}

TEST_F(OptionsFileTest, EverySettingRoundTripsAndScriptsComeBackReversed) {
    Settings& settings = TheSettings();
    ChangeEverySetting(settings);
    // The document's drawing colour is kept in the options file too and must come back.
    TheDocument().drawingColor = MakeColorRef(1, 2, 3);
    // The copy survives the resets below, which put the live settings back to defaults.
    const Settings saved = settings;
    ASSERT_TRUE(SaveOptions(path()));

    ResetProcessSettings();
    ResetProcessDocument();
    // After the resets every setting is at its default, so each match in ExpectSameSettings must
    // come from the file.
    ASSERT_TRUE(LoadOptions(path()));
    ExpectSameSettings(TheSettings(), saved);
    // A file written by SaveOptions loads with firstRun false, unlike the older file in a later
    // test.
    EXPECT_FALSE(TheSettings().firstRun);
    EXPECT_EQ(TheDocument().drawingColor, MakeColorRef(1, 2, 3));
    // Each load puts every script at the head: the order turns round.
    std::vector<QString> names;
    for (const ScriptEntry& script : TheSettings().scripts)
        names.push_back(script.name);
    EXPECT_EQ(names, (std::vector<QString>{"Long", "No text", "Count cells"}));
    const ScriptEntry& longest = TheSettings().scripts.front();
    EXPECT_EQ(longest.shortcut, u'9');
    EXPECT_EQ(longest.text, QString(40000, 'x')); // beyond one record
    // The middle script's text comes back null, not merely empty.
    EXPECT_TRUE(std::next(TheSettings().scripts.begin())->text.isNull());
    EXPECT_EQ(TheSettings().scripts.back().text, QStringLiteral("{ x = 1 }"));
    EXPECT_EQ(TheSettings().scripts.back().shortcut, u'C');
}

TEST_F(OptionsFileTest, DefaultsAreWrittenInTableOrderWithHeaderVersionAndEndRecord) {
    // Nothing was changed, so the file holds the defaults.
    ASSERT_TRUE(SaveOptions(path()));
    const QByteArray bytes = ReadFile(path());
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(bytes.left(4), QByteArray("\x03\x0A\x01\x00", 4));
    // Records start after the four header bytes and are read back with the program's own
    // RecordReader.
    const std::span<const uint8_t> records(reinterpret_cast<const uint8_t*>(bytes.constData()) + 4,
                                           static_cast<size_t>(bytes.size() - 4));
    std::vector<uint16_t> tags;
    std::map<uint16_t, std::vector<uint8_t>> data;
    RecordReader reader(records);
    while (std::optional<Record> record = reader.next()) {
        tags.push_back(record->tag);
        data[record->tag].assign(record->data.begin(), record->data.end());
    }
    // The reader must reach the end without a cut-off record.
    EXPECT_FALSE(reader.truncated());
    // The list is the exact write order, so a new, dropped or moved setting changes it.
    std::vector<uint16_t> expected = {8,   100, 120, 121, 122, 160, 200, 202, 250, 260,
                                      270, 280, 282, 302, 304, 310, 316, 318, 320, 350,
                                      402, 403, 404, 410, 412, 414, 416, 430, 434, 440,
                                      441, 450, 451, 455, 460, 480, 484};
    for (uint16_t tag = 500; tag <= 507; ++tag)
        expected.push_back(tag);
    for (uint16_t tag = 520; tag <= 527; ++tag)
        expected.push_back(tag);
    for (uint16_t tag : {550, 560, 562, 570, 580, 582, 620, 622, 624, 650,
                         652, 654, 656, 658, 680, 681, 682, 683, 684, 9999})
        expected.push_back(tag);
    EXPECT_EQ(tags, expected);
    EXPECT_EQ(data[8], (std::vector<uint8_t>{0x70, 0x17, 0, 0})); // 6000
    // The end record 9999 carries a 16-bit 1.
    EXPECT_EQ(data[9999], (std::vector<uint8_t>{1, 0}));
    EXPECT_TRUE(data[100].empty());                               // never saved
    EXPECT_EQ(data[250], (std::vector<uint8_t>{255, 255, 0, 0})); // yellow
    EXPECT_EQ(data[402], (std::vector<uint8_t>{'u', 0, 'n', 0, 'i', 0, 't', 0, 's', 0,
                                               ' ', 0, '(', 0, 'u', 0, ')', 0, 0,   0}));
    EXPECT_EQ(data[416].size(), 8u);
    EXPECT_EQ(data[580].size(), 36u);
    EXPECT_EQ(data[580][0], 1);  // "Measurement"
    EXPECT_EQ(data[580][1], 0);  // 6001 hidden
    EXPECT_EQ(data[580][33], 1); // "Unit"
    // 144 bytes are 36 four-byte values, four times the size of record 580.
    EXPECT_EQ(data[582].size(), 144u);
    // 0x0BBE is 3006, stored low byte first.
    EXPECT_EQ(data[684], (std::vector<uint8_t>{0xBE, 0x0B, 0, 0})); // 3006
}

TEST_F(OptionsFileTest, MissingOrForeignFilesKeepTheDefaultsAndCountAsAFirstRun) {
    // The cases are an empty file, a single byte, and a header with its first two bytes swapped
    // followed by a valid zoom record of 50. Zoom staying at 100 shows that a record after a bad
    // header is never applied.
    const QByteArray foreign[] = {QByteArray(), QByteArray("\x03", 1),
                                  QByteArray("\x0A\x03\x01\x00", 4) + Value<int32_t>(318, 50)};
    for (const QByteArray& bytes : foreign) {
        WriteFile(path(), bytes);
        // firstRun is cleared first, so each failed load must set it again.
        TheSettings().firstRun = false;
        EXPECT_FALSE(LoadOptions(path()));
        EXPECT_TRUE(TheSettings().firstRun);
        EXPECT_EQ(TheSettings().defaultZoomPercent, 100);
    }
    TheSettings().firstRun = false;
    // A file that does not exist fails the same way and also counts as a first run.
    EXPECT_FALSE(LoadOptions(path("missing.dat")));
    EXPECT_TRUE(TheSettings().firstRun);
}

TEST_F(OptionsFileTest, AnOlderVersionIsReadCompletelyAndStillCountsAsAFirstRun) {
    // Tag 8 holds 5000 here, not the 6000 that SaveOptions writes. Every record is still applied,
    // so zoom becomes 250, yet firstRun stays true. With 6000 it is false.
    WriteFile(path(), OptionsBytes(Value<int32_t>(8, 5000) + Value<int32_t>(318, 250)));
    EXPECT_TRUE(LoadOptions(path()));
    EXPECT_TRUE(TheSettings().firstRun);
    EXPECT_EQ(TheSettings().defaultZoomPercent, 250);

    WriteFile(path(), OptionsBytes(Value<int32_t>(8, 6000)));
    EXPECT_TRUE(LoadOptions(path()));
    EXPECT_FALSE(TheSettings().firstRun);
}

// Unknown tags are skipped; records that do not fit their setting are cut
// (strings) or skipped (fixed sizes, out-of-range values) without touching
// the next setting; the end record stops reading.
TEST_F(OptionsFileTest, UnknownAndDamagedRecordsAreSkipped) {
    QByteArray records;
    // This unknown 300-byte record comes first, so every later result also depends on its full
    // length being skipped.
    records += Bytes(12345, QByteArray(300, 'z'));
    records += Text(412, QString(100, 'n'));              // 32 characters with the zero
    records += Text(414, QStringLiteral(" abcdefghij"));  // 7 with the zero
    records += Bytes(318, QByteArray("\x10\x00", 2));     // 2 bytes for a 4-byte int
    records += Bytes(416, QByteArray(12, '\x7F'));        // 12 bytes for a double
    records += Bytes(570, QByteArray(40, '\x01'));        // 40 bytes for 7 ints
    records += Value<int32_t>(304, 7);                    // no such info-box choice
    records += Bytes(580, QByteArray(35, '\x00'));        // one short
    records += Text(700, QString(80, 's'));               // 64 characters with the zero
    records += Bytes(710, QByteArray("\x41\x00\x00", 3)); // not a character
    records += Value<int32_t>(460, 9);
    records += Value<int16_t>(9999, 1);
    records += Value<int32_t>(460, 77); // after the end: not read
    WriteFile(path(), OptionsBytes(records));

    ASSERT_TRUE(LoadOptions(path()));
    const Settings& s = TheSettings();
    // Each string keeps its limit less one for the zero: 31 'n' characters and 6 characters.
    EXPECT_EQ(s.defaultUnitName, QString(31, 'n'));
    EXPECT_EQ(s.defaultUnitAbbreviation, QStringLiteral(" abcde"));
    // Wrong-sized and out-of-range records leave the defaults in place: zoom 100, pixels per unit
    // -1.0, the default widths, info box choice and column visibility.
    EXPECT_EQ(s.defaultZoomPercent, 100);
    EXPECT_EQ(s.defaultPixelsPerUnit, -1.0);
    EXPECT_EQ(s.statisticsColumnWidths, Settings().statisticsColumnWidths);
    EXPECT_EQ(s.infoBoxIncludes, InfoBoxContent::Measurements);
    EXPECT_EQ(s.listColumnVisible, DefaultListColumnVisibility());
    // Tags 700 and 710 yield one script: its name is cut to 63 characters, and its shortcut is 0
    // because the 3-byte record is rejected.
    ASSERT_EQ(s.scripts.size(), 1u);
    EXPECT_EQ(s.scripts.front().name, QString(63, 's'));
    EXPECT_EQ(s.scripts.front().shortcut, 0);
    // The value is 9, not 77, because reading stopped at the end record.
    EXPECT_EQ(s.magicContourTolerance, 9);
}

TEST_F(OptionsFileTest, AFileCutInsideARecordKeepsWhatCameBefore) {
    // Chopping 3 bytes cuts the 8-byte double of tag 404 short while the record for 460 stays
    // whole. The load still succeeds, keeping 9 and leaving lastUnitValue at its default of 1.0.
    QByteArray bytes = OptionsBytes(Value<int32_t>(460, 9) + Value<double>(404, 3.5));
    bytes.chop(3);
    WriteFile(path(), bytes);
    ASSERT_TRUE(LoadOptions(path()));
    EXPECT_EQ(TheSettings().magicContourTolerance, 9);
    EXPECT_EQ(TheSettings().lastUnitValue, 1.0);
}

TEST_F(OptionsFileTest, AFailedSaveKeepsThePreviousFile) {
    TheSettings().magicContourTolerance = 21;
    ASSERT_TRUE(SaveOptions(path()));
    // The file saved with 21 is kept for comparison after the failed save of 22.
    const QByteArray before = ReadFile(path());
    // A folder where no temporary file can be made: read-only for an
    // ordinary user, immutable for root (who ignores the permissions).
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root ignores permission bits, so for root the folder is also made immutable with chattr.
    const bool root = geteuid() == 0;
    if (root && QProcess::execute("chattr", {"+i", folder.path()}) != 0)
        GTEST_SKIP() << "root, and chattr cannot make the folder immutable";
    TheSettings().magicContourTolerance = 22;
    const bool saved = SaveOptions(path());
    if (root)
        QProcess::execute("chattr", {"-i", folder.path()});
    // Permissions and the immutable flag are restored before the checks, so the temporary folder
    // can still be removed if a check fails.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(saved);
    // The file is byte-for-byte unchanged, so the failed save of 22 left no trace.
    EXPECT_EQ(ReadFile(path()), before);
}

TEST_F(OptionsFileTest, TheFileLivesInTheConfigFolderWhichIsCreated) {
    // The environment is process-wide, so the old values are saved here and put back at the end.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("XDG_CONFIG_HOME", folder.filePath("config").toUtf8());
    // With XDG_CONFIG_HOME set, the file sits in a fixed subfolder of it, and asking for the path
    // creates that folder.
    EXPECT_EQ(OptionsFilePath(),
              folder.filePath("config/Statmora Software/Orvalis/Orvalis Options.dat"));
    EXPECT_TRUE(QFileInfo(folder.filePath("config/Statmora Software/Orvalis")).isDir());
    qunsetenv("XDG_CONFIG_HOME");
    // Without XDG_CONFIG_HOME, the path falls back to .config under HOME.
    qputenv("HOME", folder.filePath("home").toUtf8());
    EXPECT_EQ(OptionsFilePath(),
              folder.filePath("home/.config/Statmora Software/Orvalis/Orvalis Options.dat"));
    // After SaveOptions with no argument, the file exists at the path OptionsFilePath gave.
    EXPECT_TRUE(SaveOptions());
    EXPECT_TRUE(QFileInfo::exists(
        folder.filePath("home/.config/Statmora Software/Orvalis/Orvalis Options.dat")));
    qputenv("HOME", oldHome);
    // A variable that was unset before is unset again, not set to an empty value.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

} // namespace
