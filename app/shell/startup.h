// The steps of start-up and shut-down that need no window: the documents
// folder, the program's temporary folder, the sample images of a first run.
#pragma once

#include "model/temporary_folder.h"

#include <QString>

#include <functional>

// The user's documents folder (XDG), created when missing.
QString PrepareDocumentsFolder();

// The bundled sample images: installed beside the program
// (<prefix>/share/orvalis/sample-images) or, for a build tree, the source
// tree's app/resources/sample-images above the program. Empty when none.
QString FindSampleImagesFolder(const QString& programFolder);

// Copies every file of `sampleFolder` (recursively) into
// "<documents>/Orvalis/Sample Images/". True when the copy succeeded.
bool CopySampleImages(const QString& sampleFolder, const QString& documentsFolder);

// The program's temporary subfolder (model/temporary_folder.h): created at
// start, emptied at exit.
bool CreateTemporaryFolder();
void EmptyTemporaryFolder();

// The question asked when Shift is held at start.
inline constexpr char ResetOptionsQuestion[] = "Reset all options to default values ?";

// Reads the options file unless Shift is held and the user agrees to reset
// the options (asked through `confirmReset`); the defaults are then kept and
// written back at exit. Returns whether this run counts as a first run.
bool ReadOptionsAtStart(bool shiftHeld, const std::function<bool()>& confirmReset);
