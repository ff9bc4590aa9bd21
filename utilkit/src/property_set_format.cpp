/*
 * Reads and writes property-set streams as little-endian bytes, with every offset, count and
 * length checked against the bytes at hand before it is read. On the read path ParseStreamLayout
 * checks the header and the section table and returns spans into the caller's buffer, so that
 * buffer must outlive the layout. DecodeSection then bounds each value by the next value's offset
 * and hands it to DecodeValue. On the write path EncodeSection emits the code page and then each
 * value through EncodeValue, and EncodeLayout checks the 32-bit size limit before EncodeStream
 * joins the sections behind a header. ReadPropertySet, WritePropertySet and ReplaceSection chain
 * these steps, and no function keeps state between calls.
 */
#include "property_set_format.h"

#include "text_encoding.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace utilkit::propset {

namespace {

// Written first in every stream; a stream whose first two bytes differ is rejected by
// ParseStreamLayout.
constexpr uint16_t kByteOrder = 0xFFFE;
// 2 + 2 + 4 + 16 + 4 = 28 bytes, so the class id sits at offset 8 and the section count at offset
// 24.
constexpr size_t kStreamHeaderSize = 28; // byte order, version, system id, class id, count
// A 16-byte format id followed by a 4-byte offset measured from the start of the stream.
constexpr size_t kSectionEntrySize = 20; // format id, offset
constexpr size_t kSectionHeaderSize = 8; // size, property count
constexpr size_t kPropertyEntrySize = 8; // id, offset
constexpr size_t kTypeFieldSize = 4;     // type, padding
constexpr size_t kGuidSize = 16;
// The value current Windows writes (OS kind 2, version 6). Readers ignore it;
// a familiar value spares tools that show it a puzzle.
constexpr uint32_t kSystemIdentifier = 0x00020006;
// A set without a code page is against the format; Windows' ANSI default is
// the most likely meaning of its 8-bit strings.
constexpr uint16_t kFallbackCodePage = 1252;
// Every size and offset field is 32 bits wide, so the encoders check against this before each
// narrowing cast.
constexpr size_t kMaxEncodedSize = std::numeric_limits<uint32_t>::max();

constexpr UKGuid kSummaryInformation = {
    0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
constexpr UKGuid kDocSummaryInformation = {
    0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
constexpr UKGuid kUserDefinedProperties = {
    0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
constexpr UKGuid kGlobalInfo = {
    0x56616F00, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
constexpr UKGuid kImageContents = {
    0x56616400, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
constexpr UKGuid kImageInfo = {
    0x56616500, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};

using Bytes = std::span<const uint8_t>;

// Readers: the caller has checked that the bytes are there.
uint16_t Get16(Bytes bytes, size_t at) {
    // Little-endian: the bytes {0x34, 0x12} give 0x1234.
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t Get32(Bytes bytes, size_t at) {
    // Built from two 16-bit halves, low half first, so the bytes at..at+3 must exist.
    return static_cast<uint32_t>(Get16(bytes, at)) | static_cast<uint32_t>(Get16(bytes, at + 2))
                                                         << 16;
}

uint64_t Get64(Bytes bytes, size_t at) {
    return static_cast<uint64_t>(Get32(bytes, at)) | static_cast<uint64_t>(Get32(bytes, at + 4))
                                                         << 32;
}

// data1, data2 and data3 are little-endian and data4 is eight bytes copied in order, 16 bytes in
// all starting at `at`.
UKGuid GetGuid(Bytes bytes, size_t at) {
    UKGuid guid{};
    guid.data1 = Get32(bytes, at);
    guid.data2 = Get16(bytes, at + 4);
    guid.data3 = Get16(bytes, at + 6);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), 8, guid.data4);
    return guid;
}

// Low byte first, the mirror of Get16.
void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

void Put64(std::vector<uint8_t>& out, uint64_t value) {
    Put32(out, static_cast<uint32_t>(value));
    Put32(out, static_cast<uint32_t>(value >> 32));
}

// Writes the same 16-byte layout GetGuid reads, so a GUID read back comes out unchanged.
void PutGuid(std::vector<uint8_t>& out, const UKGuid& guid) {
    Put32(out, guid.data1);
    Put16(out, guid.data2);
    Put16(out, guid.data3);
    out.insert(out.end(), guid.data4, guid.data4 + 8);
}

// Overwrites four bytes that must already exist, little-endian; it fills size and offset fields
// reserved before the data they describe is known.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A 13-byte buffer gets three zero bytes and ends at 16, so the next value or section starts
// 4-aligned.
void PadTo4(std::vector<uint8_t>& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// ------------------------------------------------------------------ strings

std::u16string DecodeUtf16(Bytes bytes) {
    std::u16string text;
    // Reads whole 16-bit units only, so an odd trailing byte is ignored; reading stops at the
    // first zero unit, which is never part of the result.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = Get16(bytes, i);
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

// The bytes before the first zero, or all of them when there is none.
Bytes UpToNul(Bytes bytes) {
    const auto nul = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes.first(static_cast<size_t>(nul - bytes.begin()));
}

// 8-bit strings: 1200 is UTF-16 despite the name, 65001 is UTF-8, and every
// other code page is read as Latin-1, exact for ASCII and for most of 1252.
std::u16string DecodeCodePageString(Bytes bytes, uint16_t codePage) {
    if (codePage == kCodePageUtf16)
        return DecodeUtf16(bytes);
    // UTF-16 needs its terminator found on 16-bit units, so the byte-level cut happens only after
    // that branch.
    const Bytes chars = UpToNul(bytes);
    if (codePage == kCodePageUtf8)
        return Utf8ToUtf16(
            std::string_view(reinterpret_cast<const char*>(chars.data()), chars.size()));
    // Each byte becomes the code unit of the same value, e.g. 0xE9 becomes U+00E9.
    return std::u16string(chars.begin(), chars.end());
}

// The characters with their terminator, unpadded.
std::vector<uint8_t> EncodeCodePageString(const std::u16string& text, uint16_t codePage) {
    std::vector<uint8_t> out;
    // Two bytes per unit and a two-byte terminator.
    if (codePage == kCodePageUtf16) {
        for (const char16_t unit : text)
            Put16(out, unit);
        Put16(out, 0);
        return out;
    }
    if (codePage == kCodePageUtf8) {
        const std::string utf8 = Utf16ToUtf8(text);
        out.assign(utf8.begin(), utf8.end());
    } else {
        // Units above 0xFF have no single-byte form here and become '?', so such text does not
        // survive a round trip.
        for (const char16_t unit : text)
            out.push_back(unit <= 0xFF ? static_cast<uint8_t>(unit) : uint8_t{'?'});
    }
    // A single zero byte terminates both UTF-8 and the single-byte forms.
    out.push_back(0);
    return out;
}

// ------------------------------------------------------------------- values

// One value: `value` runs from the type field to the next property's offset
// (or the end of the section), so nothing decoded can reach into another
// property's bytes.
bool DecodeValue(Bytes value, uint16_t codePage, Property& property) {
    // Even types not interpreted here need the 4-byte type field; anything shorter fails the
    // section.
    if (value.size() < kTypeFieldSize)
        return false;
    property.type = Get16(value, 0);
    // Skips the type and its two padding bytes, so body starts at the value proper.
    const Bytes body = value.subspan(kTypeFieldSize);
    switch (property.type) {
    case UK_VT_I2:
        if (body.size() < 2)
            return false;
        // Sign-extends: 0xFFFF reads as -1.
        property.integer = static_cast<int16_t>(Get16(body, 0));
        return true;
    case UK_VT_I4:
        if (body.size() < 4)
            return false;
        property.integer = static_cast<int32_t>(Get32(body, 0));
        return true;
    case UK_VT_FILETIME:
        if (body.size() < 8)
            return false;
        property.filetime = Get64(body, 0);
        return true;
    case UK_VT_LPWSTR: {
        if (body.size() < 4)
            return false;
        const uint32_t length = Get32(body, 0); // characters, terminator included
        // The length counts 2-byte units; a 10-byte body leaves 6 bytes after the length field, so
        // at most 3 units fit and a length of 4 is rejected.
        if (length > (body.size() - 4) / 2)
            return false;
        property.text = DecodeUtf16(body.subspan(4, size_t{length} * 2));
        return true;
    }
    case UK_VT_LPSTR: {
        if (body.size() < 4)
            return false;
        const uint32_t size = Get32(body, 0); // bytes, terminator included
        // Comparing with the bytes remaining, instead of adding 4 to size, cannot overflow even
        // for a size near 2^32.
        if (size > body.size() - 4)
            return false;
        property.text = DecodeCodePageString(body.subspan(4, size), codePage);
        // The text is decoded as well, so callers can read it while the writer still emits these
        // original bytes.
        property.stored.assign(value.begin(), value.end());
        return true;
    }
    case UK_VT_CF: {
        if (body.size() < 8)
            return false;
        const uint32_t size = Get32(body, 0); // format field and data
        // The size counts the 4-byte format field plus the data, so below 4 is malformed; a size
        // of 10 leaves 6 data bytes starting at body offset 8.
        if (size < 4 || size > body.size() - 4)
            return false;
        property.clipFormat = static_cast<int32_t>(Get32(body, 4));
        const Bytes data = body.subspan(8, size - 4);
        property.data.assign(data.begin(), data.end());
        return true;
    }
    default:
        // Kept whole, type field included, and accepted, so one uninterpreted value does not fail
        // the section.
        property.stored.assign(value.begin(), value.end());
        return true;
    }
}

bool EncodeValue(const Property& property, uint16_t codePage, std::vector<uint8_t>& out) {
    // Stored bytes win over the fields even when the fields were changed after decoding, so an
    // edit to a decoded property is written only once `stored` is cleared.
    if (!property.stored.empty()) {
        out.insert(out.end(), property.stored.begin(), property.stored.end());
        return true;
    }
    // The fields cannot describe a dictionary, so one without stored bytes cannot be written.
    if (property.id == kDictionaryId)
        return false;
    // Every value written from fields starts with its type and two zero padding bytes.
    Put16(out, property.type);
    Put16(out, 0);
    switch (property.type) {
    case UK_VT_I2:
        // `integer` is 32 bits wide, so an I2 outside -32768..32767 fails instead of being
        // truncated.
        if (property.integer < std::numeric_limits<int16_t>::min() ||
            property.integer > std::numeric_limits<int16_t>::max())
            return false;
        Put16(out, static_cast<uint16_t>(property.integer));
        return true;
    case UK_VT_I4:
        Put32(out, static_cast<uint32_t>(property.integer));
        return true;
    case UK_VT_FILETIME:
        Put64(out, property.filetime);
        return true;
    case UK_VT_LPWSTR:
        // The count written is size + 1 units, terminator included; keeping size below half the
        // 32-bit maximum keeps both the count and the byte length representable.
        if (property.text.size() >= kMaxEncodedSize / 2)
            return false;
        Put32(out, static_cast<uint32_t>(property.text.size() + 1));
        for (const char16_t unit : property.text)
            Put16(out, unit);
        Put16(out, 0);
        return true;
    case UK_VT_LPSTR: {
        const std::vector<uint8_t> chars = EncodeCodePageString(property.text, codePage);
        // chars already ends with its terminator, so its size is the size field as the format
        // counts it.
        if (chars.size() >= kMaxEncodedSize)
            return false;
        Put32(out, static_cast<uint32_t>(chars.size()));
        out.insert(out.end(), chars.begin(), chars.end());
        return true;
    }
    case UK_VT_CF:
        // The size field covers the data plus the 4-byte format field.
        if (property.data.size() >= kMaxEncodedSize - 4)
            return false;
        Put32(out, static_cast<uint32_t>(property.data.size() + 4));
        Put32(out, static_cast<uint32_t>(property.clipFormat));
        out.insert(out.end(), property.data.begin(), property.data.end());
        return true;
    default:
        // Uninterpreted types with no stored bytes have nothing to encode from.
        return false;
    }
}

// One row of a section's property table, plus the computed end of its value.
struct PropertyEntry {
    uint32_t id;
    uint32_t offset;
    size_t end = 0; // where the next value starts, or the section's end
};

// Sums the stream size with each section rounded up to 4, as EncodeStream lays it out, so the
// 32-bit offsets it writes cannot overflow; one 50-byte section gives 28 + 20 + 52 = 100.
std::optional<std::vector<uint8_t>> EncodeLayout(uint16_t version, const UKGuid& classId,
                                                 std::span<const SectionBytes> sections) {
    size_t total = kStreamHeaderSize + kSectionEntrySize * sections.size();
    for (const SectionBytes& section : sections)
        total += (section.bytes.size() + 3) & ~size_t{3};
    if (total > kMaxEncodedSize)
        return std::nullopt;
    return EncodeStream(version, classId, sections);
}

} // namespace

// Exactly the types DecodeValue turns into fields and EncodeValue can write from fields.
bool IsInterpretedType(uint16_t type) {
    switch (type) {
    case UK_VT_I2:
    case UK_VT_I4:
    case UK_VT_LPSTR:
    case UK_VT_LPWSTR:
    case UK_VT_FILETIME:
    case UK_VT_CF:
        return true;
    default:
        return false;
    }
}

// Compares all four fields, data4 byte by byte.
bool SameGuid(const UKGuid& first, const UKGuid& second) {
    return first.data1 == second.data1 && first.data2 == second.data2 &&
           first.data3 == second.data3 && std::equal(first.data4, first.data4 + 8, second.data4);
}

std::optional<StreamLayout> ParseStreamLayout(std::span<const uint8_t> stream) {
    // Only the fixed 28-byte header is read until the section count has been checked.
    if (stream.size() < kStreamHeaderSize || Get16(stream, 0) != kByteOrder)
        return std::nullopt;
    StreamLayout layout;
    layout.version = Get16(stream, 2);
    // Versions 0 and 1 are accepted; anything higher fails.
    if (layout.version > 1)
        return std::nullopt;
    layout.classId = GetGuid(stream, 8);
    const uint32_t count = Get32(stream, 24);
    // At least one section is required, and the whole section table must fit after the header;
    // dividing instead of multiplying avoids overflow.
    if (count == 0 || count > (stream.size() - kStreamHeaderSize) / kSectionEntrySize)
        return std::nullopt;
    const size_t tableEnd = kStreamHeaderSize + size_t{count} * kSectionEntrySize;

    layout.sections.reserve(count);
    std::vector<std::pair<size_t, size_t>> extents; // start, end
    extents.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = kStreamHeaderSize + i * kSectionEntrySize;
        // The offset follows the 16-byte format id in each entry.
        const size_t offset = Get32(stream, entry + kGuidSize);
        // A section may not start inside the header or table, and it must leave room for its
        // 8-byte header, whose size field is read next.
        if (offset < tableEnd || offset > stream.size() - kSectionHeaderSize)
            return std::nullopt;
        const size_t size = Get32(stream, offset);
        // The size must cover at least the section header and end inside the stream.
        if (size < kSectionHeaderSize || size > stream.size() - offset)
            return std::nullopt;
        // The section's bytes are a span into `stream`.
        layout.sections.push_back({GetGuid(stream, entry), stream.subspan(offset, size)});
        extents.emplace_back(offset, offset + size);
    }
    // Sections that overlap would let a small stream decode into many copies
    // of the same bytes.
    std::sort(extents.begin(), extents.end());
    // After sorting by start, a section that begins before the previous one ends overlaps it:
    // extents (48, 100) and (96, 140) fail, while (48, 100) and (100, 140) pass.
    for (size_t i = 1; i < extents.size(); ++i)
        if (extents[i].first < extents[i - 1].second)
            return std::nullopt;
    return layout;
}

std::optional<Section> DecodeSection(const UKGuid& formatId, std::span<const uint8_t> bytes) {
    if (bytes.size() < kSectionHeaderSize)
        return std::nullopt;
    const size_t size = Get32(bytes, 0);
    if (size < kSectionHeaderSize || size > bytes.size())
        return std::nullopt;
    // Bytes past the declared size are ignored from here on.
    bytes = bytes.first(size);
    const uint32_t count = Get32(bytes, 4);
    // The whole property table must fit inside the section.
    if (count > (size - kSectionHeaderSize) / kPropertyEntrySize)
        return std::nullopt;
    const size_t tableEnd = kSectionHeaderSize + size_t{count} * kPropertyEntrySize;

    std::vector<PropertyEntry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kSectionHeaderSize + i * kPropertyEntrySize;
        // Ids and offsets are taken unchecked here; the offsets are checked below, once sorted.
        entries.push_back({Get32(bytes, at), Get32(bytes, at + 4)});
    }
    // Each value ends where the next one (by offset) begins. Values must not
    // share bytes, so the decoded set can never be larger than the section.
    std::vector<PropertyEntry*> byOffset;
    // Pointers let the sort order the rows by offset while `entries` keeps table order, which is
    // the order properties are returned in.
    byOffset.reserve(count);
    for (PropertyEntry& entry : entries)
        byOffset.push_back(&entry);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const PropertyEntry* a, const PropertyEntry* b) { return a->offset < b->offset; });
    for (size_t i = 0; i < byOffset.size(); ++i) {
        // Each value must start after the property table and before the section's end.
        if (byOffset[i]->offset < tableEnd || byOffset[i]->offset >= size)
            return std::nullopt;
        // Offsets 24 and 40 in a 56-byte section give the value ranges 24..40 and 40..56.
        byOffset[i]->end = i + 1 < byOffset.size() ? byOffset[i + 1]->offset : size;
        // Equal offsets would make an empty value; rejecting them is what keeps values from
        // sharing bytes.
        if (byOffset[i]->end == byOffset[i]->offset)
            return std::nullopt;
    }

    Section section;
    section.formatId = formatId;
    // Used when the section has no code page property.
    section.codePage = kFallbackCodePage;
    // The code page is found before any value is decoded, so LPSTR values below use it wherever it
    // stands in the table; with several code page entries the last in table order wins.
    for (const PropertyEntry& entry : entries) {
        if (entry.id != kCodePageId)
            continue;
        const Bytes value = bytes.subspan(entry.offset, entry.end - entry.offset);
        // The code page must be an I2 with both of its value bytes present; anything else fails
        // the whole section.
        if (value.size() < kTypeFieldSize + 2 || Get16(value, 0) != UK_VT_I2)
            return std::nullopt;
        section.codePage = Get16(value, kTypeFieldSize);
    }

    section.properties.reserve(count);
    for (const PropertyEntry& entry : entries) {
        // The code page is held in section.codePage, not in properties, so EncodeSection can write
        // it back first.
        if (entry.id == kCodePageId)
            continue;
        const Bytes value = bytes.subspan(entry.offset, entry.end - entry.offset);
        Property property;
        property.id = entry.id;
        // The dictionary is kept raw and is not decoded.
        if (entry.id == kDictionaryId)
            property.stored.assign(value.begin(), value.end());
        else if (!DecodeValue(value, section.codePage, property))
            return std::nullopt;
        section.properties.push_back(std::move(property));
    }
    return section;
}

std::optional<std::vector<uint8_t>> EncodeSection(const Section& section) {
    // One extra slot for the code page, written first.
    const size_t count = section.properties.size() + 1;
    const size_t tableEnd = kSectionHeaderSize + count * kPropertyEntrySize;
    // The header and property table start zeroed and are filled with Set32 as values are appended.
    std::vector<uint8_t> out(tableEnd, 0);
    Set32(out, 4, static_cast<uint32_t>(count));

    // The code page comes first so a reader knows it before any string.
    Set32(out, kSectionHeaderSize, kCodePageId);
    // The code page value starts right after the table; with 2 properties that is 8 + 3 * 8 = 32,
    // and its 8 bytes put the next value at 40.
    Set32(out, kSectionHeaderSize + 4, static_cast<uint32_t>(out.size()));
    Put16(out, UK_VT_I2);
    Put16(out, 0);
    // The I2 value is followed by two zero bytes, keeping the next value 4-aligned.
    Put16(out, section.codePage);
    Put16(out, 0);

    for (size_t i = 0; i < section.properties.size(); ++i) {
        const Property& property = section.properties[i];
        // A code page among the properties would give the section two code page entries.
        if (property.id == kCodePageId)
            return std::nullopt;
        const size_t entry = kSectionHeaderSize + (i + 1) * kPropertyEntrySize;
        Set32(out, entry, property.id);
        // Each value starts at the current end of out, already 4-aligned by the previous PadTo4.
        Set32(out, entry + 4, static_cast<uint32_t>(out.size()));
        if (!EncodeValue(property, section.codePage, out))
            return std::nullopt;
        PadTo4(out);
        // Checked after every value, so the next offset and the final size field both fit in 32
        // bits.
        if (out.size() > kMaxEncodedSize)
            return std::nullopt;
    }
    // The size is written last, once the whole section is known.
    Set32(out, 0, static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> EncodeStream(uint16_t version, const UKGuid& classId,
                                  std::span<const SectionBytes> sections) {
    std::vector<uint8_t> out;
    Put16(out, kByteOrder);
    Put16(out, version);
    Put32(out, kSystemIdentifier);
    PutGuid(out, classId);
    // The count sits at offset 24, right after the 16-byte class id.
    Put32(out, static_cast<uint32_t>(sections.size()));
    // Offsets start after the header and section table and advance by each section rounded up to
    // 4, a 50-byte section moving the next offset by 52, matching the padding added below.
    size_t offset = kStreamHeaderSize + kSectionEntrySize * sections.size();
    for (const SectionBytes& section : sections) {
        PutGuid(out, section.formatId);
        Put32(out, static_cast<uint32_t>(offset));
        offset += (section.bytes.size() + 3) & ~size_t{3};
    }
    for (const SectionBytes& section : sections) {
        // Sections follow in table order, so each written offset points at its own section.
        out.insert(out.end(), section.bytes.begin(), section.bytes.end());
        PadTo4(out);
    }
    return out;
}

std::optional<Section> ReadPropertySet(std::span<const uint8_t> stream, const UKGuid& formatId) {
    const std::optional<StreamLayout> layout = ParseStreamLayout(stream);
    if (!layout)
        return std::nullopt;
    // The first section with a matching format id is decoded; later ones with the same id are
    // ignored.
    for (const SectionBytes& section : layout->sections)
        if (SameGuid(section.formatId, formatId))
            return DecodeSection(formatId, section.bytes);
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> WritePropertySet(const Section& section) {
    const std::optional<std::vector<uint8_t>> encoded = EncodeSection(section);
    if (!encoded)
        return std::nullopt;
    std::vector<SectionBytes> sections;
    // The user-defined set only ever travels as the second section behind the
    // document summary, even when that one is empty.
    std::optional<std::vector<uint8_t>> documentSummary;
    // A user-defined set gets an empty document summary section placed ahead of it.
    if (SameGuid(section.formatId, kUserDefinedProperties)) {
        // An empty section encodes to just its code page, UTF-16 by default.
        Section empty;
        empty.formatId = kDocSummaryInformation;
        documentSummary = EncodeSection(empty);
        if (!documentSummary)
            return std::nullopt;
        // The span points into documentSummary, which lives until EncodeLayout has copied its
        // bytes.
        sections.push_back({kDocSummaryInformation, *documentSummary});
    }
    sections.push_back({section.formatId, *encoded});
    // Version 0, and the set's format id doubles as the class id.
    return EncodeLayout(0, section.formatId, sections);
}

std::optional<std::vector<uint8_t>> ReplaceSection(std::span<const uint8_t> existing,
                                                   const Section& section) {
    std::optional<StreamLayout> layout = ParseStreamLayout(existing);
    if (!layout)
        return std::nullopt;
    const std::optional<std::vector<uint8_t>> encoded = EncodeSection(section);
    if (!encoded)
        return std::nullopt;
    bool replaced = false;
    // Only the first section with this format id is replaced; any later one with the same id is
    // kept.
    for (SectionBytes& old : layout->sections) {
        if (SameGuid(old.formatId, section.formatId)) {
            // The span points into `encoded`, which lives until EncodeLayout copies it.
            old.bytes = *encoded;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        layout->sections.push_back({section.formatId, *encoded});
    return EncodeLayout(layout->version, layout->classId, layout->sections);
}

void MergeProperties(Section& section, std::span<const Property> updates) {
    std::vector<Property>& properties = section.properties;
    for (const Property& update : updates) {
        // Matches on id alone, whatever the type.
        const auto same = [&](const Property& p) { return p.id == update.id; };
        const auto first = std::find_if(properties.begin(), properties.end(), same);
        if (first == properties.end()) {
            properties.push_back(update);
            continue;
        }
        *first = update;
        // Later entries with the same id are dropped, so ids 2, 5, 2 merged with an update for 2
        // become 2, 5.
        properties.erase(std::remove_if(first + 1, properties.end(), same), properties.end());
    }
}

std::u16string PropertySetStreamName(const UKGuid& formatId) {
    struct WellKnown {
        const UKGuid* formatId;
        const char16_t* name;
    };
    // The user-defined set shares the document summary stream name, as WritePropertySet puts both
    // sections in one stream.
    static const WellKnown wellKnown[] = {
        {&kSummaryInformation, u"\x05SummaryInformation"},
        {&kDocSummaryInformation, u"\x05"
                                  u"DocumentSummaryInformation"},
        {&kUserDefinedProperties, u"\x05"
                                  u"DocumentSummaryInformation"},
        {&kGlobalInfo, u"\x05GlobalInfo"},
        {&kImageContents, u"\x05ImageContents"},
        {&kImageInfo, u"\x05ImageInfo"},
    };
    for (const WellKnown& entry : wellKnown)
        if (SameGuid(*entry.formatId, formatId))
            return entry.name;

    // The 128 bits of the id as stored (least significant bit of each byte
    // first) plus two zero bits, read in groups of five, least significant
    // bit first.
    std::vector<uint8_t> packet;
    // The 16 bytes in the order the stream stores them.
    PutGuid(packet, formatId);
    // 32 symbols, one for each 5-bit value.
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz012345";
    std::u16string name(1, u'\x05');
    // 26 groups of 5 bits cover 130 bits: the 128 of the id and two that are always zero.
    for (size_t group = 0; group < 26; ++group) {
        unsigned value = 0;
        for (size_t k = 0; k < 5; ++k) {
            const size_t bit = group * 5 + k;
            // Bits 128 and 129 lie past the id and stay zero.
            if (bit < 128 && (packet[bit / 8] >> (bit % 8) & 1) != 0)
                value |= 1u << k;
        }
        // A first byte of 0x21 gives group 0 the value 1, so 'b', which becomes 'B' below since
        // group 0 starts at bit 0; groups 8, 16 and 24 also start on a byte boundary.
        char c = alphabet[value];
        // Windows upper-cases a letter whose group starts on a byte boundary.
        // Names compare without case, but matching it keeps our names
        // identical to the ones Windows creates.
        if ((group * 5) % 8 == 0 && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        name += static_cast<char16_t>(c);
    }
    return name;
}

} // namespace utilkit::propset
