/*
 * Saves and loads the Settings as tagged records behind a 4-byte header, which holds the signature
 * and then the format version. A table of OptionField entries, built once, pairs each tag with a
 * writer and a reader. SaveOptions writes a version record, every table entry in table order, the
 * scripts and an end record. ReadRecords dispatches each record it meets by tag through the same
 * table. Scripts bypass the table because one script spans a name record, a shortcut record and
 * possibly several text records. The drawing colour is held by TheDocument() rather than Settings.
 */
#include "shell/options_file.h"

#include "formats/document_records.h"
#include "model/document.h"
#include "model/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Tags are the keys in the file, so renumbering one leaves that value in existing files unread and
// the setting at its current value.
constexpr uint16_t VersionTag = 8;
constexpr uint16_t EndTag = 9999;
constexpr uint16_t ScriptNameTag = 700;
constexpr uint16_t ScriptShortcutTag = 710;
constexpr uint16_t ScriptTextTag = 720;
constexpr uint16_t ScriptTextContinuedTag = 721; // script text beyond 32,766 characters

using Bytes = std::span<const uint8_t>;

// One setting: its tag, how it is written and how a record is read into it.
// Readers store nothing unless the record fits the field.
struct OptionField {
    uint16_t tag;
    std::function<void(RecordWriter&, Settings&)> write;
    std::function<void(Bytes, Settings&)> read;
};

// The accessor returns a reference into Settings and is copied into both lambdas, so one accessor
// serves both writing and reading.
template <typename Access> OptionField Bool(uint16_t tag, Access access) {
    return {tag, [=](RecordWriter& w, Settings& s) { w.addBool(tag, access(s)); },
            [=](Bytes d, Settings& s) { ReadBool(d, access(s)); }};
}

// A record that does not parse, or a value outside [low, high], leaves the setting untouched; for
// example, tag 318 holding 0 or 2500 keeps the current zoom percent. The defaults accept every
// int32.
template <typename Access>
OptionField Int(uint16_t tag, Access access, int32_t low = INT32_MIN, int32_t high = INT32_MAX) {
    return {tag, [=](RecordWriter& w, Settings& s) { w.addInt32(tag, access(s)); },
            [=](Bytes d, Settings& s) {
                int32_t value = 0;
                if (ReadInt32(d, value) && value >= low && value <= high)
                    access(s) = value;
            }};
}

// NaN and infinities are discarded on reading, leaving the current value.
template <typename Access> OptionField Double(uint16_t tag, Access access) {
    return {tag, [=](RecordWriter& w, Settings& s) { w.addDouble(tag, access(s)); },
            [=](Bytes d, Settings& s) {
                double value = 0;
                if (ReadDouble(d, value) && std::isfinite(value))
                    access(s) = value;
            }};
}

// Unlike the numeric readers, this reader assigns whatever ReadString returns; the same capacity
// is passed to both the writer and the reader.
template <typename Access> OptionField String(uint16_t tag, Access access, int capacity) {
    return {tag, [=](RecordWriter& w, Settings& s) { w.addString(tag, access(s), capacity); },
            [=](Bytes d, Settings& s) { access(s) = ReadString(d, capacity); }};
}

// Each element is written as four bytes. On reading, the record must be exactly N*4 bytes (24 for
// N = 6), or the whole array keeps its current values.
template <size_t N, typename Access> OptionField IntArray(uint16_t tag, Access access) {
    return {tag,
            [=](RecordWriter& w, Settings& s) {
                std::vector<uint8_t> data;
                for (int32_t value : access(s))
                    AppendUInt32(data, static_cast<uint32_t>(value));
                w.add(tag, data);
            },
            [=](Bytes d, Settings& s) {
                if (d.size() == N * 4)
                    ReadInt32Array(d, access(s));
            }};
}

// Expands to a lambda returning a reference to the named Settings member, which is the Access
// argument every factory expects; the macro is undefined after BuildFields.
#define FIELD(member)                                                                              \
    [](Settings & s) -> auto& {                                                                    \
        return s.member;                                                                           \
    }

