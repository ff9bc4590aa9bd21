// Saving a storage while it stays open. Closing the last handle of a
// compound file saves it too, but a close cannot fail, so its outcome only
// reaches the error channel; a caller that must know whether its data is on
// the disk commits first.
//
// A C export like the others; its declaration belongs in utilkit.h beside
// CloseStorage, and lives here until it moves there.
#pragma once

#include "utilkit/utilkit.h"

extern "C" {

// Writes every change made through any handle of storage's file (which may
// be a sub-storage of it). True on success, or when nothing changed;
// otherwise false with a structured-storage error recorded and the file on
// the disk unchanged.
UTILKIT_API bool CommitStorage(UKStorage* storage);

} // extern "C"
