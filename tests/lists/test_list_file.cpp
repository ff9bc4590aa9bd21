// The measurements-list file: what we write is read by python3-olefile and
// checked against records encoded here by hand; files assembled by libgsf's
// gsf tool open; damaged and foreign files give the list's messages.
#include "list_fixture.h"
#include "support/run_program.h"

#include "lists/list_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Prints the class id and every stream of a compound file, hex-encoded.
const char* const OlefileScript = R"(
import json, sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
print(json.dumps({
    'clsid': ole.root.clsid,
    'streams': {'/'.join(e): ole.openstream(e).read().hex() for e in ole.listdir()}}))
)";

// Little-endian records built without the program's writer.
struct Records {
    QByteArray bytes;

    // Each record is a 4-byte header, the payload length and then the tag, both 16-bit
    // little-endian, followed by the payload. For example, a 16-byte GUID under tag 2010 starts 10
    // 00 DA 07. A non-negative lengthField is written in place of the real length, so a record can
    // claim more bytes than follow it.
    Records& raw(uint16_t tag, const QByteArray& data, int lengthField = -1) {
        const uint16_t length = static_cast<uint16_t>(lengthField < 0 ? data.size() : lengthField);
        bytes.append(static_cast<char>(length & 0xFF)).append(static_cast<char>(length >> 8));
        bytes.append(static_cast<char>(tag & 0xFF)).append(static_cast<char>(tag >> 8));
        bytes.append(data);
        return *this;
    }
    // The payload is the number's bytes in host order. So value<uint16_t> gives a 2-byte payload
    // and value<uint8_t> a 1-byte one.
    template <typename T> Records& value(uint16_t tag, T number) {
        QByteArray data(sizeof number, 0);
        std::memcpy(data.data(), &number, sizeof number);
        return raw(tag, data);
    }
    Records& text(uint16_t tag, const QString& text) {
        // Text is stored as UTF-16 code units followed by a two-byte zero terminator. "Gsf line"
        // (8 units) makes an 18-byte payload, and an empty string makes a payload that is only the
        // terminator.
        QByteArray data(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return raw(tag, data.append(2, '\0'));
    }
    Records& entryStart(int32_t type, bool label, bool unit, bool info) {
        // Four 32-bit words: the tool type, then the label, unit and info flags as 0 or 1. The
        // payload is 16 bytes and the whole record 20.
        const int32_t words[4] = {type, label, unit, info};
        return raw(2000, QByteArray(reinterpret_cast<const char*>(words), sizeof words));
    }
    Records& values(const MeasureValues& values) {
        // The whole value array is copied raw; with its 256 bytes the record is 260 bytes long.
        return raw(2020, QByteArray(reinterpret_cast<const char*>(values.data()), sizeof values));
    }
    Records& header(const QString& name, bool modified) {
        // These are the four records written before any entry: the list name under tag 8, the
        // modified flag as one byte under tag 16, and two fixed 16-bit values under tags 1001 and
        // 1002.
        return text(8, name)
            .value<uint8_t>(16, modified)
            .value<uint16_t>(1001, 6789)
            .value<uint16_t>(1002, 1);
    }

    // The Windows GUID layout: Data1-3 little-endian, then the 8 bytes.
    static QByteArray Guid(const QUuid& identifier) {
        QByteArray bytes(16, 0);
        std::memcpy(bytes.data(), &identifier.data1, 4);
        std::memcpy(bytes.data() + 4, &identifier.data2, 2);
        std::memcpy(bytes.data() + 6, &identifier.data3, 2);
        // data4 is already a byte array, so only the three fields before it depend on the host's
        // byte order.
        std::memcpy(bytes.data() + 8, identifier.data4, 8);
        return bytes;
    }
};

class ListFileTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // Every file a test makes lives in this temporary folder, so the folder must exist before
        // anything is written.
        ASSERT_TRUE(folder.isValid());
        // Messages the list code would show are collected instead, so each test can compare the
        // exact texts it expects, or check that there were none.
        TheListFileHooks().showMessage = [this](const QString& text) { messages.push_back(text); };
    }
    void TearDown() override {
        // Restoring the default hooks drops the lambda that captures this fixture, so a later test
        // cannot write into a destroyed messages vector.
        TheListFileHooks() = ListFileHooks();
        ListTest::TearDown();
    }
    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    static QByteArray Run(const QString& program, const QStringList& arguments,
                          const QString& workingFolder = {}) {
        return RunProgram(program, arguments, workingFolder);
    }
    static QJsonObject Olefile(const QString& file) {
        // The script runs through python3 -c. If it fails, its output is not JSON and the result
        // is an empty object, so the checks that follow fail instead of crashing.
        return QJsonDocument::fromJson(Run("/usr/bin/python3", {"-c", OlefileScript, file}))
            .object();
    }
    // Streams are keyed by their path as the script joins it with '/'. A stream that is not there
    // gives an empty array.
    static QByteArray StreamOf(const QJsonObject& listing, const char* name) {
        return QByteArray::fromHex(listing.value("streams")
                                       .toObject()
                                       .value(QString::fromLatin1(name))
                                       .toString()
                                       .toLatin1());
    }
    // A compound file assembled by gsf from stream files named as the streams.
    QString GsfFile(const char* name, const std::vector<std::pair<QString, QByteArray>>& streams) {
        const QString source = path("streams");
        // The stream files are built in a subfolder that is emptied first, so each compound file
        // starts from fresh files.
        QDir(source).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(source));
        QStringList arguments = {"createole", path(name)};
        for (const auto& [stream, bytes] : streams) {
            // The QFile closes when it goes out of scope at the end of each pass, so the bytes are
            // on disk before gsf reads them.
            QFile file(source + "/" + stream);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            arguments << stream;
        }
        // gsf runs inside the source folder, so each argument names both the file it reads and the
        // stream it creates.
        Run("gsf", arguments, source);
        return path(name);
    }

    static std::vector<ListEntry> Entries() {
        // The entries are copied in list order, so tests can index them after the list changes.
        return {list().entries().begin(), list().entries().end()};
    }

    QTemporaryDir folder;
    std::vector<QString> messages;
};

