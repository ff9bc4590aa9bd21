// Property-set streams: the byte layout on its own, then the exports over a
// compound file checked with python3-olefile as an independent reader.
#include "property_set_format.h"
#include "text_encoding.h"
#include "utilkit/utilkit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace ps = utilkit::propset;

// Format ids that choose the section to read or write; the two document-summary ids differ only in
// their first field and map to the same stream name, as StreamNames shows.
constexpr UKGuid kSummaryInformation = {
    0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
constexpr UKGuid kDocSummaryInformation = {
    0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
constexpr UKGuid kUserDefinedProperties = {
    0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};

// Hex text to bytes; blanks and line breaks are ignored.
std::vector<uint8_t> Hex(std::string_view text) {
    // Hex digits are collected in pairs, so "FE FF" becomes {0xFE, 0xFF}; a last odd digit would
    // be dropped.
    std::vector<uint8_t> bytes;
    std::string pair;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        pair += c;
        if (pair.size() == 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
            pair.clear();
        }
    }
    return bytes;
}

// Each builder sets only the fields its type uses and leaves the rest at Property's defaults,
// which RoundTripsEveryType compares field by field.
ps::Property Integer(uint32_t id, uint16_t type, int32_t value) {
    ps::Property p;
    p.id = id;
    p.type = type;
    p.integer = value;
    return p;
}

ps::Property Text(uint32_t id, uint16_t type, std::u16string value) {
    ps::Property p;
    p.id = id;
    p.type = type;
    p.text = std::move(value);
    return p;
}

ps::Property FileTime(uint32_t id, uint64_t value) {
    ps::Property p;
    p.id = id;
    p.type = UK_VT_FILETIME;
    p.filetime = value;
    return p;
}

ps::Property Clipboard(uint32_t id, int32_t format, std::vector<uint8_t> data) {
    ps::Property p;
    p.id = id;
    p.type = UK_VT_CF;
    p.clipFormat = format;
    p.data = std::move(data);
    return p;
}

// Linear search that returns the first property with the id, or nullptr.
const ps::Property* Find(const ps::Section& section, uint32_t id) {
    for (const ps::Property& p : section.properties)
        if (p.id == id)
            return &p;
    return nullptr;
}

// A small summary set and its bytes worked out by hand from the layout.
ps::Section SmallSet() {
    // Only three properties are listed; the writer adds the code page itself, which is why the
    // bytes show four.
    ps::Section section;
    section.formatId = kSummaryInformation;
    section.properties = {
        Text(UK_PIDSI_APPNAME, UK_VT_LPWSTR, u"Ab"),
        FileTime(UK_PIDSI_CREATE_DTM, 0x0102030405060708),
        Clipboard(UK_PIDSI_THUMBNAIL, -1, {0x08, 0x00, 0x00, 0x00, 0xAA}),
    };
    return section;
}

// The section starts at byte 48: a 28-byte stream header plus one 20-byte pair of format id and
// offset. Its values follow the 40-byte table (8 + 4 × 8): code page 8 bytes, string 16, file time
// 12, and clipboard 4 + 4 + 4 + 5 rounded up to 20, which adds up to 96.
const std::vector<uint8_t> kSmallSetBytes = Hex(
    // stream header
    "FE FF"                                           // byte order
    "00 00"                                           // version 0
    "06 00 02 00"                                     // system identifier
    "E0 85 9F F2 F9 4F 68 10 AB 91 08 00 2B 27 B3 D9" // class id = the format id
    "01 00 00 00"                                     // one set
    "E0 85 9F F2 F9 4F 68 10 AB 91 08 00 2B 27 B3 D9" // its format id
    "30 00 00 00"                                     // at offset 48
    // section (offsets below are from here)
    "60 00 00 00"                          // size 96
    "04 00 00 00"                          // four properties
    "01 00 00 00  28 00 00 00"             // code page at 40
    "12 00 00 00  30 00 00 00"             // 18 application name at 48
    "0C 00 00 00  40 00 00 00"             // 12 creation time at 64
    "11 00 00 00  4C 00 00 00"             // 17 thumbnail at 76
    "02 00 00 00  B0 04 00 00"             // VT_I2 1200, padded to 4
    "1F 00 00 00  03 00 00 00"             // VT_LPWSTR, 3 characters
    "41 00 62 00 00 00  00 00"             // "Ab", terminator, padding
    "40 00 00 00  08 07 06 05 04 03 02 01" // VT_FILETIME
    "47 00 00 00  09 00 00 00"             // VT_CF, format field + 5 bytes
    "FF FF FF FF"                          // format -1
    "08 00 00 00 AA  00 00 00"             // data, padding
);

// Offsets into kSmallSetBytes for the malformed-input table.
constexpr size_t kSectionOffsetField = 44;
// Section-relative offsets are added to this to address the stream.
constexpr size_t kSection = 48;
constexpr size_t kSectionSizeField = kSection;
constexpr size_t kPropertyCountField = kSection + 4;
// The table starts 8 bytes into the section, and the thumbnail is its fourth entry: 8 + 3 × 8 =
// 32, plus 4 to skip the id, gives 36.
constexpr size_t kThumbnailOffsetField = kSection + 36;
// The string's value starts at 0x30 and its length follows the 4-byte type.
constexpr size_t kStringLengthField = kSection + 0x30 + 4;
// The clipboard value starts at 0x4C and its size follows the 4-byte type.
constexpr size_t kClipboardSizeField = kSection + 0x4C + 4;

// Writes little-endian, the byte order of the stream, for the damage lambdas.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(PropertySetFormat, WritesTheLayoutByteForByte) {
    const auto bytes = ps::WritePropertySet(SmallSet());
    ASSERT_TRUE(bytes);
    // Exact comparison, so the code-page entry, the offsets and every padding byte must match.
    EXPECT_EQ(*bytes, kSmallSetBytes);
}

