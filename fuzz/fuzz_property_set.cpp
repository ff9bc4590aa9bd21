// Arbitrary bytes read as a property-set stream. Beyond not crashing, every
// section that decodes must survive being written back into the stream and
// read again with the same values.
#include "fuzz_support.h"
#include "property_set_format.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

namespace ps = utilkit::propset;

// A value kept as stored comes back padded to 4 bytes.
bool SameStored(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    // The copy must begin with every byte of the original, be at most 3 bytes longer, and have
    // only zeros in the added bytes; a 5-byte value may come back as 8 bytes ending in three
    // zeros, but never as 9.
    return after.size() >= before.size() && after.size() < before.size() + 4 &&
           std::equal(before.begin(), before.end(), after.begin()) &&
           std::all_of(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end(),
                       [](uint8_t b) { return b == 0; });
}

// Properties are compared by position, so a rewrite must keep both their count and their order, as
// well as the code page.
void CheckSame(const ps::Section& before, const ps::Section& after) {
    fuzz::Require(before.codePage == after.codePage);
    fuzz::Require(before.properties.size() == after.properties.size());
    for (size_t i = 0; i < before.properties.size(); ++i) {
        const ps::Property& a = before.properties[i];
        const ps::Property& b = after.properties[i];
        fuzz::Require(a.id == b.id);
        // Stored bytes are compared for every property, whether or not it is interpreted.
        fuzz::Require(SameStored(a.stored, b.stored));
        // Decoded fields are compared only for properties that ps::IsInterpreted accepts; the
        // others are checked by their stored bytes alone.
        if (!ps::IsInterpreted(a))
            continue;
        fuzz::Require(a.type == b.type && a.integer == b.integer && a.filetime == b.filetime &&
                      a.text == b.text && a.clipFormat == b.clipFormat && a.data == b.data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over ps::kMaxStreamSize are dropped before any parsing.
    if (size > ps::kMaxStreamSize)
        return 0;
    const std::span<const uint8_t> stream(data, size);
    const auto layout = ps::ParseStreamLayout(stream);
    if (!layout)
        return 0;
    for (const ps::SectionBytes& bytes : layout->sections) {
        (void)ps::PropertySetStreamName(bytes.formatId);
        const auto section = ps::DecodeSection(bytes.formatId, bytes.bytes);
        // A section that does not decode is skipped; only sections that decode must survive the
        // round trip.
        if (!section)
            continue;
        // The decoded section is written back into the whole original stream, and ReadPropertySet
        // must then find it again under the same format id.
        const auto rewritten = ps::ReplaceSection(stream, *section);
        fuzz::Require(rewritten.has_value());
        const auto again = ps::ReadPropertySet(*rewritten, bytes.formatId);
        fuzz::Require(again.has_value());
        CheckSame(*section, *again);
    }
    return 0;
}
