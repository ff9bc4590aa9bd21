// The options file: every setting of Settings (and the drawing colour of new
// objects) in tagged records behind a 4-byte header, read once at start-up
// and written once at exit. docs/file-formats.md lists every record.
#pragma once

#include <QString>

inline constexpr uint16_t OptionsSignature = 0x0A03;
inline constexpr uint16_t OptionsFormatVersion = 1;
inline constexpr int32_t OptionsProgramVersion = 6000; // older files count as a first run

// $XDG_CONFIG_HOME (or ~/.config)/Statmora Software/Orvalis/Orvalis Options.dat,
// its folders created; the program's folder when there is no home.
QString OptionsFilePath();

// Reads the options file into the settings. Marks the run as a first run
// first; a file with the right signature clears the mark unless its version
// record is below 6000. A missing or foreign file leaves the defaults.
// True when the file was read.
bool LoadOptions();
bool LoadOptions(const QString& path);

// Writes every setting. The file is replaced only once the new one is
// complete, so a failed save leaves the previous file as it was. False when
// nothing could be saved (not reported to the user).
bool SaveOptions();
bool SaveOptions(const QString& path);
