// Replacing a file without ever leaving it half written: the new contents
// go to a temporary file in the same folder (".name.XXXXXX"), which is
// flushed to the disk and then renamed over the original; the folder is
// flushed last so the rename itself survives a crash. Until the rename the
// original is untouched; after a failure the temporary file is removed.
#pragma once

#include <string>

namespace utilkit::cfb {

class SafeReplace {
public:
    // Creates the temporary file beside target with the given permissions.
    SafeReplace(const std::string& target, unsigned mode);
    ~SafeReplace(); // removes the temporary file unless Complete succeeded
    SafeReplace(const SafeReplace&) = delete;
    SafeReplace& operator=(const SafeReplace&) = delete;

    // The temporary file to write into, or -1 (errno in Error()).
    int Descriptor() const { return fd_; }
    int Error() const { return error_; }

    // Flushes, renames over the target and flushes the folder. On success
    // the descriptor stays open (now naming the target) and is handed to
    // the caller through TakeDescriptor.
    bool Complete();
    int TakeDescriptor();

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;
    bool done_ = false;
};

} // namespace utilkit::cfb