TEST(PropertySetFormat, RoundTripsEveryType) {
    ps::Section section;
    section.formatId = kSummaryInformation;
    // 4 + 4 + 4 + 7 = 19 bytes, which must be padded to 20.
    const std::vector<uint8_t> odd = {1, 2, 3, 4, 5, 6, 7}; // needs padding
    section.properties = {
        Integer(2, UK_VT_I2, -32768),
        Integer(3, UK_VT_I4, -123456789),
        Text(4, UK_VT_LPWSTR, u"\u00B5m \U0001F52C"),
        Text(5, UK_VT_LPWSTR, u""),
        Text(6, UK_VT_LPSTR, u"Gr\u00FC\u00DFe"),
        FileTime(12, 0x01D9ABCDEF012345),
        Clipboard(17, -1, odd),
        Clipboard(19, 3, {}),
    };
    const auto bytes = ps::WritePropertySet(section);
    ASSERT_TRUE(bytes);
    // Every value is padded, so the whole stream stays a multiple of four.
    EXPECT_EQ(bytes->size() % 4, 0u);
    const auto read = ps::ReadPropertySet(*bytes, kSummaryInformation);
    ASSERT_TRUE(read);
    // With no code page set on the section, the writer records UTF-16.
    EXPECT_EQ(read->codePage, ps::kCodePageUtf16);
    ASSERT_EQ(read->properties.size(), section.properties.size());
    for (size_t i = 0; i < section.properties.size(); ++i) {
        const ps::Property& want = section.properties[i];
        const ps::Property& got = read->properties[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.integer, want.integer);
        EXPECT_EQ(got.filetime, want.filetime);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.clipFormat, want.clipFormat);
        EXPECT_EQ(got.data, want.data);
    }
}

struct CodePageCase {
    uint16_t codePage;
    std::u16string text;
    std::vector<uint8_t> characters; // as stored, terminator included
};

TEST(PropertySetFormat, EightBitStringsFollowTheCodePage) {
    // Under 1200 an 8-bit string is still stored as UTF-16 units, so "Gü" takes six bytes with its
    // terminator; 65001 stores UTF-8 with a three-byte euro sign; 1252 stores one byte per
    // character.
    const CodePageCase cases[] = {
        {1200, u"G\u00FC", {'G', 0, 0xFC, 0, 0, 0}},
        {65001, u"G\u00FC\u20AC", {'G', 0xC3, 0xBC, 0xE2, 0x82, 0xAC, 0}},
        {1252, u"G\u00FC", {'G', 0xFC, 0}},
    };
    for (const CodePageCase& c : cases) {
        SCOPED_TRACE(c.codePage);
        ps::Section section;
        section.formatId = kSummaryInformation;
        section.codePage = c.codePage;
        section.properties = {Text(2, UK_VT_LPSTR, c.text)};
        const auto bytes = ps::WritePropertySet(section);
        ASSERT_TRUE(bytes);
        const auto read = ps::ReadPropertySet(*bytes, kSummaryInformation);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->codePage, c.codePage);
        ASSERT_EQ(read->properties.size(), 1u);
        EXPECT_EQ(read->properties[0].text, c.text);
        // The value as read back: type, size, characters, padding.
        const std::vector<uint8_t>& stored = read->properties[0].stored;
        // The first 8 stored bytes are the 4-byte type and the 4-byte length.
        ASSERT_GE(stored.size(), 8 + c.characters.size());
        // The low byte of the length, which counts bytes including the terminator.
        EXPECT_EQ(stored[4], c.characters.size());
        EXPECT_TRUE(std::equal(c.characters.begin(), c.characters.end(), stored.begin() + 8));
    }
}

