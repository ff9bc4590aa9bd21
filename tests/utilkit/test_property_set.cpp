// Property-set streams: the byte layout on its own, then the exports over a
// compound file checked with python3-olefile as an independent reader.
#include "property_set_format.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace ps = utilkit::propset;

constexpr UKGuid kSummaryInformation = {
    0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
constexpr UKGuid kDocSummaryInformation = {
    0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
constexpr UKGuid kUserDefinedProperties = {
    0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};

// Hex text to bytes; blanks and line breaks are ignored.
std::vector<uint8_t> Hex(std::string_view text) {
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

const ps::Property* Find(const ps::Section& section, uint32_t id) {
    for (const ps::Property& p : section.properties)
        if (p.id == id)
            return &p;
    return nullptr;
}

// A small summary set and its bytes worked out by hand from the layout.
ps::Section SmallSet() {
    ps::Section section;
    section.formatId = kSummaryInformation;
    section.properties = {
        Text(UK_PIDSI_APPNAME, UK_VT_LPWSTR, u"Ab"),
        FileTime(UK_PIDSI_CREATE_DTM, 0x0102030405060708),
        Clipboard(UK_PIDSI_THUMBNAIL, -1, {0x08, 0x00, 0x00, 0x00, 0xAA}),
    };
    return section;
}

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
constexpr size_t kSection = 48;
constexpr size_t kSectionSizeField = kSection;
constexpr size_t kPropertyCountField = kSection + 4;
constexpr size_t kThumbnailOffsetField = kSection + 36;
constexpr size_t kStringLengthField = kSection + 0x30 + 4;
constexpr size_t kClipboardSizeField = kSection + 0x4C + 4;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(PropertySetFormat, WritesTheLayoutByteForByte) {
    const auto bytes = ps::WritePropertySet(SmallSet());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, kSmallSetBytes);
}

TEST(PropertySetFormat, RoundTripsEveryType) {
    ps::Section section;
    section.formatId = kSummaryInformation;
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
    EXPECT_EQ(bytes->size() % 4, 0u);
    const auto read = ps::ReadPropertySet(*bytes, kSummaryInformation);
    ASSERT_TRUE(read);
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
        ASSERT_GE(stored.size(), 8 + c.characters.size());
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
    ASSERT_EQ(kWindowsSummary.size(), 444u);
    const auto read = ps::ReadPropertySet(kWindowsSummary, kSummaryInformation);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->codePage, 1252);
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
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 8, 9, 18, 10, 11, 12, 13, 14, 15, 16,
                                          19, 40}));
    EXPECT_EQ(Find(*read, 2)->text, u"Joe's document");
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
    ps::Property scale; // PIDDSI_SCALE, VT_BOOL false
    scale.id = 11;
    scale.type = 11;
    scale.stored = Hex("0B 00 00 00 00 00 00 00");
    summary.properties = {scale};

    ps::Section user;
    user.formatId = kUserDefinedProperties;
    user.codePage = 1252;
    ps::Property dictionary; // one entry: id 2 is named "Lab"
    dictionary.id = 0;
    dictionary.stored = Hex("01 00 00 00 02 00 00 00 04 00 00 00 4C 61 62 00");
    user.properties = {dictionary, Text(2, UK_VT_LPSTR, u"North")};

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
    ASSERT_TRUE(ps::ReadPropertySet(kSmallSetBytes, kSummaryInformation));
    for (const MalformedCase& c : cases) {
        std::vector<uint8_t> bytes = kSmallSetBytes;
        c.damage(bytes);
        EXPECT_FALSE(ps::ReadPropertySet(bytes, kSummaryInformation)) << c.name;
    }
}

TEST(PropertySetFormat, AMissingSectionIsNotFound) {
    EXPECT_FALSE(ps::ReadPropertySet(kSmallSetBytes, kDocSummaryInformation));
}

TEST(PropertySetFormat, StreamNames) {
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

} // namespace