// The table order is the order in which records are written. Reading does not depend on it,
// because records are looked up by tag.
std::vector<OptionField> BuildFields() {
    std::vector<OptionField> fields = {
        {100,
         [](RecordWriter& w, Settings& s) {
             // The geometry bytes are stored verbatim, and any length is accepted back, including
             // empty.
             w.add(100, Bytes(reinterpret_cast<const uint8_t*>(s.windowGeometry.constData()),
                              static_cast<size_t>(s.windowGeometry.size())));
         },
         [](Bytes d, Settings& s) {
             s.windowGeometry = QByteArray(reinterpret_cast<const char*>(d.data()),
                                           static_cast<qsizetype>(d.size()));
         }},
        Bool(120, FIELD(imagePanelVisible)),
        Bool(121, FIELD(listPanelVisible)),
        Bool(122, FIELD(statisticsPanelVisible)),
        Int(160, FIELD(enlargeTextPercent), 1, 10000),
        String(200, FIELD(imageFolder), PathCapacity),
        String(202, FIELD(barcodeDocumentFolder), PathCapacity),
        {250,
         [](RecordWriter& w, Settings&) {
             // On reading, the colour keeps only its low 24 bits, so the top byte is always
             // cleared.
             w.addInt32(250, static_cast<int32_t>(TheDocument().drawingColor));
         },
         [](Bytes d, Settings&) {
             int32_t color = 0;
             if (ReadInt32(d, color))
                 TheDocument().drawingColor = static_cast<ColorRef>(color) & 0x00FFFFFF;
         }},
        Bool(260, FIELD(gridShown)),
        Bool(270, FIELD(showCircleQuadrants)),
        Bool(280, FIELD(checkNewImagesForBarcodes)),
        Bool(282, FIELD(barcodeAsFileName)),
        Bool(302, FIELD(showInfoBoxAfterFinalizing)),
        {304,
         [](RecordWriter& w, Settings& s) {
             w.addInt32(304, static_cast<int32_t>(s.infoBoxIncludes));
         },
         [](Bytes d, Settings& s) {
             int32_t value = 0;
             // Only 0 to 2 are accepted; any other value keeps the current choice.
             if (ReadInt32(d, value) && value >= 0 && value <= 2)
                 s.infoBoxIncludes = static_cast<InfoBoxContent>(value);
         }},
        Bool(310, FIELD(askToSaveUnnamedLists)),
        Bool(316, FIELD(defaultZoomOn)),
        Int(318, FIELD(defaultZoomPercent), 1, 2000),
        Bool(320, FIELD(checkForUpdates)),
        Bool(350, FIELD(colorEmboss)),
        String(402, FIELD(lastUnitName), UnitNameCapacity),
        String(403, FIELD(lastUnitAbbreviation), UnitAbbreviationCapacity),
        Double(404, FIELD(lastUnitValue)),
        Bool(410, FIELD(defaultCalibrationOn)),
        String(412, FIELD(defaultUnitName), UnitNameCapacity),
        String(414, FIELD(defaultUnitAbbreviation), UnitAbbreviationCapacity),
        Double(416, FIELD(defaultPixelsPerUnit)),
        Bool(430, FIELD(overlayBinaryImage)),
        Bool(434, FIELD(analysis.objectsContainObjects)),
        Int(440, FIELD(convertToColorScheme)),
        Int(441, FIELD(convertToColorShift)),
        Int(450, FIELD(imageOpenFilterIndex)),
        Int(451, FIELD(imageSaveFilterIndex)),
        Int(455, FIELD(listExportFileType)),
        Int(460, FIELD(magicContourTolerance)),
        Double(480, FIELD(imagePanelWidthShare)),
        Double(484, FIELD(listHeightShare)),
    };
    // Recent files take one tag per slot: images from 500 and lists from 520. The lambda captures
    // i by value so each entry keeps its own slot. A RecentFileCount above 20 would make image
    // tags collide with list tags.
    for (int i = 0; i < RecentFileCount; ++i)
        fields.push_back(String(
            static_cast<uint16_t>(500 + i),
            [i](Settings & s) -> auto& { return s.recentImageFiles[i]; }, PathCapacity));
    for (int i = 0; i < RecentFileCount; ++i)
        fields.push_back(String(
            static_cast<uint16_t>(520 + i),
            [i](Settings & s) -> auto& { return s.recentListFiles[i]; }, PathCapacity));
    // These entries are appended after the recent-file entries, so they are written after them.
    const std::vector<OptionField> rest = {
        String(550, FIELD(listFolder), PathCapacity),
        String(560, FIELD(coordinatesFolder), PathCapacity),
        Int(562, FIELD(coordinatesExportFileType)),
        IntArray<StatisticsColumnCount>(570, FIELD(statisticsColumnWidths)),
        {580,
         [](RecordWriter& w, Settings& s) {
             // One byte per column, 1 for visible and 0 for hidden. The record is read back only
             // when it has exactly ListColumnCount bytes, and any nonzero byte counts as visible.
             std::vector<uint8_t> data;
             for (bool visible : s.listColumnVisible)
                 data.push_back(visible ? 1 : 0);
             w.add(580, data);
         },
         [](Bytes d, Settings& s) {
             if (d.size() == ListColumnCount)
                 for (int i = 0; i < ListColumnCount; ++i)
                     s.listColumnVisible[i] = d[i] != 0;
         }},
        IntArray<ListColumnCount>(582, FIELD(listColumnWidths)),
        Int(620, FIELD(scanRotation)),
        Bool(622, FIELD(invertAfterScanning)),
        Bool(624, FIELD(showAreaCentroid)),
        Bool(650, FIELD(analysis.minimumAreaOn)),
        Double(652, FIELD(analysis.minimumArea)),
        Bool(654, FIELD(analysis.maximumAreaOn)),
        Double(656, FIELD(analysis.maximumArea)),
        Bool(658, FIELD(analysis.excludeBorderObjects)),
        Bool(680, FIELD(analysis.minimumLengthOn)),
        Double(681, FIELD(analysis.minimumLength)),
        Bool(682, FIELD(analysis.maximumLengthOn)),
        Double(683, FIELD(analysis.maximumLength)),
        Int(684, FIELD(analysis.objectType)),
    };
    fields.insert(fields.end(), rest.begin(), rest.end());
    return fields;
}