// The summary-information example of [MS-OLEPS] section 3.1, as Windows wrote
// it: code page 1252, 8-bit strings (some with extra terminators), times and
// counts.
const std::vector<uint8_t> kWindowsSummary = Hex(R"(
    FE FF 00 00 06 00 02 00 00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 01 00 00 00 E0 85 9F F2
    F9 4F 68 10 AB 91 08 00 2B 27 B3 D9 30 00 00 00  8C 01 00 00 12 00 00 00 01 00 00 00 98 00 00 00
    02 00 00 00 A0 00 00 00 03 00 00 00 B8 00 00 00  04 00 00 00 C4 00 00 00 05 00 00 00 D0 00 00 00
    06 00 00 00 DC 00 00 00 07 00 00 00 E8 00 00 00  08 00 00 00 FC 00 00 00 09 00 00 00 10 01 00 00
    12 00 00 00 1C 01 00 00 0A 00 00 00 3C 01 00 00  0B 00 00 00 48 01 00 00 0C 00 00 00 54 01 00 00
    0D 00 00 00 60 01 00 00 0E 00 00 00 6C 01 00 00  0F 00 00 00 74 01 00 00 10 00 00 00 7C 01 00 00
    13 00 00 00 84 01 00 00 02 00 00 00 E4 04 00 00  1E 00 00 00 0F 00 00 00 4A 6F 65 27 73 20 64 6F
    63 75 6D 65 6E 74 00 00 1E 00 00 00 04 00 00 00  4A 6F 62 00 1E 00 00 00 04 00 00 00 4A 6F 65 00
    1E 00 00 00 04 00 00 00 00 00 00 00 1E 00 00 00  04 00 00 00 00 00 00 00 1E 00 00 00 0C 00 00 00
    4E 6F 72 6D 61 6C 2E 64 6F 74 6D 00 1E 00 00 00  0A 00 00 00 43 6F 72 6E 65 6C 69 75 73 00 00 00
    1E 00 00 00 04 00 00 00 36 36 00 00 1E 00 00 00  18 00 00 00 4D 69 63 72 6F 73 6F 66 74 20 4F 66
    66 69 63 65 20 57 6F 72 64 00 00 00 40 00 00 00  00 6E D9 A2 42 00 00 00 40 00 00 00 00 16 D0 A1
    4E 8E C6 01 40 00 00 00 00 1C F2 D5 2A CE C6 01  40 00 00 00 00 3C DC 73 DD 80 C8 01 03 00 00 00
    0E 00 00 00 03 00 00 00 E5 0D 00 00 03 00 00 00  38 4F 00 00 03 00 00 00 00 00 00 00
)");

TEST(PropertySetFormat, ReadsAWindowsSummarySet) {
    // Checks the hand-copied table before anything relies on its contents.
    ASSERT_EQ(kWindowsSummary.size(), 444u);
    const auto read = ps::ReadPropertySet(kWindowsSummary, kSummaryInformation);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->codePage, 1252);
    // The code page is moved into codePage instead of staying a property.
    EXPECT_EQ(read->properties.size(), 17u); // 18 minus the code page
    const std::pair<uint32_t, std::u16string> texts[] = {
        {2, u"Joe's document"},
        {4, u"Joe"},
        {5, u""},
        {7, u"Normal.dotm"},
        {8, u"Cornelius"},
        {9, u"66"},
        {18, u"Microsoft Office Word"},
    };
    for (const auto& [id, text] : texts) {
        const ps::Property* p = Find(*read, id);
        ASSERT_NE(p, nullptr) << id;
        EXPECT_EQ(p->type, UK_VT_LPSTR) << id;
        EXPECT_EQ(p->text, text) << id;
    }
    ASSERT_NE(Find(*read, 10), nullptr);
    EXPECT_EQ(Find(*read, 10)->filetime, 0x00000042A2D96E00u);
    ASSERT_NE(Find(*read, 13), nullptr);
    EXPECT_EQ(Find(*read, 13)->filetime, 0x01C880DD73DC3C00u);
    ASSERT_NE(Find(*read, 14), nullptr);
    EXPECT_EQ(Find(*read, 14)->integer, 14);
    ASSERT_NE(Find(*read, 16), nullptr);
    EXPECT_EQ(Find(*read, 16)->integer, 20280);
}

TEST(PropertySetFormat, ReplacingASectionMergesLikeWriteMultiple) {
    ps::Section section = *ps::ReadPropertySet(kWindowsSummary, kSummaryInformation);
    const ps::Property updates[] = {
        Text(UK_PIDSI_APPNAME, UK_VT_LPWSTR, u"Orvalis"), // replaces an 8-bit string
        Integer(40, UK_VT_I4, 7),                         // new
    };
    // MergeProperties replaces a property with the same id in place and appends new ids;
    // ReplaceSection then rewrites that section inside the original stream.
    ps::MergeProperties(section, updates);
    const auto bytes = ps::ReplaceSection(kWindowsSummary, section);
    ASSERT_TRUE(bytes);

    const auto layout = ps::ParseStreamLayout(*bytes);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(ps::SameGuid(layout->classId, UKGuid{})); // the old class id stays
    const auto read = ps::ReadPropertySet(*bytes, kSummaryInformation);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->codePage, 1252);
    std::vector<uint32_t> ids;
    for (const ps::Property& p : read->properties)
        ids.push_back(p.id);
    // The original order is kept: 18 stays where it stood in the source table, after 9, and the
    // new 40 comes last.
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 8, 9, 18, 10, 11, 12, 13, 14, 15, 16,
                                          19, 40}));
    EXPECT_EQ(Find(*read, 2)->text, u"Joe's document");
    // The replaced value is UTF-16 while the section keeps code page 1252, so one section now
    // holds both kinds of strings.
    EXPECT_EQ(Find(*read, 18)->type, UK_VT_LPWSTR);
    EXPECT_EQ(Find(*read, 18)->text, u"Orvalis");
    EXPECT_EQ(Find(*read, 40)->integer, 7);
    EXPECT_EQ(Find(*read, 10)->filetime, 0x00000042A2D96E00u);
}

