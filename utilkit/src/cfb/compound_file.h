// An open compound file: the model of its storages and streams, the file
// behind it (held with an exclusive lock), and the save.
//
// Nothing is written to the file while it is open. Unchanged streams stay
// where they are in the file and are read from there; a stream that is
// written is held in memory, but the full megabytes of large streams and
// the full slabs of small ones (see small_blocks.h) go ahead into the
// staging file that will become the saved file. Commit completes that file
// beside the original and renames it over the original, so a failed or
// interrupted save leaves the old file as it was. After a commit the new
// file backs the model and the lock moves with it.
#pragma once

#include "cfb/compound_model.h"
#include "cfb/staging_area.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace utilkit::cfb {

// Streams cannot grow past what a 32-bit size reports.
constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFu;

class CompoundFile {
public:
    struct OpenResult {
        std::unique_ptr<CompoundFile> file;
        bool isCompoundFile = false;
        int32_t error = 0; // a structured-storage result code when file is null
    };

    // Opens an existing compound file for reading and writing, exclusively.
    // A path that is missing, unreadable or not a compound file gives
    // isCompoundFile false and no error.
    static OpenResult Open(const std::string& path);
    // Starts a new, empty compound file at path; an existing file there is
    // replaced by the first commit.
    static OpenResult Create(const std::string& path);
    // Reads a compound file from an open descriptor (duplicated, not
    // locked). Such a file can be changed in memory but never committed.
    static OpenResult FromDescriptor(int fd);

    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    Node* Root() { return model_->Root(); }
    Model& GetModel() { return *model_; }

    // Creates (replacing any element of that name that is not open) or opens
    // a child of storage and marks it open. Null with a result code.
    Node* CreateElement(Node* storage, std::u16string_view name, EntryType type, int32_t* error);
    Node* OpenElement(Node* storage, std::u16string_view name, EntryType type, int32_t* error);
    void CloseElement(Node* node) { node->open = false; }

    // Bytes read from position (0 at or past the end; short when the file
    // cannot be read).
    uint64_t Read(const Node& stream, uint64_t position, void* out, uint64_t count);
    // Bytes written at position; the stream grows as needed, zero-filled, up
    // to kMaxStreamSize. Short when memory or the disk runs out.
    uint64_t Write(Node& stream, uint64_t position, const void* in, uint64_t count);
    void SetClassId(Node& storage, const ClassId& classId);

    bool IsDirty() const { return dirty_; }
    // Drops the changes not committed: nothing is saved from now on, and a
    // file this object created where none was is removed when it is
    // destroyed, unless a commit made it real meanwhile.
    void Abandon() {
        dirty_ = false;
        abandoned_ = true;
    }
    // Saves the model (see above). 0, or a structured-storage result code
    // with the original file left as it was. With Usage::Closing the file is
    // about to be destroyed: the model is not re-pointed at the new file and
    // must not be used again.
    enum class Usage { KeepUsing, Closing };
    int32_t Commit(Usage usage);

    // One reference per handle given out; Release answers whether it was the last.
    void Retain() { ++references_; }
    bool Release() { return --references_ == 0; }

private:
    CompoundFile() = default;
    bool LoadIntoMemory(Node& stream);

    std::unique_ptr<Model> model_;
    int fd_ = -1;
    std::string path_;     // empty for a file read from a descriptor
    unsigned mode_ = 0644; // permissions the saved file keeps
    bool dirty_ = false;
    bool abandoned_ = false;
    bool createdHere_ = false; // Create made the file; no commit yet
    uint64_t references_ = 0;
    StagingArea staging_;
};

} // namespace utilkit::cfb
