// Folder helpers shared by the path and temporary-file functions.
#pragma once

#include <string>

namespace utilkit {

// Creates the folder and every missing folder above it. Returns 0 when the
// folder exists afterwards, otherwise the errno of the step that failed.
int MakeFolders(const std::string& folder);

} // namespace utilkit