// A document-summary stream as office programs write it: two sections, a
// dictionary and a type this code does not interpret.
std::vector<uint8_t> TwoSectionStream() {
    ps::Section summary;
    summary.formatId = kDocSummaryInformation;
    summary.codePage = 1252;
    // Its type is not one the code interprets, so only its stored bytes carry the value.
    ps::Property scale; // PIDDSI_SCALE, VT_BOOL false
    scale.id = 11;
    scale.type = 11;
    scale.stored = Hex("0B 00 00 00 00 00 00 00");
    summary.properties = {scale};

    ps::Section user;
    user.formatId = kUserDefinedProperties;
    user.codePage = 1252;
    // Id 0 with raw stored bytes and no type set; the reader reports it as not interpreted.
    ps::Property dictionary; // one entry: id 2 is named "Lab"
    dictionary.id = 0;
    dictionary.stored = Hex("01 00 00 00 02 00 00 00 04 00 00 00 4C 61 62 00");
    user.properties = {dictionary, Text(2, UK_VT_LPSTR, u"North")};

    // Sections are encoded separately and then put into one stream in the order given.
    const auto first = ps::EncodeSection(summary);
    const auto second = ps::EncodeSection(user);
    const ps::SectionBytes sections[] = {{kDocSummaryInformation, *first},
                                         {kUserDefinedProperties, *second}};
    return ps::EncodeStream(0, UKGuid{}, sections);
}

TEST(PropertySetFormat, SeveralSectionsKeepWhatIsNotInterpreted) {
    const std::vector<uint8_t> stream = TwoSectionStream();
    auto user = ps::ReadPropertySet(stream, kUserDefinedProperties);
    ASSERT_TRUE(user);
    ASSERT_EQ(user->properties.size(), 2u);
    // Uninterpreted properties are kept and carried through as bytes.
    EXPECT_FALSE(ps::IsInterpreted(user->properties[0])); // the dictionary
    EXPECT_EQ(user->properties[1].text, u"North");

    const ps::Property update[] = {Integer(3, UK_VT_I4, 42)};
    ps::MergeProperties(*user, update);
    const auto rewritten = ps::ReplaceSection(stream, *user);
    ASSERT_TRUE(rewritten);

    const auto before = ps::ParseStreamLayout(stream);
    const auto after = ps::ParseStreamLayout(*rewritten);
    ASSERT_TRUE(before && after);
    ASSERT_EQ(after->sections.size(), 2u);
    // The other section is copied byte for byte.
    EXPECT_TRUE(std::ranges::equal(before->sections[0].bytes, after->sections[0].bytes));
    const auto reread = ps::ReadPropertySet(*rewritten, kUserDefinedProperties);
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->properties.size(), 3u);
    // The dictionary's bytes survive the rewrite unchanged.
    EXPECT_EQ(reread->properties[0].stored, user->properties[0].stored);
    EXPECT_EQ(reread->properties[1].text, u"North");
    EXPECT_EQ(reread->properties[2].integer, 42);
    const auto summary = ps::ReadPropertySet(*rewritten, kDocSummaryInformation);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->properties.at(0).stored, Hex("0B 00 00 00 00 00 00 00"));
}

TEST(PropertySetFormat, UserDefinedSetTravelsBehindAnEmptyDocumentSummary) {
    ps::Section user;
    user.formatId = kUserDefinedProperties;
    user.properties = {Integer(2, UK_VT_I4, 1)};
    // Writing only the user-defined set yields two sections: an empty document summary first, then
    // the user-defined one.
    const auto bytes = ps::WritePropertySet(user);
    ASSERT_TRUE(bytes);
    const auto layout = ps::ParseStreamLayout(*bytes);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->sections.size(), 2u);
    EXPECT_TRUE(ps::SameGuid(layout->sections[0].formatId, kDocSummaryInformation));
    EXPECT_TRUE(ps::SameGuid(layout->sections[1].formatId, kUserDefinedProperties));
    EXPECT_EQ(ps::ReadPropertySet(*bytes, kUserDefinedProperties)->properties.at(0).integer, 1);
}

struct MalformedCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
};

TEST(PropertySetFormat, MalformedStreamsAreRejected) {
    // Each case damages one field of kSmallSetBytes. For example, 27 bytes is one short of the
    // 28-byte header; 8 points the section into the header and the thumbnail into the 40-byte
    // table; 97 exceeds the 96-byte section; 0x40 reuses the file time's value; 7 UTF-16
    // characters need 14 bytes where 8 remain before 0x40; a clipboard size of 3 cannot hold the
    // 4-byte format; and the last case changes the code page's type from 2.
    const MalformedCase cases[] = {
        {"empty stream", [](auto& b) { b.clear(); }},
        {"truncated header", [](auto& b) { b.resize(27); }},
        {"wrong byte order", [](auto& b) { b[0] = 0xFF; }},
        {"unknown version", [](auto& b) { b[2] = 2; }},
        {"no sections", [](auto& b) { Put32(b, 24, 0); }},
        {"absurd section count", [](auto& b) { Put32(b, 24, 0xFFFFFFFF); }},
        {"section offset past the end", [](auto& b) { Put32(b, kSectionOffsetField, 0x1000); }},
        {"section offset inside the header", [](auto& b) { Put32(b, kSectionOffsetField, 8); }},
        {"section size past the end", [](auto& b) { Put32(b, kSectionSizeField, 97); }},
        {"stream cut inside the last value", [](auto& b) { b.resize(b.size() - 8); }},
        {"absurd property count", [](auto& b) { Put32(b, kPropertyCountField, 0x7FFFFFFF); }},
        {"property offset past the end", [](auto& b) { Put32(b, kThumbnailOffsetField, 96); }},
        {"property offset inside the table", [](auto& b) { Put32(b, kThumbnailOffsetField, 8); }},
        {"two properties share a value", [](auto& b) { Put32(b, kThumbnailOffsetField, 0x40); }},
        {"string length past the end", [](auto& b) { Put32(b, kStringLengthField, 0x10000); }},
        {"string length past its value", [](auto& b) { Put32(b, kStringLengthField, 7); }},
        {"clipboard size past the end", [](auto& b) { Put32(b, kClipboardSizeField, 0x100); }},
        {"clipboard size without format", [](auto& b) { Put32(b, kClipboardSizeField, 3); }},
        {"code page of the wrong type", [](auto& b) { b[kSection + 0x28] = 3; }},
    };
    // The undamaged bytes must parse, so each rejection below comes from its damage alone.
    ASSERT_TRUE(ps::ReadPropertySet(kSmallSetBytes, kSummaryInformation));
    for (const MalformedCase& c : cases) {
        // A fresh copy per case, so damage does not build up.
        std::vector<uint8_t> bytes = kSmallSetBytes;
        c.damage(bytes);
        EXPECT_FALSE(ps::ReadPropertySet(bytes, kSummaryInformation)) << c.name;
    }
}

