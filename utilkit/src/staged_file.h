// A file that appears at its path only when it is complete. The contents are
// written to a hidden temporary file beside the target (".name.XXXXXX", in
// the same folder so that the final rename cannot cross file systems), which
// Complete flushes and renames over the target. Until then any earlier file
// at the target is untouched; a StagedFile destroyed without Complete removes
// its temporary file, so a failed export leaves nothing behind.
#pragma once

#include <string>

namespace utilkit {

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Checks that target can be written (a folder, a device or a file we may
    // not write is refused, as creating it in place would be) and creates the
    // temporary file, with the permissions a new file at the target gets or
    // those of the file it will replace. 0, or the errno of the failed step.
    int Begin(const std::string& target);

    const std::string& TemporaryPath() const { return temporary_; }
    // The open temporary file, or -1 once closed.
    int Descriptor() const { return fd_; }
    // For writers that reopen the temporary file by its name.
    void CloseDescriptor();

    // Flushes the temporary file to the disk when it is still open, renames
    // it over the target and flushes the folder. 0, or the errno of the step
    // that failed (the temporary file is then removed).
    int Complete();

    // Removes the temporary file now.
    void Discard();

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
};

} // namespace utilkit