bool SameEntry(const ListEntry& a, const ListEntry& b) {
    return a.identifier == b.identifier && a.toolType == b.toolType && a.label == b.label &&
           a.unit == b.unit && a.info == b.info &&
           std::memcmp(a.values.data(), b.values.data(), sizeof a.values) == 0;
}

TEST_F(ListFileTest, SavedListsReadBackByOlefileAndByUs) {
    ListEntry full =
        Entry(tool::Barcode, QStringLiteral("Code µ"), {{slot::Area, 1.5}, {slot::Custom2, -0.25}});
    // The full entry has a label, a unit and info, so all six entry records are written for it.
    full.unit = QStringLiteral(" mm");
    full.info = QStringLiteral("4006381333931");
    const ListEntry bare = [] {
        // The bare entry has a null label and no unit or info. Its start record therefore carries
        // three false flags, and only the start, identifier and values records follow.
        ListEntry entry = Entry(tool::Marker2, QString(), {{slot::X, 3}, {slot::Y, 4}});
        return entry;
    }();
    AddEntries({full, bare});
    // The row is selected before saving to show that selection is not stored: the reopened list
    // has no selected rows.
    list().setRowSelected(0, true);
    const QString file = path("results.orl");
    ASSERT_TRUE(SaveListFile(file));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(list().modified);

    // Byte for byte what the format says: the header with the modified flag
    // at the time of writing, six records for the full entry, three (300
    // bytes) for the bare one.
    const Records expected = Records()
                                 .header(QString(), true)
                                 .entryStart(tool::Barcode, true, true, true)
                                 .raw(2010, Records::Guid(full.identifier))
                                 .values(full.values)
                                 .text(2030, full.label)
                                 .text(2040, full.unit)
                                 .text(2050, full.info)
                                 .entryStart(tool::Marker2, false, false, false)
                                 .raw(2010, Records::Guid(bare.identifier))
                                 .values(bare.values);
    // The class id and the single stream are checked with olefile, a reader independent of the
    // program's own.
    const QJsonObject listing = Olefile(file);
    EXPECT_EQ(listing.value("clsid").toString(),
              QStringLiteral("C148E4AB-820F-4583-A84A-C3EF91D9C118"));
    EXPECT_EQ(listing.value("streams").toObject().keys(), QStringList{"MeasurementsList"});
    const QByteArray stream = StreamOf(listing, "MeasurementsList");
    EXPECT_EQ(stream, expected.bytes);
    // 20 bytes of entry start, 20 of identifier and 260 of values make the 300.
    const QByteArray bareRecords = Records()
                                       .entryStart(tool::Marker2, false, false, false)
                                       .raw(2010, Records::Guid(bare.identifier))
                                       .values(bare.values)
                                       .bytes;
    EXPECT_EQ(bareRecords.size(), 300);
    EXPECT_TRUE(stream.endsWith(bareRecords));

    // The list is emptied and then given a name and the modified flag, so the checks below show
    // that opening replaces both.
    ResetProcessList();
    list().fileName = QStringLiteral("old name");
    list().modified = true;
    ASSERT_TRUE(OpenListFile(file));
    EXPECT_TRUE(messages.empty());
    const std::vector<ListEntry> read = Entries();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(SameEntry(read[0], full));
    EXPECT_TRUE(SameEntry(read[1], bare));
    EXPECT_EQ(list().rowCount(), 2);
    EXPECT_EQ(list().selectedRowCount(), 0);
    // After opening, the list is named for the path it was opened from.
    EXPECT_EQ(list().fileName, file);
    EXPECT_FALSE(list().modified);
    // The statistics follow the opened list.
    EXPECT_EQ(TheStatistics().block(tool::Marker2).entryCount, 1);
}