TEST(PropertySetFormat, AMissingSectionIsNotFound) {
    // The stream holds only the summary section, so asking for another id finds nothing.
    EXPECT_FALSE(ps::ReadPropertySet(kSmallSetBytes, kDocSummaryInformation));
}

TEST(PropertySetFormat, StreamNames) {
    // Both document-summary ids share one stream name; any other id gets a name derived from the
    // id itself.
    const std::pair<UKGuid, std::u16string> cases[] = {
        {kSummaryInformation, u"\x05SummaryInformation"},
        {kDocSummaryInformation, u"\x05"
                                 u"DocumentSummaryInformation"},
        {kUserDefinedProperties, u"\x05"
                                 u"DocumentSummaryInformation"},
        // {0000013A-0000-0000-C000-000000000046}, IID_IPropertySetStorage:
        // the name Windows gives it.
        {{0x0000013A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}},
         u"\x05"
         u"0jaaaaaaAaaaaadaAaaaaaaaGc"},
    };
    for (const auto& [formatId, name] : cases)
        EXPECT_EQ(ps::PropertySetStreamName(formatId), name);
}

// ------------------------------------------------- property sets in a file

// Prints what python3-olefile makes of a file's property set, one "key=value"
// per line: the properties by id, the summary metadata by name, the streams.
constexpr const char* kOlefileScript = R"(
import datetime, sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
stream = bytes.fromhex(sys.argv[2]).decode('utf-8')
epoch = datetime.datetime(1970, 1, 1)
def show(key, value):
    if isinstance(value, bytes):
        print('%s=bytes:%s' % (key, value.hex()))
    elif isinstance(value, str):
        print('%s=text:%s' % (key, value.encode('utf-8').hex()))
    elif isinstance(value, datetime.datetime):
        print('%s=time:%s' % (key, value.isoformat()))
        print('%s.seconds=%d' % (key, (value - epoch).total_seconds()))
    else:
        print('%s=other:%r' % (key, value))
for key, value in sorted(ole.getproperties(stream, convert_time=True).items()):
    show(str(key), value)
meta = ole.get_metadata()
for name in ('creating_application', 'author', 'title', 'thumbnail', 'create_time',
             'last_saved_time'):
    show(name, getattr(meta, name))
for entry in ole.listdir():
    print('stream:%s' % '/'.join(entry).encode('utf-8').hex())
)";