#undef FIELD

// A function-local static, built on the first call and reused by both loading and saving.
const std::vector<OptionField>& Fields() {
    static const std::vector<OptionField> fields = BuildFields();
    return fields;
}

// Each script becomes a name record, a shortcut narrowed to int16 and, unless the text is null, a
// text record. An empty text is still written, as a lone terminator.
void WriteScripts(RecordWriter& records, const std::list<ScriptEntry>& scripts) {
    for (const ScriptEntry& script : scripts) {
        records.addString(ScriptNameTag, script.name, ScriptNameCapacity);
        records.addInt16(ScriptShortcutTag, static_cast<int16_t>(script.shortcut));
        if (!script.text.isNull()) {
            std::vector<uint8_t> text;
            for (QChar c : script.text)
                AppendUInt16(text, c.unicode());
            // The text is stored as UTF-16 code units plus a zero unit. addSplit spreads it over a
            // text record and as many continuation records as it needs.
            AppendUInt16(text, 0);
            records.addSplit(ScriptTextTag, ScriptTextContinuedTag, text, 2);
        }
    }
}

// Reads the records after the header. Returns the version record's value, 0
// when there is none.
int32_t ReadRecords(Bytes bytes, Settings& settings) {
    const std::vector<OptionField>& fields = Fields();
    int32_t version = 0;
    uint16_t previousTag = 0;
    std::vector<uint8_t> scriptText; // UTF-16LE of the newest script, continuations joined
    // Attaches the collected bytes to the front script, the most recently named one. It must run
    // before any record other than a continuation, or pending text would land on the next script
    // pushed by a name record.
    auto finishScriptText = [&] {
        if (!settings.scripts.empty() && !scriptText.empty())
            settings.scripts.front().text = ReadString(scriptText);
        scriptText.clear();
    };
    RecordReader reader(bytes);
    // Reading stops at the end record or when the reader yields nothing more; records after an end
    // record are ignored.
    while (std::optional<Record> record = reader.next()) {
        const uint16_t tag = record->tag;
        if (tag == EndTag)
            break;
        if (tag != ScriptTextContinuedTag)
            finishScriptText();
        switch (tag) {
        case VersionTag:
            ReadInt32(record->data, version);
            break;
        case ScriptNameTag:
            // New scripts go to the front so the shortcut and text records that follow reach them
            // through front(); the list ends up in the reverse of file order.
            settings.scripts.push_front(
                ScriptEntry{ReadString(record->data, ScriptNameCapacity), 0, {}});
            break;
        case ScriptShortcutTag: {
            uint16_t shortcut = 0;
            if (!settings.scripts.empty() && ReadUInt16(record->data, shortcut))
                settings.scripts.front().shortcut = shortcut;
            break;
        }
        case ScriptTextTag:
            // Text that arrives before any name record is dropped.
            if (!settings.scripts.empty())
                scriptText.assign(record->data.begin(), record->data.end());
            break;
        case ScriptTextContinuedTag:
            // A continuation joins only directly after a text or another continuation record; a
            // stray one is ignored.
            if (previousTag == ScriptTextTag || previousTag == ScriptTextContinuedTag)
                scriptText.insert(scriptText.end(), record->data.begin(), record->data.end());
            break;
        default:
            // A linear search in which the first table entry with the tag wins.
            for (const OptionField& field : fields)
                if (field.tag == tag) {
                    field.read(record->data, settings);
                    break;
                }
            break; // unknown tags are skipped
        }
        previousTag = tag;
    }
    finishScriptText();
    return version;
}

} // namespace