TEST_F(ListFileTest, AnEmptyListIsTheFourHeaderRecords) {
    // The header records the list's name at the time of writing, named.orl, not the path it is
    // saved to; opening then names the list for other.orl.
    list().fileName = path("named.orl");
    const QString file = path("other.orl");
    ASSERT_TRUE(SaveListFile(file));
    // With no entries, the stream is only the header, and the modified flag is false because
    // nothing was changed.
    EXPECT_EQ(StreamOf(Olefile(file), "MeasurementsList"),
              Records().header(path("named.orl"), false).bytes);
    ASSERT_TRUE(OpenListFile(file));
    EXPECT_EQ(list().entryCount(), 0);
    EXPECT_EQ(list().fileName, file);
}

TEST_F(ListFileTest, SavingIntoACompoundFileKeepsItsOtherStreams) {
    const QByteArray other("kept bytes, not ours");
    // The file already holds a foreign stream and an old list stream. Saving replaces only the
    // list stream and sets the class id.
    const QString file = GsfFile("shared.orl", {{"Other", other}, {"MeasurementsList", "old"}});
    AddEntries({Entry(tool::Length, QStringLiteral("L"), {{slot::Length, 2}})});
    // The expected bytes are built before saving, with an empty name that matches the header the
    // unnamed list writes.
    const std::vector<uint8_t> written = BuildListStream(list(), QString());
    ASSERT_TRUE(SaveListFile(file));
    const QJsonObject listing = Olefile(file);
    EXPECT_EQ(StreamOf(listing, "Other"), other);
    EXPECT_EQ(listing.value("clsid").toString(),
              QStringLiteral("C148E4AB-820F-4583-A84A-C3EF91D9C118"));
    EXPECT_EQ(StreamOf(listing, "MeasurementsList"),
              QByteArray(reinterpret_cast<const char*>(written.data()),
                         static_cast<qsizetype>(written.size())));
}