// Two lowercase digits per byte, the same form Python's bytes.hex() prints, so outputs compare as
// strings.
std::string HexOf(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

std::string HexOf(const std::vector<uint8_t>& bytes) {
    return HexOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// olefile hands back the terminator the stored length counts.
std::string OlefileText(std::u16string_view text) {
    // The terminator is appended because olefile returns it as part of the text, since the stored
    // length counts it.
    return "text:" + HexOf(utilkit::Utf16ToUtf8(text) + '\0');
}

// Clipboard data of a thumbnail as the document writer builds it: the
// clipboard format CF_DIB, a BITMAPINFOHEADER for 32-bit BI_RGB rows at
// 3920 pixels per metre, and the rows.
std::vector<uint8_t> DibThumbnail(int32_t width, int32_t height) {
    // 32 bits per pixel means 4 bytes per pixel and no row padding, so 4 × 3 pixels need 48 bytes;
    // the whole block is then 4 + 40 + 48 = 92 bytes.
    const uint32_t imageSize = static_cast<uint32_t>(width * 4 * height);
    std::vector<uint8_t> out;
    const auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(8, 4);                             // CF_DIB
    put(40, 4);                            // biSize
    put(static_cast<uint32_t>(width), 4);  // biWidth
    put(static_cast<uint32_t>(height), 4); // biHeight
    put(1, 2);                             // biPlanes
    put(32, 2);                            // biBitCount
    put(0, 4);                             // biCompression = BI_RGB
    put(imageSize, 4);                     // biSizeImage
    put(3920, 4);                          // biXPelsPerMeter
    put(3920, 4);                          // biYPelsPerMeter
    put(0, 4);                             // biClrUsed
    put(0, 4);                             // biClrImportant
    for (uint32_t i = 0; i < imageSize; ++i)
        out.push_back(static_cast<uint8_t>(i * 37 + 11));
    return out;
}

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

uint64_t FileTimeOf(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    // timegm reads the fields as UTC; adding the seconds from 1601 to 1970 and multiplying by
    // 10,000,000 gives 100-ns ticks, so 1970-01-01 00:00:00 becomes 11644473600 × 10^7.
    return static_cast<uint64_t>(timegm(&time) + kSecondsFrom1601To1970) * kTicksPerSecond;
}

UKProperty TextProperty(uint32_t id, const char16_t* text) {
    UKProperty p{};
    p.id = id;
    p.type = UK_VT_LPWSTR;
    // The property keeps the pointer, so the text must outlive the write.
    p.text = text;
    return p;
}

UKProperty TimeProperty(uint32_t id, uint64_t filetime) {
    UKProperty p{};
    p.id = id;
    p.type = UK_VT_FILETIME;
    p.filetime = filetime;
    return p;
}

UKProperty ThumbnailProperty(const std::vector<uint8_t>& clipboardData) {
    UKProperty p{};
    p.id = UK_PIDSI_THUMBNAIL;
    p.type = UK_VT_CF;
    p.clipFormat = -1;
    // The property borrows the vector's bytes; the vector must outlive the write.
    p.data = clipboardData.data();
    p.size = static_cast<uint32_t>(clipboardData.size());
    return p;
}

class PropertySetFile : public testing::Test {
protected:
    void SetUp() override {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id and the test name keep concurrent runs and tests apart.
        folder_ = std::filesystem::temp_directory_path() /
                  ("orvalis-propset-" + std::to_string(getpid()) + "-" + test);
        std::filesystem::create_directories(folder_);
        path_ = folder_ / "document.orz";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::u16string Path() const { return utilkit::Utf8ToUtf16(path_.string()); }
    UKStorage* Create() const { return CreateStorage(Path().c_str()); }
    UKStorage* Open() const {
        bool isStorage = false;
        // Whether the file is a storage is not checked here; a null result is enough.
        return OpenStorage(Path().c_str(), &isStorage);
    }

    std::map<std::string, std::string>
    ReadWithOlefile(std::u16string_view stream = u"\x05SummaryInformation") const {
        const std::filesystem::path script = folder_ / "read_properties.py";
        // The script is written on every call, into the test's own folder.
        std::ofstream(script) << kOlefileScript;
        // The stream name is hex-encoded because it starts with a control character that would not
        // survive the command line; the paths are single-quoted.
        const std::string command = "/usr/bin/python3 '" + script.string() + "' '" +
                                    path_.string() + "' " + HexOf(utilkit::Utf16ToUtf8(stream));
        std::map<std::string, std::string> values;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return values;
        char line[1 << 16];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            const size_t equals = text.find('=');
            // Stream lines become keys with empty values, so tests can check them with contains().
            if (text.starts_with("stream:"))
                values[text] = "";
            else if (equals != std::string::npos)
                values[text.substr(0, equals)] = text.substr(equals + 1);
        }
        // A failing script fails the test, but whatever it printed is still returned.
        EXPECT_EQ(pclose(pipe), 0) << "olefile failed on " << path_;
        return values;
    }

    std::filesystem::path folder_;
    std::filesystem::path path_;
};

TEST_F(PropertySetFile, DocumentSummaryReadsBackWithOlefile) {
    const std::vector<uint8_t> thumbnail = DibThumbnail(4, 3);
    // 1234560 ticks of 100 ns are 0.123456 s, which olefile shows as microseconds.
    const uint64_t created = FileTimeOf(2024, 3, 5, 6, 7, 8) + 1234560; // .123456 s
    const uint64_t saved = FileTimeNow();
    const char16_t* author = u"Zo\u00EB \u00C5ngstr\u00F6m";
    const UKProperty properties[] = {
        TextProperty(UK_PIDSI_APPNAME, u"Orvalis"), ThumbnailProperty(thumbnail),
        TextProperty(UK_PIDSI_AUTHOR, author),      TimeProperty(UK_PIDSI_CREATE_DTM, created),
        TimeProperty(UK_PIDSI_LASTSAVE_DTM, saved),
    };
    UKStorage* storage = Create();
    ASSERT_NE(storage, nullptr);
    ASSERT_TRUE(PropSetWrite(storage, &FMTID_SummaryInformation, properties, 5));
    ASSERT_TRUE(CloseStorage(&storage));

    auto ole = ReadWithOlefile();
    // The writer stored the code page as 1200, UTF-16.
    EXPECT_EQ(ole["1"], "other:1200");
    EXPECT_EQ(ole["creating_application"], OlefileText(u"Orvalis"));
    EXPECT_EQ(ole["author"], OlefileText(author));
    // olefile gives the format field and everything after it: n + 48 bytes.
    EXPECT_EQ(ole["thumbnail"], "bytes:ffffffff" + HexOf(thumbnail));
    // The format field (4 bytes) plus 92 bytes of data gives 96 bytes, or 48 + 48 for a 4 × 3
    // thumbnail.
    EXPECT_EQ(ole["thumbnail"].size(), std::string("bytes:").size() + 2 * (4 * 4 * 3 + 48));
    EXPECT_EQ(ole["create_time"], "time:2024-03-05T06:07:08.123456");
    // olefile's time for the save moment must lie within five seconds of now.
    EXPECT_NEAR(std::stod(ole["last_saved_time.seconds"]), static_cast<double>(std::time(nullptr)),
                5);
    EXPECT_TRUE(ole.contains("stream:" + HexOf(std::string_view("\x05SummaryInformation"))));

    storage = Open();
    ASSERT_NE(storage, nullptr);
    UKPropertySet* set = PropSetRead(storage, &FMTID_SummaryInformation);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(PropSetCount(set), 5u);
    // The read set keeps the order the properties were written in.
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(PropSetAt(set, i)->id, properties[i].id);
    // An index past the end gives nullptr.
    EXPECT_EQ(PropSetAt(set, 5), nullptr);
    EXPECT_EQ(std::u16string(PropSetFind(set, UK_PIDSI_APPNAME)->text), u"Orvalis");
    EXPECT_EQ(std::u16string(PropSetFind(set, UK_PIDSI_AUTHOR)->text), author);
    EXPECT_EQ(PropSetFind(set, UK_PIDSI_CREATE_DTM)->filetime, created);
    EXPECT_EQ(PropSetFind(set, UK_PIDSI_LASTSAVE_DTM)->filetime, saved);
    const UKProperty* read = PropSetFind(set, UK_PIDSI_THUMBNAIL);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->type, UK_VT_CF);
    EXPECT_EQ(read->clipFormat, -1);
    ASSERT_EQ(read->size, thumbnail.size());
    EXPECT_EQ(std::memcmp(read->data, thumbnail.data(), thumbnail.size()), 0);
    EXPECT_EQ(PropSetFind(set, 99), nullptr);
    PropSetFree(&set);
    // PropSetFree also sets the caller's pointer to null.
    EXPECT_EQ(set, nullptr);
    ASSERT_TRUE(CloseStorage(&storage));
}

TEST_F(PropertySetFile, WritingAgainKeepsPropertiesNotInTheList) {
    UKStorage* storage = Create();
    ASSERT_NE(storage, nullptr);
    const UKProperty first[] = {
        TextProperty(2, u"Calibration slide"), // PIDSI_TITLE
        TextProperty(UK_PIDSI_APPNAME, u"Another program"),
    };
    ASSERT_TRUE(PropSetWrite(storage, &FMTID_SummaryInformation, first, 2));
    ASSERT_TRUE(CloseStorage(&storage));

    storage = Open();
    ASSERT_NE(storage, nullptr);
    const std::vector<uint8_t> thumbnail = DibThumbnail(2, 2);
    const UKProperty second[] = {
        TextProperty(UK_PIDSI_APPNAME, u"Orvalis"),
        ThumbnailProperty(thumbnail),
        TextProperty(UK_PIDSI_AUTHOR, u""),
    };
    // The second list replaces the application name, adds the thumbnail and author, and does not
    // mention the title.
    ASSERT_TRUE(PropSetWrite(storage, &FMTID_SummaryInformation, second, 3));
    ASSERT_TRUE(CloseStorage(&storage));

    auto ole = ReadWithOlefile();
    EXPECT_EQ(ole["title"], OlefileText(u"Calibration slide"));
    EXPECT_EQ(ole["creating_application"], OlefileText(u"Orvalis"));
    // An empty text is written as its terminator only.
    EXPECT_EQ(ole["author"], OlefileText(u""));

    storage = Open();
    ASSERT_NE(storage, nullptr);
    UKPropertySet* set = PropSetRead(storage, &FMTID_SummaryInformation);
    ASSERT_NE(set, nullptr);
    // Replaced where it stood, new ones appended.
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < PropSetCount(set); ++i)
        ids.push_back(PropSetAt(set, i)->id);
    // The application name keeps its place after the title; the new ids follow in list order.
    EXPECT_EQ(ids,
              (std::vector<uint32_t>{2, UK_PIDSI_APPNAME, UK_PIDSI_THUMBNAIL, UK_PIDSI_AUTHOR}));
    EXPECT_EQ(std::u16string(PropSetFind(set, 2)->text), u"Calibration slide");
    EXPECT_EQ(std::u16string(PropSetFind(set, UK_PIDSI_APPNAME)->text), u"Orvalis");
    PropSetFree(&set);
    ASSERT_TRUE(CloseStorage(&storage));
}

