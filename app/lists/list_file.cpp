/*
 * Saves the measurements list as a structured storage file holding one stream of tagged records,
 * loads it back, and restores it from a recovery storage. BuildListStream writes header records,
 * then for each entry a start record with the tool type and presence flags, followed by the
 * identifier, the values and whichever texts are present. ReadListRecords walks the records by
 * length and tag and collects fields into a pending entry. That entry is appended when the next
 * start record or the end of the stream arrives. The file commands wrap this with a wait cursor,
 * message hooks, the list's file name and modified flag, a full row rebuild, statistics
 * recomputation and the recent-files list.
 */
#include "lists/list_file.h"

#include "formats/document_records.h"
#include "lists/statistics.h"
#include "model/recent_files.h"
#include "model/settings.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Texts are cut so their record stays within the 65,535-byte limit.
constexpr int TextRecordCapacity = static_cast<int>(MaxRecordLength / 2);
// File name records are cut to this length both when written and when read.
constexpr int FileNameCapacity = UK_MAX_PATH;
// Streams are read in steps of this size rather than in one allocation.
constexpr uint32_t ReadChunk = 1 << 20;

// The wait cursor is cleared even when silent suppresses the message text.
void Message(const char* text, bool silent = false) {
    const ListFileHooks& hooks = TheListFileHooks();
    if (hooks.setWaitCursor)
        hooks.setWaitCursor(false);
    if (!silent && hooks.showMessage)
        hooks.showMessage(QString::fromLatin1(text));
}

