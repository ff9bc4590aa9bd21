// Arbitrary bytes read as a measurements-list stream (the first byte chooses
// whether the header is taken, as the recovery file does). Beyond not
// crashing: what was read is written, read again and must write the same
// stream, so reading and writing agree on every record they keep.
#include "fuzz_support.h"

#include "lists/list_entries.h"
#include "lists/list_file.h"

#include <span>

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool takeHeader = data[0] & 1;
    MeasurementsList read;
    ReadListRecords(std::span<const uint8_t>(data + 1, size - 1), read, takeHeader);
    const std::vector<uint8_t> written = BuildListStream(read, read.fileName);

    MeasurementsList again;
    ReadListRecords(written, again, /*takeHeader=*/true);
    Require(again.entryCount() == read.entryCount());
    Require(BuildListStream(again, again.fileName) == written);
    return 0;
}
