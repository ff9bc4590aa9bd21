// Arbitrary bytes read as a document's data stream (the first byte chooses
// restore mode). Beyond not crashing: what was read is written back and read
// twice more (each read turns the object list round), and must then write
// the same stream again, so reading and writing agree on every record they
// keep.
#include "fuzz_support.h"

#include "document/document_file.h"
#include "model/document.h"

#include <span>

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool restore = data[0] & 1;
    const std::span<const uint8_t> stream(data + 1, size - 1);

    Document read;
    ReadDataStream(stream, read, restore);
    const std::vector<uint8_t> written = BuildDataStream(read);

    Document reversed;
    ReadDataStream(written, reversed, /*restore=*/true);
    Document restored;
    ReadDataStream(BuildDataStream(reversed), restored, /*restore=*/true);
    Require(BuildDataStream(restored) == written);
    return 0;
}
