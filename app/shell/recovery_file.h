// The recovery file: when the session manager ends the session, the open
// document is parked in a compound file in the temporary folder, and the
// program started again with that file (".tmp") takes it back, file name and
// modified flag included.
#pragma once

#include <QString>

// Writes the document's streams (when there is an image) into a new compound
// file "Orvalis*.tmp" in the user's temporary folder, without messages.
// Returns its path; empty when no file could be made.
QString WriteRecoveryFile();

// Resets the document and reads a recovery file into it. True when an image
// came back (normalised to 24-bit); false when the file is no compound file
// or holds no document. The file is left where it is.
bool RestoreRecoveryFile(const QString& path);
