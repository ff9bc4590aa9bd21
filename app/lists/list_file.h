// The measurements-list file (.orl): a compound file with the list class id
// and one stream, "MeasurementsList", of tagged records (see
// docs/file-formats.md). Other streams of an existing compound file are kept
// when a list is saved into it.
#pragma once

#include "lists/list_entries.h"
#include "utilkit/utilkit.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

inline constexpr UKGuid ListClassId = {
    0xC148E4AB, 0x820F, 0x4583, {0xA8, 0x4A, 0xC3, 0xEF, 0x91, 0xD9, 0xC1, 0x18}};
inline constexpr char16_t ListStreamName[] = u"MeasurementsList";

namespace list_tag {
inline constexpr uint16_t FileName = 8;
inline constexpr uint16_t Modified = 16;
inline constexpr uint16_t Signature = 1001; // 6789
inline constexpr uint16_t Version = 1002;   // 1
inline constexpr uint16_t EntryStart = 2000;
inline constexpr uint16_t Identifier = 2010;
inline constexpr uint16_t Values = 2020;
inline constexpr uint16_t Label = 2030;
inline constexpr uint16_t Unit = 2040;
inline constexpr uint16_t Info = 2050;
} // namespace list_tag

namespace list_file_text {
inline constexpr const char* CannotCreateStorage = "Cannot create Storage file.";
inline constexpr const char* CannotCreateStream = "Cannot create Data Stream.";
inline constexpr const char* CannotOpenStorage = "Cannot open Storage file.";
inline constexpr const char* CannotOpenStream = "Cannot open Data Stream.";
inline constexpr const char* SaveDialogTitle = "Save Measurements List";
inline constexpr const char* OpenDialogTitle = "Open Measurements List";
inline constexpr const char* DialogFilter = "Orvalis Measurement List (*.orl)";
} // namespace list_file_text

// What the list file needs from the windows; tests capture the messages.
// Null members do nothing.
struct ListFileHooks {
    // A warning box (caption "Orvalis"); the normal cursor is back by then.
    std::function<void(const QString& text)> showMessage;
    std::function<void(bool waiting)> setWaitCursor;
};
ListFileHooks& TheListFileHooks();

// The stream's records: the header (this file name, the modified flag, 6789,
// 1), then every entry in list order.
std::vector<uint8_t> BuildListStream(const MeasurementsList& list, const QString& fileName);

// Reads records into the list, appending entries. With takeHeader the file
// name and modified flag records are taken, otherwise skipped. Never trusts
// a length: a record longer than its field fills the field and the rest is
// skipped, a record before any entry start is skipped, a cut-short last
// record gives what it holds.
void ReadListRecords(std::span<const uint8_t> bytes, MeasurementsList& list, bool takeHeader);

// Creates (or replaces) "MeasurementsList" in an open storage and writes the
// process list into it. silent: no message when the stream cannot be made.
bool WriteListStream(UKStorage* storage, bool silent);
// Reads "MeasurementsList" of an open storage into the process list,
// appending, without writing rows. takeHeader (the recovery file): the file
// name and modified flag are taken and a missing stream is no error. False
// when there is no stream.
bool ReadListStream(UKStorage* storage, bool takeHeader);

// Start-up from a recovery file: reads the stream with its header, then
// writes a row for every entry and recomputes the statistics. False when the
// file holds no list.
bool RestoreListFromRecovery(UKStorage* storage);

// Saves the process list at path (an existing compound file keeps its other
// streams) and clears the modified flag. The list keeps its name.
bool SaveListFile(const QString& path);
// Replaces the process list with a file's entries (rows rebuilt, unselected).
// The list is emptied even when the file cannot be read; it takes the path
// as its name once the storage opened. False on any message.
bool OpenListFile(const QString& path);

// The Save command for a named list: saves under its name and remembers it
// among the recent lists. False for an unnamed list (the caller runs Save As)
// or a failed save.
bool SaveListCommand();
// Save As with the name chosen in the dialog: its extension (or none) becomes
// ".orl"; on success the list takes that name, its folder is remembered for
// the next dialog and it heads the recent lists.
bool SaveListAs(const QString& chosenPath);
// The Open command with a chosen file: on success it heads the recent lists.
bool OpenListCommand(const QString& path);

// The name Save As proposes: the list's name with the extension ".orl".
QString ListFileNameWithExtension(const QString& path);