TEST_F(ListFileTest, AListAssembledByGsfOpens) {
    const QUuid identifier = QUuid::createUuid();
    MeasureValues values = AllMissing();
    values[slot::Length] = 42.5;
    // The header names another path and claims the list was modified. Only the label flag is set,
    // and an unknown tag sits between the values and the label.
    const Records records = Records()
                                .header(QStringLiteral("C:\\lists\\old.orl"), true)
                                .entryStart(tool::Length, true, false, false)
                                .raw(2010, Records::Guid(identifier))
                                .values(values)
                                .value<int32_t>(2999, 7) // a tag of a later version
                                .text(2030, QStringLiteral("Gsf line"));
    const QString file = GsfFile("gsf.orl", {{"MeasurementsList", records.bytes}});
    // Unlike OpenListFile, OpenListCommand also puts the file at the top of the recent files.
    ASSERT_TRUE(OpenListCommand(file));
    EXPECT_TRUE(messages.empty());
    const std::vector<ListEntry> read = Entries();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].identifier, identifier);
    EXPECT_EQ(read[0].label, QStringLiteral("Gsf line"));
    // There is no 2040 record, so the unit stays null rather than empty.
    EXPECT_TRUE(read[0].unit.isNull());
    EXPECT_EQ(read[0].values, values);
    // The header of the file is not taken: the list is named for its path.
    EXPECT_EQ(list().fileName, file);
    // The list comes out unmodified even though the file's header flag is set.
    EXPECT_FALSE(list().modified);
    EXPECT_EQ(TheSettings().recentListFiles[0], file);
}