// The wait cursor for the length of a file operation.
class WaitCursor {
public:
    // The destructor clears the cursor on every return path of the file commands that declare one.
    WaitCursor() { set(true); }
    ~WaitCursor() { set(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    static void set(bool waiting) {
        if (TheListFileHooks().setWaitCursor)
            TheListFileHooks().setWaitCursor(waiting);
    }
};

// Writes 16 bytes: the three integer fields through AppendUInt32 and AppendUInt16, then the 8
// bytes of data4 as they are. GuidFrom reads the same layout back.
void AppendGuid(std::vector<uint8_t>& bytes, const QUuid& identifier) {
    AppendUInt32(bytes, identifier.data1);
    AppendUInt16(bytes, identifier.data2);
    AppendUInt16(bytes, identifier.data3);
    bytes.insert(bytes.end(), identifier.data4, identifier.data4 + 8);
}

QUuid GuidFrom(const uint8_t* bytes) {
    // The offsets 0, 4, 6 and 8-15 mirror AppendGuid. 16 bytes must be readable, which the
    // Field<16> used by the caller provides.
    return QUuid(LoadUInt32(bytes), LoadUInt16(bytes + 4), LoadUInt16(bytes + 6), bytes[8],
                 bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

// Copies as much of the data as the field holds; the rest of the field stays
// zero.
template <size_t Size> std::array<uint8_t, Size> Field(std::span<const uint8_t> data) {
    // The field is zero-filled, so a short record reads as zeros rather than past its end. E.g. a
    // 10-byte identifier record leaves 6 trailing zero bytes.
    std::array<uint8_t, Size> field{};
    std::copy_n(data.begin(), std::min(data.size(), Size), field.begin());
    return field;
}

QString TextOrNone(std::span<const uint8_t> data) {
    const QString text = ReadString(data);
    return text.isEmpty() ? QString() : text;
}

// Reads a stream whole. Memory grows with what is actually read, never with a
// size the file claims.
std::vector<uint8_t> ReadWholeStream(UKStream* stream) {
    std::vector<uint8_t> bytes;
    for (;;) {
        const size_t used = bytes.size();
        // The buffer grows by one chunk, then shrinks back to what was read. A read shorter than a
        // chunk ends the loop, so a stream of exactly two chunks takes a third, empty read.
        bytes.resize(used + ReadChunk);
        const uint32_t read = FIOLERead(stream, bytes.data() + used, ReadChunk);
        bytes.resize(used + read);
        if (read < ReadChunk)
            return bytes;
    }
}

} // namespace

ListFileHooks& TheListFileHooks() {
    static ListFileHooks hooks;
    return hooks;
}

std::vector<uint8_t> BuildListStream(const MeasurementsList& list, const QString& fileName) {
    RecordWriter writer;
    // The header records come first: file name, modified flag, signature and version.
    writer.addString(list_tag::FileName, fileName, FileNameCapacity);
    writer.addBool(list_tag::Modified, list.modified);
    writer.addInt16(list_tag::Signature, 6789);
    writer.addInt16(list_tag::Version, 1);
    for (const ListEntry& entry : list.entries()) {
        std::vector<uint8_t> start;
        AppendUInt32(start, static_cast<uint32_t>(entry.toolType));
        // These flags say whether label, unit and info records follow. ReadListRecords does not
        // use them and relies on the records themselves.
        AppendUInt32(start, entry.label.isEmpty() ? 0 : 1);
        AppendUInt32(start, entry.unit.isEmpty() ? 0 : 1);
        AppendUInt32(start, entry.info.isEmpty() ? 0 : 1);
        writer.add(list_tag::EntryStart, start);

        std::vector<uint8_t> identifier;
        AppendGuid(identifier, entry.identifier);
        writer.add(list_tag::Identifier, identifier);

        // The values are written as the raw bytes of the whole array, in the host's memory layout.
        std::vector<uint8_t> values(sizeof entry.values);
        std::memcpy(values.data(), entry.values.data(), values.size());
        writer.add(list_tag::Values, values);

        if (!entry.label.isEmpty())
            writer.addString(list_tag::Label, entry.label, TextRecordCapacity);
        if (!entry.unit.isEmpty())
            writer.addString(list_tag::Unit, entry.unit, TextRecordCapacity);
        if (!entry.info.isEmpty())
            writer.addString(list_tag::Info, entry.info, TextRecordCapacity);
    }
    return writer.take();
}

void ReadListRecords(std::span<const uint8_t> bytes, MeasurementsList& list, bool takeHeader) {
    std::optional<ListEntry> entry;
    // Appends the pending entry, if there is one, and clears it. It is called at each start record
    // and once at the end.
    auto flush = [&] {
        if (entry)
            list.appendLoaded(std::move(*entry));
        entry.reset();
    };
    size_t at = 0;
    // The loop stops when fewer than 4 bytes remain, so a trailing partial record header is
    // ignored.
    while (bytes.size() - at >= 4) {
        const uint16_t length = LoadUInt16(bytes.data() + at);
        const uint16_t tag = LoadUInt16(bytes.data() + at + 2);
        at += 4;
        // A record cut short by the end of the stream gives what it holds.
        const size_t available = std::min<size_t>(length, bytes.size() - at);
        const std::span<const uint8_t> data = bytes.subspan(at, available);
        at += available;

        switch (tag) {
        case list_tag::FileName:
            // Header records count only when takeHeader is set; otherwise the list's name and flag
            // stay as they were.
            if (takeHeader)
                list.fileName = ReadString(data, FileNameCapacity);
            break;
        case list_tag::Modified:
            if (takeHeader && !data.empty())
                list.modified = data[0] != 0;
            break;
        case list_tag::EntryStart: {
            // A start record closes the previous entry. Records before the first start record find
            // no entry and are ignored.
            flush();
            entry.emplace();
            const auto field = Field<16>(data);
            // Only the tool type is taken from the start record. Absent texts simply stay none, so
            // the flags are not needed.
            entry->toolType = static_cast<ToolType>(LoadUInt32(field.data()));
            break;
        }
        case list_tag::Identifier:
            if (entry)
                entry->identifier = GuidFrom(Field<16>(data).data());
            break;
        case list_tag::Values:
            if (entry) {
                const auto field = Field<sizeof(MeasureValues)>(data);
                // A short Values record leaves the remaining values zero.
                std::memcpy(entry->values.data(), field.data(), field.size());
            }
            break;
        case list_tag::Label:
            if (entry)
                entry->label = TextOrNone(data);
            break;
        case list_tag::Unit:
            if (entry)
                entry->unit = TextOrNone(data);
            break;
        case list_tag::Info:
            if (entry)
                entry->info = TextOrNone(data);
            break;
        default: // 1001, 1002 and unknown tags
            break;
        }
    }
    flush();
}

bool WriteListStream(UKStorage* storage, bool silent) {
    UKStream* stream = CreateStream(storage, ListStreamName);
    if (!stream) {
        Message(list_file_text::CannotCreateStream, silent);
        return false;
    }
    const MeasurementsList& list = TheMeasurementsList();
    const std::vector<uint8_t> bytes = BuildListStream(list, list.fileName);
    // A byte count above UINT32_MAX counts as nothing written, which fails the length check below.
    const uint32_t written =
        bytes.size() > UINT32_MAX
            ? 0
            : FIOLEWrite(stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The stream is closed before the check, so it is released on both outcomes.
    CloseStream(&stream);
    // A stream that could not take the records (the disk is full) is as
    // good as one that could not be made.
    if (written != bytes.size()) {
        Message(list_file_text::CannotCreateStream, silent);
        return false;
    }
    return true;
}

bool ReadListStream(UKStorage* storage, bool takeHeader) {
    UKStream* stream = OpenStream(storage, ListStreamName);
    if (!stream) {
        // A missing stream is reported only when takeHeader is false, as on the open-file path;
        // the recovery path fails silently.
        if (!takeHeader)
            Message(list_file_text::CannotOpenStream);
        return false;
    }
    const std::vector<uint8_t> bytes = ReadWholeStream(stream);
    CloseStream(&stream);
    ReadListRecords(bytes, TheMeasurementsList(), takeHeader);
    return true;
}

bool RestoreListFromRecovery(UKStorage* storage) {
    // Rows are rebuilt and statistics recomputed even when the stream is missing, so the view
    // matches whatever the list holds.
    const bool read = ReadListStream(storage, true);
    TheMeasurementsList().rebuildRows();
    TheStatistics().markAllOutOfDate();
    RecomputeStatistics();
    return read;
}

bool SaveListFile(const QString& path) {
    WaitCursor wait;
    const std::u16string path16 = path.toStdU16String();
    bool isStorage = false;
    // An existing file is opened as storage first; a new storage is created only when that fails.
    UKStorage* storage = OpenStorage(path16.c_str(), &isStorage);
    if (!storage)
        storage = CreateStorage(path16.c_str());
    if (!storage) {
        Message(list_file_text::CannotCreateStorage);
        return false;
    }
    // The list stream is written only after the class id was written successfully.
    bool saved = WriteClassStorage(storage, &ListClassId) && WriteListStream(storage, false);
    // The file on disk changes only at the commit; one that fails leaves it
    // as it was, and so does a save that failed before it (closing would
    // otherwise keep what was written).
    if (saved && !CommitStorage(storage)) {
        Message(list_file_text::CannotCreateStorage);
        saved = false;
    }
    if (saved)
        CloseStorage(&storage);
    else
        DiscardStorage(&storage);
    // The modified flag is cleared only after a save that was committed.
    if (saved)
        TheMeasurementsList().modified = false;
    return saved;
}

bool OpenListFile(const QString& path) {
    WaitCursor wait;
    MeasurementsList& list = TheMeasurementsList();
    // The list is emptied before the file is tried, so a failed open leaves an empty list with
    // statistics recomputed to match.
    list.clear();
    TheStatistics().markAllOutOfDate();

    const std::u16string path16 = path.toStdU16String();
    bool isStorage = false;
    UKStorage* storage = OpenStorage(path16.c_str(), &isStorage);
    if (!storage) {
        Message(list_file_text::CannotOpenStorage);
        RecomputeStatistics();
        return false;
    }
    const bool read = ReadListStream(storage, false);
    CloseStorage(&storage);
    // The name and flag are set from the path even when the stream could not be read. Passing
    // false to ReadListStream skipped the header records.
    list.fileName = path;
    list.modified = false;
    // The loaded entries get unselected rows in file order.
    list.rebuildRows();
    // The figures follow the opened list at once rather than at the next
    // change.
    RecomputeStatistics();
    return read;
}

bool SaveListCommand() {
    const QString name = TheMeasurementsList().fileName;
    // A list without a file name is not saved here and the answer is false.
    if (name.isEmpty() || !SaveListFile(name))
        return false;
    AddRecentFile(name, TheSettings().recentListFiles);
    return true;
}

bool SaveListAs(const QString& chosenPath) {
    // E.g. "data/run.txt" becomes "data/run.orl" and "notes" becomes "notes.orl".
    const QString path = ListFileNameWithExtension(chosenPath);
    if (path.isEmpty() || !SaveListFile(path))
        return false;
    TheMeasurementsList().fileName = path;
    // The folder is remembered only after a successful save.
    TheSettings().listFolder = QFileInfo(path).absolutePath();
    AddRecentFile(path, TheSettings().recentListFiles);
    return true;
}

bool OpenListCommand(const QString& path) {
    if (!OpenListFile(path))
        return false;
    AddRecentFile(path, TheSettings().recentListFiles);
    return true;
}

QString ListFileNameWithExtension(const QString& path) {
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The check is dot > 0, so a name starting with a dot keeps its whole name, e.g. ".list"
    // becomes ".list.orl". Only the last extension goes, so "a.b.c" becomes "a.b.orl".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    // The folder part is the path with its file name cut off, kept exactly as given, separators
    // included.
    const QString folder = path.left(path.size() - name.size());
    return folder + base + QStringLiteral(".orl");
}
