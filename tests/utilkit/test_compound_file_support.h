// Helpers shared by the compound-file tests: a scratch folder, reproducible
// stream contents, the C API in whole-stream steps, and the independent
// readers (python3-olefile through olefile_check.py, libgsf's gsf tool).
#pragma once

#include "utilkit/utilkit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cfbtest {

using Bytes = std::vector<uint8_t>;

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const;

private:
    std::string path_;
};

std::u16string U16(const std::string& utf8);

// Bytes that differ from stream to stream and from position to position.
Bytes PatternBytes(size_t size, uint32_t seed);

Bytes ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const Bytes& bytes);

std::string Sha256Hex(const Bytes& bytes);

// Runs a shell command; its standard output, and the exit status in *status.
std::string RunCommand(const std::string& command, int* status);

// True when the stream could be created, written whole and closed.
bool PutStream(UKStorage* storage, const std::string& name, const Bytes& bytes);
// The whole stream, read in pieces of the given size; empty when it cannot
// be opened (*opened tells the two apart).
Bytes GetStream(UKStorage* storage, const std::string& name, bool* opened = nullptr,
                uint32_t piece = 65536);

// The class id as olefile prints it; empty for the null id.
std::string ClassIdText(const UKGuid& guid);

// One element of an expected file, for comparison with olefile's view.
struct ExpectedEntry {
    std::string path; // '/' between levels
    bool isStorage = false;
    Bytes data;          // streams
    std::string classId; // storages
};

// The lines olefile_check.py prints for a file with these contents (a valid
// red-black tree included).
std::vector<std::string> DescribeExpected(const std::string& rootClassId, int sectorSize,
                                          std::vector<ExpectedEntry> entries);
// What olefile_check.py prints for the file; a failed run adds a test
// failure and gives its output as the only line.
std::vector<std::string> DescribeWithOlefile(const std::string& path);

} // namespace cfbtest