TEST_F(PropertySetFile, OtherFormatIdsLiveInTheirOwnStream) {
    // {0000013A-0000-0000-C000-000000000046}: the stream name is known from Windows.
    const UKGuid formatId = {0x0000013A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    const std::u16string stream = u"\x05"
                                  u"0jaaaaaaAaaaaadaAaaaaaaaGc";
    UKStorage* storage = Create();
    ASSERT_NE(storage, nullptr);
    UKProperty count{};
    count.id = 2;
    count.type = UK_VT_I4;
    count.integer = 123456789;
    ASSERT_TRUE(PropSetWrite(storage, &formatId, &count, 1));
    // The file holds only the other set, so reading the summary fails with STG_E_FILENOTFOUND.
    EXPECT_EQ(PropSetRead(storage, &FMTID_SummaryInformation), nullptr);
    EXPECT_EQ(GetFIOErrorCode(), STG_E_FILENOTFOUND);
    ASSERT_TRUE(CloseStorage(&storage));

    auto ole = ReadWithOlefile(stream);
    EXPECT_EQ(ole["2"], "other:123456789");
    EXPECT_TRUE(ole.contains("stream:" + HexOf(utilkit::Utf16ToUtf8(stream))));
}

TEST_F(PropertySetFile, InvalidPropertiesWriteNothing) {
    UKStorage* storage = Create();
    ASSERT_NE(storage, nullptr);
    const UKProperty original = TextProperty(UK_PIDSI_APPNAME, u"Orvalis");
    ASSERT_TRUE(PropSetWrite(storage, &FMTID_SummaryInformation, &original, 1));

    struct Case {
        const char* name;
        UKProperty property;
    };
    const auto make = [](uint32_t id, uint16_t type, int32_t integer) {
        UKProperty p{};
        p.id = id;
        p.type = type;
        p.integer = integer;
        return p;
    };
    UKProperty clipboardWithoutData = make(UK_PIDSI_THUMBNAIL, UK_VT_CF, 0);
    clipboardWithoutData.size = 16;
    // Ids 0, 1 and 0x80000000 are refused, as are an unsupported type, 40000 (beyond the range of
    // a 16-bit integer) and a size of 16 with no data pointer.
    const Case cases[] = {
        {"the dictionary id", make(0, UK_VT_I4, 1)},
        {"the code page id", make(1, UK_VT_I2, 1252)},
        {"the locale id", make(0x80000000u, UK_VT_I4, 1033)},
        {"an unsupported type", make(2, 11 /* VT_BOOL */, 1)},
        {"VT_I2 out of range", make(2, UK_VT_I2, 40000)},
        {"VT_CF without its bytes", clipboardWithoutData},
    };
    for (const Case& c : cases) {
        // A valid title comes first, so a rejection must undo the whole list, not just drop the
        // bad entry.
        const UKProperty list[] = {TextProperty(2, u"Title"), c.property};
        EXPECT_FALSE(PropSetWrite(storage, &FMTID_SummaryInformation, list, 2)) << c.name;
    }
    EXPECT_FALSE(PropSetWrite(nullptr, &FMTID_SummaryInformation, &original, 1));
    EXPECT_FALSE(PropSetWrite(storage, nullptr, &original, 1));
    EXPECT_FALSE(PropSetWrite(storage, &FMTID_SummaryInformation, nullptr, 1));

    UKPropertySet* set = PropSetRead(storage, &FMTID_SummaryInformation);
    ASSERT_NE(set, nullptr);
    // After all the refused writes, only the first write remains.
    ASSERT_EQ(PropSetCount(set), 1u);
    EXPECT_EQ(std::u16string(PropSetAt(set, 0)->text), u"Orvalis");
    PropSetFree(&set);
    ASSERT_TRUE(CloseStorage(&storage));
}

TEST_F(PropertySetFile, MissingAndMalformedSets) {
    UKStorage* storage = Create();
    ASSERT_NE(storage, nullptr);
    // A new storage has no summary stream yet.
    EXPECT_EQ(PropSetRead(storage, &FMTID_SummaryInformation), nullptr);
    EXPECT_EQ(GetFIOErrorCode(), STG_E_FILENOTFOUND);

    // Another program's set that this reader cannot make sense of is left
    // alone rather than replaced.
    const std::vector<uint8_t> garbage(64, 0x11);
    UKStream* stream = CreateStream(storage, u"\x05SummaryInformation");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(FIOLEWrite(stream, garbage.data(), 64), 64u);
    ASSERT_TRUE(CloseStream(&stream));

    EXPECT_EQ(PropSetRead(storage, &FMTID_SummaryInformation), nullptr);
    EXPECT_EQ(GetFIOErrorCode(), STG_E_DOCFILECORRUPT);
    const UKProperty property = TextProperty(UK_PIDSI_APPNAME, u"Orvalis");
    // The write is refused instead of replacing a stream that could not be read.
    EXPECT_FALSE(PropSetWrite(storage, &FMTID_SummaryInformation, &property, 1));
    EXPECT_EQ(GetFIOErrorCode(), STG_E_DOCFILECORRUPT);

    stream = OpenStream(storage, u"\x05SummaryInformation");
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> after(100);
    // Asking for 100 bytes shows that the stream still holds exactly the 64 original bytes.
    EXPECT_EQ(FIOLERead(stream, after.data(), 100), 64u);
    after.resize(64);
    EXPECT_EQ(after, garbage);
    ASSERT_TRUE(CloseStream(&stream));
    ASSERT_TRUE(CloseStorage(&storage));
}

TEST(FileTime, NowIsTheCurrentUtcTime) {
    const uint64_t before = static_cast<uint64_t>(std::time(nullptr));
    const uint64_t now = FileTimeNow();
    const uint64_t after = static_cast<uint64_t>(std::time(nullptr));
    // Converts the ticks back to Unix seconds, so the result can be compared with time().
    const uint64_t seconds = now / kTicksPerSecond - kSecondsFrom1601To1970;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after + 1); // time() may read a coarser clock
}

} // namespace
