// The recovery file: when the session manager ends the session, the open
// document and the measurements list are parked in a compound file in the
// temporary folder, and the program started again with that file (".tmp")
// takes both back, file names and modified flags included.
#pragma once

#include <QString>

// Writes the document's streams (when there is an image) into a new compound
// file "Orvalis*.tmp" in the user's temporary folder, without messages.
// Returns its path; empty when no file could be made.
QString WriteRecoveryFile();

// Resets the document and reads a recovery file into it, then adds the
// parked list's entries to the measurements list. True when an image came
// back (normalised to 24-bit); false when the file is no compound file or
// holds no document. The file is left where it is.
bool RestoreRecoveryFile(const QString& path);
