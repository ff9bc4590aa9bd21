// Logical fonts and brushes as WMF and EMF records store them: one reader
// serves both layouts, so each case is written out in both byte forms.
#include "formats/metafile_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using metafile::Brush;
using metafile::Font;
using metafile::LogFontForm;
using namespace std::string_literals;

// A LOGFONT written field by field, integers 16 or 32 bits wide.
std::vector<uint8_t> LogFontBytes(LogFontForm form, int height, int escapement, int weight,
                                  std::vector<uint8_t> flags, const std::u16string& face) {
    std::vector<uint8_t> bytes;
    // Each integer is written little-endian, 4 bytes wide in EMF and 2 in WMF, so -30 becomes E2
    // FF in WMF.
    const auto integer = [&](int value) {
        const int size = form == LogFontForm::Emf ? 4 : 2;
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    };
    // The integers are height, width, escapement, orientation and weight, with width and
    // orientation left at 0. This makes the flags start at 10 in WMF and at 20 in EMF.
    for (int value : {height, 0, escapement, 0, weight})
        integer(value);
    // The given flags are padded or cut to 8 bytes; only the first four are checked.
    flags.resize(8, 0);
    bytes.insert(bytes.end(), flags.begin(), flags.end());
    // WMF keeps one byte per code unit, its low byte, and EMF keeps two. No terminator is added,
    // so a face ends wherever its string or the buffer ends.
    for (char16_t unit : face) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        if (form == LogFontForm::Emf)
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

TEST(MetafileObjects, LogFontReadsTheSameFieldsInBothForms) {
    struct Case {
        const char* name;
        int height, escapement, weight;
        std::vector<uint8_t> flags; // italic, underline, strike-out, character set
        std::u16string storedFace;
        QString face;
    };
    const Case cases[] = {
        {"negative height, bold italic", -30, 900, 700, {1, 0, 0, 0}, u"Arial\0junk"s, "Arial"},
        {"positive height, underline, strike-out",
         24,
         -450,
         400,
         {0, 1, 1, 2},
         u"Times\0"s,
         "Times"},
        {"face running to the record's end", 12, 0, 0, {0, 0, 0, 0}, u"Cour", "Cour"},
        {"face longer than 32 characters",
         12,
         0,
         0,
         {0, 0, 0, 0},
         u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"},
    };
    for (const Case& c : cases) {
        for (LogFontForm form : {LogFontForm::Wmf, LogFontForm::Emf}) {
            SCOPED_TRACE(std::string(c.name) + (form == LogFontForm::Emf ? " (EMF)" : " (WMF)"));
            // A record prefix before the font checks the offset is honoured.
            std::vector<uint8_t> bytes(4, 0xEE);
            const auto font =
                LogFontBytes(form, c.height, c.escapement, c.weight, c.flags, c.storedFace);
            bytes.insert(bytes.end(), font.begin(), font.end());
            metafile::RecordReader reader(bytes);
            const Font read = metafile::FontFromLog(reader, 4, form);
            EXPECT_TRUE(reader.ok());
            EXPECT_EQ(read.height, c.height);
            EXPECT_EQ(read.escapement, c.escapement);
            EXPECT_EQ(read.weight, c.weight);
            EXPECT_EQ(read.italic, c.flags[0] != 0);
            EXPECT_EQ(read.underline, c.flags[1] != 0);
            EXPECT_EQ(read.strikeOut, c.flags[2] != 0);
            EXPECT_EQ(read.charSet, c.flags[3]);
            EXPECT_EQ(read.face, c.face);
        }
    }
}

TEST(MetafileObjects, WmfFaceNameIsCodePage1252AndEmfFaceIsUtf16) {
    // Stored as a single byte in WMF, 0x80 must come back as the euro sign, while the EMF case
    // stores U+20AC directly as two bytes.
    const std::u16string stored = {u'P', 0x80, u'9'}; // 0x80: the euro sign in code page 1252
    const auto wmfBytes = LogFontBytes(LogFontForm::Wmf, 10, 0, 400, {}, stored);
    metafile::RecordReader wmf(wmfBytes);
    EXPECT_EQ(metafile::FontFromLog(wmf, 0, LogFontForm::Wmf).face,
              QString::fromUtf16(u"P\u20AC9"));
    const std::u16string wide = {u'P', 0x20AC, u'9'};
    const auto emfBytes = LogFontBytes(LogFontForm::Emf, 10, 0, 400, {}, wide);
    metafile::RecordReader emf(emfBytes);
    EXPECT_EQ(metafile::FontFromLog(emf, 0, LogFontForm::Emf).face,
              QString::fromUtf16(u"P\u20AC9"));
}

TEST(MetafileObjects, LogFontCutBeforeItsFlagsIsDamaged) {
    for (LogFontForm form : {LogFontForm::Wmf, LogFontForm::Emf}) {
        auto bytes = LogFontBytes(form, 10, 0, 400, {}, u"");
        // The cut falls after the first flag byte in WMF (11) and after the second in EMF (22).
        // Either way the reader must report damage.
        bytes.resize(form == LogFontForm::Emf ? 22 : 11); // inside the four flag bytes
        metafile::RecordReader reader(bytes);
        metafile::FontFromLog(reader, 0, form);
        EXPECT_FALSE(reader.ok());
    }
}

TEST(MetafileObjects, BrushStyles) {
    struct Case {
        uint32_t style;
        Brush::Kind kind;
    };
    // BS_SOLID, BS_NULL, BS_HATCHED, and BS_PATTERN, whose bitmap comes
    // through a record of its own.
    const Case cases[] = {{0, Brush::Kind::Solid},
                          {1, Brush::Kind::Null},
                          {2, Brush::Kind::Hatched},
                          {3, Brush::Kind::Solid}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // 0x00336699 is read as red in the low byte, which gives red 0x99, green 0x66 and blue
        // 0x33. The hatch value 4 is expected back for every style.
        const Brush brush = metafile::BrushFromStyle(c.style, 0x00336699, 4);
        EXPECT_EQ(brush.kind, c.kind);
        EXPECT_EQ(brush.color, QColor(0x99, 0x66, 0x33));
        EXPECT_EQ(brush.hatch, 4);
    }
}

} // namespace