TEST_F(ListFileTest, FilesThatCannotBeReadGiveTheirMessages) {
    // A plain text file, which is not a compound file at all.
    QFile text(path("notes.orl"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Length\t12.5\r\n");
    text.close();
    // A compound file that has no MeasurementsList stream.
    const QString noStream = GsfFile("empty.orl", {{"Something", "else"}});

    struct Case {
        QString file;
        const char* message;
        bool renamed;
    };
    // renamed says whether the failed open still names the list for the file and clears its
    // modified flag.
    const Case cases[] = {
        {path("notes.orl"), "Cannot open Storage file.", false},
        {path("missing.orl"), "Cannot open Storage file.", false},
        {noStream, "Cannot open Data Stream.", true},
    };
    for (const Case& c : cases) {
        messages.clear();
        // Each pass refills, names and marks the list, so the changes made by the failed open are
        // visible.
        AddEntries({Entry(tool::Length, QStringLiteral("L"), {})});
        list().fileName = QStringLiteral("before.orl");
        list().modified = true;
        EXPECT_FALSE(OpenListCommand(c.file));
        EXPECT_EQ(messages, std::vector<QString>{QString::fromLatin1(c.message)})
            << c.file.toStdString();
        // In every case the entries and rows are cleared, even when the file could not be opened
        // as storage.
        EXPECT_EQ(list().entryCount(), 0);
        EXPECT_EQ(list().rowCount(), 0);
        EXPECT_EQ(list().fileName, c.renamed ? c.file : QStringLiteral("before.orl"));
        EXPECT_EQ(list().modified, !c.renamed);
        // A file that failed to open is never put at the top of the recent files.
        EXPECT_NE(TheSettings().recentListFiles[0], c.file);
    }
}

TEST_F(ListFileTest, AFileHeldOpenElsewhereCannotBeOpened) {
    const QString file = path("held.orl");
    ASSERT_TRUE(SaveListFile(file));
    bool isStorage = false;
    // This storage stays open while the list tries to open the same file, and it is closed only
    // after that attempt.
    UKStorage* held = OpenStorage(file.toStdU16String().c_str(), &isStorage);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(OpenListFile(file));
    EXPECT_EQ(messages, std::vector<QString>{"Cannot open Storage file."});
    CloseStorage(&held);
}

TEST_F(ListFileTest, SavingWhereNoFileCanBeMadeFails) {
    AddEntries({Entry(tool::Length, QStringLiteral("L"), {})});
    // The parent folders do not exist, so creation fails and the list stays modified and unnamed.
    EXPECT_FALSE(SaveListAs(path("no/such/folder/list.orl")));
    EXPECT_EQ(messages, std::vector<QString>{"Cannot create Storage file."});
    EXPECT_TRUE(list().modified);
    EXPECT_TRUE(list().fileName.isEmpty());
}

TEST_F(ListFileTest, DamagedRecordsAreReadAsFarAsTheyGo) {
    const QUuid identifier = QUuid::createUuid();
    MeasureValues values = AllMissing();
    // values[0] and values[31] mark the first and last of the 32 doubles.
    values[0] = 1;
    values[31] = 32;
    const QByteArray valueBytes(reinterpret_cast<const char*>(values.data()), sizeof values);
    struct Case {
        const char* what;
        QByteArray stream;
        int entries;
        std::function<void(const ListEntry&)> check;
    };
    // Each stream is handed straight to ReadListRecords, with no compound file around it.
    const Case cases[] = {
        {"records before any entry start are skipped",
         Records()
             .text(2030, "orphan")
             .raw(2010, Records::Guid(identifier))
             .entryStart(3001, 0, 0, 0)
             .bytes,
         1,
         [](const ListEntry& e) {
             EXPECT_TRUE(e.label.isNull());
             EXPECT_TRUE(e.identifier.isNull());
             EXPECT_EQ(e.toolType, 3001);
             // A new entry starts with every field zero.
             EXPECT_EQ(e.values, MeasureValues{});
         }},
        {"a record longer than its field fills the field only",
         Records()
             .entryStart(3002, 0, 0, 0)
             .raw(2010, Records::Guid(identifier) + "extra")
             .values(values)
             .bytes,
         1,
         [&](const ListEntry& e) {
             EXPECT_EQ(e.identifier, identifier);
             EXPECT_EQ(e.values, values);
         }},
        {"a short values record fills what it holds",
         Records().entryStart(3003, 0, 0, 0).raw(2020, valueBytes.left(8)).bytes, 1,
         [](const ListEntry& e) {
             EXPECT_EQ(e.values[0], 1.0);
             EXPECT_EQ(e.values[1], 0.0);
         }},
        {"a record cut short by the end of the stream gives what it holds",
         Records().entryStart(3004, 0, 0, 0).raw(2020, valueBytes.left(16), 256).bytes, 1,
         [](const ListEntry& e) { EXPECT_EQ(e.values[0], 1.0); }},
        {"a short entry start still starts an entry",
         Records().raw(2000, QByteArray(2, '\x01')).text(2040, " u").bytes, 1,
         [](const ListEntry& e) {
             EXPECT_EQ(e.toolType, 0x0101);
             EXPECT_EQ(e.unit, QStringLiteral(" u"));
         }},
        {"a stray half header ends the stream",
         Records().entryStart(3005, 0, 0, 0).bytes + QByteArray("\x02", 1), 1,
         [](const ListEntry& e) { EXPECT_EQ(e.toolType, 3005); }},
        {"an empty text is no text", Records().entryStart(3006, 1, 0, 0).text(2030, "").bytes, 1,
         [](const ListEntry& e) { EXPECT_TRUE(e.label.isNull()); }},
        {"an empty stream is an empty list", QByteArray(), 0, nullptr},
    };
    for (const Case& c : cases) {
        // Every case starts from an empty list.
        ResetProcessList();
        const auto* data = reinterpret_cast<const uint8_t*>(c.stream.constData());
        ReadListRecords(std::span(data, static_cast<size_t>(c.stream.size())), list(), false);
        ASSERT_EQ(list().entryCount(), c.entries) << c.what;
        if (c.check) {
            SCOPED_TRACE(c.what);
            // Only cases that make an entry have a check, so front() always exists here.
            c.check(list().entries().front());
        }
    }
}

TEST_F(ListFileTest, DuplicateIdentifiersInAFileStayApart) {
    const QUuid identifier = QUuid::createUuid();
    // Both entries carry the same identifier. The first keeps it and the second ends up with a
    // different one, so the two rows stay separate.
    const QByteArray stream = Records()
                                  .entryStart(3001, 0, 0, 0)
                                  .raw(2010, Records::Guid(identifier))
                                  .entryStart(3002, 0, 0, 0)
                                  .raw(2010, Records::Guid(identifier))
                                  .bytes;
    const auto* data = reinterpret_cast<const uint8_t*>(stream.constData());
    ReadListRecords(std::span(data, static_cast<size_t>(stream.size())), list(), false);
    // Rows are rebuilt from the read entries here, so that the assertions can index them.
    list().rebuildRows();
    ASSERT_EQ(list().rowCount(), 2);
    EXPECT_EQ(list().entryAt(0)->toolType, 3001);
    EXPECT_EQ(list().entryAt(1)->toolType, 3002);
    EXPECT_EQ(list().entryAt(0)->identifier, identifier);
    EXPECT_NE(list().entryAt(1)->identifier, identifier);
}

TEST_F(ListFileTest, TheRecoveryFileRestoresNameAndModifiedFlag) {
    AddEntries({Entry(tool::Circle, QStringLiteral("C"), {{slot::Radius, 2}})});
    list().fileName = QStringLiteral("/home/user/cells.orl");
    const QString file = path("recovery.tmp");
    UKStorage* storage = CreateStorage(file.toStdU16String().c_str());
    ASSERT_NE(storage, nullptr);
    // With the second argument true, the list is written with its current name and modified flag
    // in the header.
    ASSERT_TRUE(WriteListStream(storage, true));
    CloseStorage(&storage);

    ResetProcessList();
    bool isStorage = false;
    storage = OpenStorage(file.toStdU16String().c_str(), &isStorage);
    ASSERT_NE(storage, nullptr);
    // Restoring takes the name and the flag back from the header. A plain open instead names the
    // list for the file path and clears the flag.
    EXPECT_TRUE(RestoreListFromRecovery(storage));
    CloseStorage(&storage);
    EXPECT_EQ(list().fileName, QStringLiteral("/home/user/cells.orl"));
    EXPECT_TRUE(list().modified);
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_EQ(list().entryAt(0)->label, QStringLiteral("C"));
    EXPECT_EQ(TheStatistics().block(tool::Circle).entryCount, 1);

    // A recovery file without a list is no error.
    const QString bare = GsfFile("bare.tmp", {{"OrvalisData", "x"}});
    storage = OpenStorage(bare.toStdU16String().c_str(), &isStorage);
    ASSERT_NE(storage, nullptr);
    // A storage with no list stream yields false and shows no message.
    EXPECT_FALSE(ReadListStream(storage, true));
    CloseStorage(&storage);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ListFileTest, SaveAsNamesTheFileDotOrlAndRemembersIt) {
    struct Case {
        const char* chosen;
        const char* saved;
    };
    // The chosen name's last suffix is replaced by .orl, or .orl is added when there is none. Dots
    // in folder names do not count, so dotted.dir/name becomes dotted.dir/name.orl.
    const Case cases[] = {
        {"plain", "plain.orl"},
        {"results.csv", "results.orl"},
        {"a.b.orl", "a.b.orl"},
        {"dotted.dir/name", "dotted.dir/name.orl"},
    };
    // The folder is created so that the last case's save can make its file.
    QDir(folder.path()).mkpath("dotted.dir");
    for (const Case& c : cases) {
        messages.clear();
        ASSERT_TRUE(SaveListAs(path(c.chosen))) << c.chosen;
        EXPECT_EQ(list().fileName, path(c.saved));
        EXPECT_TRUE(QFile::exists(path(c.saved))) << c.saved;
        // Each save puts its file at the top of the recent files.
        EXPECT_EQ(TheSettings().recentListFiles[0], path(c.saved));
    }
    // a.b.orl, saved third, was pushed down one place by the fourth save.
    EXPECT_EQ(TheSettings().recentListFiles[1], path("a.b.orl"));
    // listFolder follows the folder of the most recent save.
    EXPECT_EQ(TheSettings().listFolder, QFileInfo(path("dotted.dir/name.orl")).absolutePath());

    // Save on a named list writes under its name and moves it to the top.
    ASSERT_TRUE(list().fileName == path("dotted.dir/name.orl"));
    list().fileName = path("plain.orl");
    list().modified = true;
    // SaveListCommand writes under the list's own name without asking for one.
    ASSERT_TRUE(SaveListCommand());
    EXPECT_FALSE(list().modified);
    EXPECT_EQ(TheSettings().recentListFiles[0], path("plain.orl"));
    EXPECT_EQ(TheSettings().recentListFiles[1], path("dotted.dir/name.orl"));
    list().fileName.clear();
    // With no name, SaveListCommand writes nothing and returns false.
    EXPECT_FALSE(SaveListCommand());
}

} // namespace