QString OptionsFilePath() {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base-directory rules require, and
    // HOME/.config is used instead.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        base = home.isEmpty() ? QString() : home + QStringLiteral("/.config");
    }
    // With neither variable set, the file sits beside the executable and no folder is created.
    if (base.isEmpty())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Orvalis Options.dat");
    const QString folder = base + QStringLiteral("/Statmora Software/Orvalis");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/Orvalis Options.dat");
}

bool LoadOptions() {
    return LoadOptions(OptionsFilePath());
}

bool LoadOptions(const QString& path) {
    Settings& settings = TheSettings();
    // Set first so that every early return (no file, a file too short, a wrong signature) leaves
    // the run marked as a first run.
    settings.firstRun = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Only the signature is checked; the format version in bytes 2 and 3 is skipped.
    if (bytes.size() < 4 ||
        LoadUInt16(reinterpret_cast<const uint8_t*>(bytes.constData())) != OptionsSignature)
        return false;
    settings.firstRun = false;
    // Scripts read from the file replace those of the defaults.
    settings.scripts.clear();
    const Bytes records(reinterpret_cast<const uint8_t*>(bytes.constData()) + 4,
                        static_cast<size_t>(bytes.size() - 4));
    const int32_t version = ReadRecords(records, settings);
    // A file without a version record (0) does not count as old. A file with version 5000 marks a
    // first run, but its settings have already been loaded.
    if (version != 0 && version < OptionsProgramVersion)
        settings.firstRun = true;
    return true;
}

bool SaveOptions() {
    return SaveOptions(OptionsFilePath());
}

bool SaveOptions(const QString& path) {
    Settings& settings = TheSettings();
    std::vector<uint8_t> bytes;
    AppendUInt16(bytes, OptionsSignature);
    AppendUInt16(bytes, OptionsFormatVersion);
    RecordWriter records;
    records.addInt32(VersionTag, OptionsProgramVersion);
    for (const OptionField& field : Fields())
        field.write(records, settings);
    WriteScripts(records, settings.scripts);
    // The end record closes the records; ReadRecords stops at it.
    records.addInt16(EndTag, 1);
    bytes.insert(bytes.end(), records.bytes().begin(), records.bytes().end());

    // QSaveFile writes to a temporary file and commit() replaces the target only if every write
    // succeeded, so the commit result covers both the writes and the rename.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return file.commit();
}
