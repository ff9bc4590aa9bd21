// The byte layout of property-set streams ([MS-OLEPS]): a stream header, a
// table of sections (one per format id), and in each section a table of
// property ids and offsets followed by the typed values.
//
// Pure functions over bytes; the compound-file side lives in property_set.cpp.
// The reader accepts anything real writers produce (8-bit strings in the
// set's code page, dictionaries, types this code does not interpret, several
// sections) and rejects everything whose offsets, counts or lengths do not fit
// the bytes it was given. It never allocates more than the input can hold:
// values may not overlap, so the decoded data is at most the input's size.
#pragma once

#include "utilkit/utilkit.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace utilkit::propset {

constexpr uint32_t kDictionaryId = 0;
constexpr uint32_t kCodePageId = 1;

constexpr uint16_t kCodePageUtf16 = 1200;
constexpr uint16_t kCodePageUtf8 = 65001;

// The largest stream this library reads or writes. [MS-OLEPS] asks for a limit
// of at least 256 KiB and recommends 2 MiB; a 256 x 256 thumbnail alone needs
// just over 256 KiB.
constexpr size_t kMaxStreamSize = 2 * 1024 * 1024;

struct Property {
    uint32_t id = 0;
    uint16_t type = 0;
    int32_t integer = 0;       // UK_VT_I2, UK_VT_I4
    uint64_t filetime = 0;     // UK_VT_FILETIME
    std::u16string text;       // UK_VT_LPWSTR, UK_VT_LPSTR
    int32_t clipFormat = 0;    // UK_VT_CF: the format field
    std::vector<uint8_t> data; // UK_VT_CF: the bytes after the format field
    // The value exactly as it was read, type field included (for the
    // dictionary: the whole dictionary). When not empty the writer copies it
    // instead of encoding the fields above, so rewriting a set keeps values
    // this code does not interpret, and 8-bit strings, byte for byte.
    std::vector<uint8_t> stored;
};

// True for the types the fields of Property hold; values of other types (and
// the dictionary) are only ever carried along in `stored`.
bool IsInterpretedType(uint16_t type);
inline bool IsInterpreted(const Property& property) {
    return property.id != kDictionaryId && IsInterpretedType(property.type);
}

struct Section {
    UKGuid formatId{};
    // Governs the encoding of 8-bit strings (VT_LPSTR) and the dictionary.
    uint16_t codePage = kCodePageUtf16;
    // Every property but the code page, in stream order.
    std::vector<Property> properties;
};

// One section as it sits in the stream, not yet decoded.
struct SectionBytes {
    UKGuid formatId{};
    std::span<const uint8_t> bytes;
};

struct StreamLayout {
    uint16_t version = 0;
    UKGuid classId{};
    std::vector<SectionBytes> sections; // in stream order, never overlapping
};

// Splits a stream into its sections after checking the header and that every
// section lies inside the stream without overlapping another.
std::optional<StreamLayout> ParseStreamLayout(std::span<const uint8_t> stream);

// Decodes one section (the bytes from its size field to its end).
std::optional<Section> DecodeSection(const UKGuid& formatId, std::span<const uint8_t> bytes);

// Encodes a section: the code page property first, then the properties in the
// given order. Fails for the code page id among the properties, for a type
// that cannot be encoded, or when the section would exceed 4 GiB.
std::optional<std::vector<uint8_t>> EncodeSection(const Section& section);

// A whole stream from already encoded sections.
std::vector<uint8_t> EncodeStream(uint16_t version, const UKGuid& classId,
                                  std::span<const SectionBytes> sections);

// The section with that format id of a stream, or nothing when the stream is
// malformed or holds no such section.
std::optional<Section> ReadPropertySet(std::span<const uint8_t> stream, const UKGuid& formatId);

// A new stream holding one set, its format id also serving as class id.
std::optional<std::vector<uint8_t>> WritePropertySet(const Section& section);

// The existing stream with the section of `section.formatId` replaced (or
// added), every other section and the header's class id and version kept.
// Nothing when the existing stream is malformed.
std::optional<std::vector<uint8_t>> ReplaceSection(std::span<const uint8_t> existing,
                                                   const Section& section);

// Writes `updates` into `section` the way IPropertyStorage::WriteMultiple
// does: a property with the same id is replaced where it stands, others are
// appended in the given order, and the rest of the set is kept.
void MergeProperties(Section& section, std::span<const Property> updates);

// The name of the stream that holds the set of that format id in a compound
// file: "\005SummaryInformation" and the other well-known names, otherwise
// character 5 followed by the 26-character base-32 form of the id.
std::u16string PropertySetStreamName(const UKGuid& formatId);

bool SameGuid(const UKGuid& first, const UKGuid& second);

} // namespace utilkit::propset
