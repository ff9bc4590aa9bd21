// The annotation text's RTF: formatted text written and read back run by run,
// the plain text of RTF as word processors write it, and damaged input.
#include "formats/rtf_text.h"
#include "support/run_program.h"
#include "support/text_runs.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace text_runs;

// Reads a fixture from the source tree's tests/files/fixtures folder. A file that does not open is
// a failed expectation, not an abort, so the test runs on with whatever readAll gives.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(ORVALIS_SOURCE_DIR "/tests/files/fixtures/") +
               QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Gives one string per QTextBlock in document order, without separators. A QTextDocument always
// has at least one block, so an empty document gives {""}, and that is what the paragraph-mark
// cases compare against.
std::vector<QString> BlockTexts(const QTextDocument& document) {
    std::vector<QString> texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts.push_back(block.text());
    return texts;
}

// The run holding `text` (wholly), or an empty run.
TextRun RunWith(const QTextDocument& document, const QString& text) {
    // Walks the runs that text_runs::Paragraphs reports and returns the first run whose text
    // contains the needle. The needle must therefore be unique in the document, and text that
    // spans two runs is never found.
    for (const Paragraph& paragraph : Paragraphs(document)) {
        for (const TextRun& run : paragraph) {
            if (run.text.contains(text))
                return run;
        }
    }
    ADD_FAILURE() << "no run holds " << text.toStdString();
    return {};
}

// A run with only its text set; every other attribute keeps TextRun's default, so only what a
// builder below sets is expected to differ.
TextRun R(const char* text) {
    TextRun run;
    run.text = QString::fromUtf8(text);
    return run;
}
// The builders take the run by value and return the changed copy, so they nest:
// Bold(Italic(R("x"))) is one run with both attributes.
TextRun Bold(TextRun run) {
    run.bold = true;
    return run;
}
TextRun Italic(TextRun run) {
    run.italic = true;
    return run;
}
TextRun Underline(TextRun run) {
    run.underline = true;
    return run;
}
TextRun Size(TextRun run, double points) {
    run.points = points;
    return run;
}
// The colour is optional; tests compare a run in the automatic colour with std::nullopt, so an
// explicit colour and "no colour" stay distinct.
TextRun Colored(TextRun run, QColor color) {
    run.color = color;
    return run;
}
TextRun Family(TextRun run, const char* family) {
    run.family = QString::fromLatin1(family);
    return run;
}

// The name becomes the gtest parameter name through the lambda at the instantiation, so it may
// hold only letters, digits and underscores.
struct RoundTripCase {
    const char* name;
    std::vector<Paragraph> paragraphs;
};

class RtfRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Fills a document, writes it, reads the bytes into a second document and compares runs and raw
// text. It then writes the second document again and expects identical bytes, which requires the
// writer to be deterministic and the reader to keep everything the writer emits.
TEST_P(RtfRoundTrip, FormattedTextComesBackRunByRun) {
    QTextDocument original;
    Fill(original, GetParam().paragraphs);
    const QByteArray rtf = RtfFromDocument(original);

    // RTF is 7-bit text: everything else travels escaped.
    for (const char byte : rtf)
        ASSERT_TRUE(byte > 0) << "byte " << int(uint8_t(byte)) << " in " << rtf.toStdString();
    // \ansicpg1252 declares the code page that the \' fallback bytes are taken in, and \deff0
    // makes font 0 the default that runs without \f fall back to.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0")) << rtf.toStdString();

    QTextDocument read;
    // Both documents start from the same default font, so any difference between their runs can
    // only come from the RTF.
    read.setDefaultFont(original.defaultFont());
    RtfToDocument(rtf, read);
    ExpectSameParagraphs(Paragraphs(original), Paragraphs(read));
    // toRawText keeps U+2028, U+2029 and the non-breaking space, which toPlainText would turn into
    // plain newlines and spaces, so the soft break and the special spaces are really compared.
    EXPECT_EQ(read.toRawText(), original.toRawText()) << rtf.toStdString();

    // Writing what was read gives the same bytes again.
    EXPECT_EQ(RtfFromDocument(read), rtf);
}

// The cases cover each attribute alone and combined, including 7.5 points, which RTF's half-point
// \fs can hold exactly. They also cover state that must not leak across paragraphs, empty
// paragraphs at the start, middle and end, astral characters that need surrogates, and literal
// text that looks like a control word.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfRoundTrip,
    testing::Values(
        RoundTripCase{"each_attribute",
                      {{R("plain "), Bold(R("bold")), R(" "), Italic(R("italic")), R(" "),
                        Underline(R("underlined")), R(" "), Size(R("large"), 20), R(" "),
                        Size(R("small"), 7.5), R(" "), Colored(R("red"), QColor(255, 0, 0)), R(" "),
                        Family(R("serif"), "DejaVu Serif")}}},
        RoundTripCase{"mixed_runs",
                      {{Bold(Italic(R("bold italic"))),
                        Underline(Colored(R(" blue underlined"), QColor(0, 32, 200))),
                        Bold(Size(Colored(R(" big green"), QColor(0, 128, 0)), 28)),
                        Colored(R(" blue again"), QColor(0, 32, 200)), R(" plain")}}},
        RoundTripCase{"paragraphs",
                      {{R("first")},
                       {},
                       {Bold(R("third, after an empty one"))},
                       {R("with\ttab and\u2028soft break")},
                       {}}},
        RoundTripCase{"formatting_across_paragraphs",
                      {{Bold(R("bold to the end"))}, {Bold(R("still bold")), R(" not")}}},
        RoundTripCase{"unicode_and_special_characters",
                      {{R("Grüße, café, € 5, “quotes”, Ω, 中文, emoji 😀, clef 𝄞")},
                       {R("back\\slash {braces} ;semicolon\\par not a control word")},
                       {Italic(R("\u00A0non-breaking, \u2011hyphen"))}}},
        RoundTripCase{"empty_document", {{}}}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// LibreOffice as the independent peer: it reads what we write and writes
// RTF of its own, which we read; every run keeps its text and format.
TEST(RtfInterop, LibreOfficeKeepsOurFormattingAndWeReadItsRtf) {
    // findExecutable searches PATH, so the test skips rather than fails on machines without
    // LibreOffice.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-writer-nogui) is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QTextDocument original;
    Fill(original,
         {{R("Plain "), Bold(R("bold")), R(" "), Italic(R("italic")), R(" "),
           Underline(R("underlined")), R(" "), Size(R("large"), 20), R(" "),
           Colored(R("red"), QColor(200, 0, 0)), R(" "), Family(R("mono"), "DejaVu Sans Mono")},
          {},
          {R("Grüße € 中文 😀 \\ {braces}\ttab")}});
    QFile ours(folder.filePath(QStringLiteral("ours.rtf")));
    ASSERT_TRUE(ours.open(QIODevice::WriteOnly));
    ours.write(RtfFromDocument(original));
    ours.close();

    const QString outFolder = folder.filePath(QStringLiteral("converted"));
    // -env:UserInstallation points LibreOffice at a fresh profile inside the temporary folder,
    // given as a file URL, so the conversion neither reads nor changes the user's profile. A
    // separate --outdir keeps the converted file from overwriting our own.
    RunProgram(soffice,
               {QStringLiteral("-env:UserInstallation=") +
                    QUrl::fromLocalFile(folder.filePath(QStringLiteral("profile"))).toString(),
                QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("rtf"),
                QStringLiteral("--outdir"), outFolder, ours.fileName()});
    // --convert-to keeps the input's base name, so the result is converted/ours.rtf.
    QFile theirs(QDir(outFolder).filePath(QStringLiteral("ours.rtf")));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly)) << "LibreOffice wrote nothing";
    const QByteArray converted = theirs.readAll();
    // Without this check a copy of our own file would pass; the test relies on LibreOffice naming
    // itself in the RTF it writes.
    ASSERT_TRUE(converted.contains("LibreOffice")) << "not LibreOffice's own RTF";

    QTextDocument read;
    read.setDefaultFont(original.defaultFont());
    RtfToDocument(converted, read);
    ExpectSameParagraphs(Paragraphs(original), Paragraphs(read));
}

TEST(RtfWriter, EscapesCharactersTheWayTheFormatDefines) {
    struct Case {
        const char16_t* text;
        const char* expected; // the text's bytes in the body
    };
    const Case cases[] = {
        {u"\\", "\\\\"},
        {u"{x}", "\\{x\\}"},
        {u"é", "\\u233\\'e9"},         // Latin-1 fallback
        {u"€", "\\u8364\\'80"},        // code-page 1252 fallback
        {u"Ω", "\\u937?"},             // no 1252 byte
        {u"中", "\\u20013?"},          // \u takes a signed 16-bit number
        {u"\uFFFD", "\\u-3?"},         // above 32767: negative
        {u"😀", "\\u-10179?\\u-8704?"}, // outside the BMP: both surrogates
        {u"a\tb", "a\\tab b"},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        QTextCursor(&document).insertText(QString::fromUtf16(c.text));
        const QByteArray rtf = RtfFromDocument(document);
        EXPECT_TRUE(rtf.contains(c.expected))
            << QString::fromUtf16(c.text).toStdString() << " in " << rtf.toStdString();
    }
}

// Writes two colours, one of them twice, and one family, then checks that the group structure and
// the tables come out as required.
TEST(RtfWriter, BracesAreBalancedAndTheTablesListWhatTheTextUses) {
    QTextDocument document;
    Fill(document,
         {{Colored(R("red"), QColor(255, 0, 0)), Colored(R("teal"), QColor(0, 128, 128)),
           Colored(R("red again"), QColor(255, 0, 0)), Family(R("mono"), "DejaVu Sans Mono")}});
    const QByteArray rtf = RtfFromDocument(document);
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i; // escaped brace or the first letter of a word
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        ASSERT_GE(depth, 0) << rtf.toStdString();
        if (depth == 0) {
            EXPECT_GE(i, rtf.size() - 3) << "document group closed early: " << rtf.toStdString();
        }
    }
    EXPECT_EQ(depth, 0);
    // One entry per colour (the automatic one first), one per family.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue128;}"))
        << rtf.toStdString();
    // Red is used twice but listed once, and the table order follows first use: red is entry 1 and
    // teal entry 2.
    EXPECT_TRUE(rtf.contains("DejaVu Sans Mono;}")) << rtf.toStdString();
}

// Fixture written in WordPad's style; the checks cover the block texts with the tab, the U+2028
// line break and the bullet glyph, and the per-run attributes below.
TEST(RtfReader, RtfAsWordPadWritesItGivesTextAndFormatting) {
    QTextDocument document;
    RtfToDocument(Fixture("rtf-wordpad-style.rtf"), document);
    const std::vector<QString> expected = {
        QStringLiteral("Plain bold and italic, underlined."),
        QString::fromUtf8("Red text, café and € 😀 {braces}"),
        QString::fromUtf8("Blue\ttabbed\u2028next line"),
        QString::fromUtf8("·\tBullet"),
    };
    EXPECT_EQ(BlockTexts(document), expected);

    const TextRun plain = RunWith(document, QStringLiteral("Plain"));
    EXPECT_FALSE(plain.bold);
    EXPECT_EQ(plain.points, 11);
    EXPECT_EQ(plain.family, QStringLiteral("Calibri"));
    EXPECT_TRUE(RunWith(document, QStringLiteral("bold")).bold);
    EXPECT_TRUE(RunWith(document, QStringLiteral("italic")).italic);
    EXPECT_TRUE(RunWith(document, QStringLiteral("underlined")).underline);
    const TextRun red = RunWith(document, QStringLiteral("Red"));
    EXPECT_EQ(red.color, QColor(255, 0, 0));
    EXPECT_EQ(red.points, 14);
    // The run right after the red word must read as the automatic colour, nullopt, not as an
    // explicit black.
    EXPECT_EQ(RunWith(document, QStringLiteral(" text")).color, std::nullopt);
    EXPECT_EQ(RunWith(document, QStringLiteral("Blue")).color, QColor(0, 77, 187));
}

TEST(RtfReader, RtfAsLibreOfficeWritesItGivesTextAndFormatting) {
    QTextDocument document;
    RtfToDocument(Fixture("rtf-libreoffice-style.rtf"), document);
    const std::vector<QString> expected = {
        QStringLiteral("First paragraph with bold and red words."),
        QString::fromUtf8("Grüße – a link done."),
        QString::fromUtf8("中文"),
    };
    EXPECT_EQ(BlockTexts(document), expected);

    const TextRun first = RunWith(document, QStringLiteral("First"));
    EXPECT_EQ(first.family, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(first.points, 12);
    EXPECT_FALSE(first.bold);
    EXPECT_TRUE(RunWith(document, QStringLiteral("bold")).bold);
    EXPECT_EQ(RunWith(document, QStringLiteral("red")).color, QColor(201, 33, 30));
    const TextRun link = RunWith(document, QStringLiteral("a link"));
    EXPECT_TRUE(link.underline);
    EXPECT_EQ(link.color, QColor(0, 0, 255));
}

// The second read is compared with the first read, not with the fixture, so the writer must carry
// everything the reader took from foreign RTF.
TEST(RtfReader, ForeignRtfSurvivesAWriteAndASecondRead) {
    for (const char* name : {"rtf-wordpad-style.rtf", "rtf-libreoffice-style.rtf"}) {
        QTextDocument first;
        RtfToDocument(Fixture(name), first);
        QTextDocument second;
        second.setDefaultFont(first.defaultFont());
        RtfToDocument(RtfFromDocument(first), second);
        ExpectSameParagraphs(Paragraphs(first), Paragraphs(second));
    }
}

// The reader never gives up; every case expects the raw text it can recover.
TEST(RtfReader, DamagedOrStrangeInputGivesTheTextItCan) {
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    // A hundred thousand nested groups must still yield their text, so nesting depth cannot be
    // allowed to exhaust the stack.
    const QByteArray deep = QByteArray(100000, '{') + "deep" + QByteArray(100000, '}');
    const QByteArray deepSkip =
        "{\\rtf1 " + QByteArray(300, '{') + "a{\\*\\hidden x{y}z}b" + QByteArray(300, '}') + "c}";
    const Case cases[] = {
        {"empty", "", ""},
        {"header only", "{\\rtf1", ""},
        {"not rtf: plain UTF-8 text", "plain words\nnext \xC3\xA9",
         QString::fromUtf16(u"plain words\u2029next é")},
        {"not rtf: line ends and control bytes", "a\r\nb\rc\x01\x7f\td",
         QString::fromUtf16(u"a\u2029b\u2029c\td")},
        {"unclosed groups", "{\\rtf1 abc {\\b def", "abc def"},
        {"text after the document ends", "{\\rtf1 a}}} b", "a"},
        {"cut inside a control word", "{\\rtf1 ab\\pa", "ab"},
        {"cut inside a hex escape", "{\\rtf1 ab\\'4", "ab"},
        {"hex escape without digits", "{\\rtf1 a\\'zzb}", "azzb"},
        {"backslash at the very end", "{\\rtf1 ab\\", "ab"},
        {"absurd numbers",
         "{\\rtf1 \\fs99999999999999999999999 a\\cf-99999999999 b\\f88888888888 c}", "abc"},
        {"\\u beyond 16 bits", "{\\rtf1 a\\u99999999999?b}", QString::fromUtf16(u"a\uFFFDb")},
        {"control characters as \\u", "{\\rtf1 a\\u1?b\\u9?c\\u13?d}", "ab\tcd"},
        {"\\uc beyond reason", "{\\rtf1\\uc99999 \\u65 xyz}w}", "A"},
        {"\\uc0: no fallback", "{\\rtf1\\uc0 \\u8364 x}", QString::fromUtf16(u"€x")},
        {"fallback ended by a group", "{\\rtf1\\uc2 \\u8364 {x}y}", QString::fromUtf16(u"€xy")},
        {"lone surrogate halves", "{\\rtf1 a\\u-10179?b\\u-8704?c}",
         QString::fromUtf16(u"a\uFFFDb\uFFFDc")},
        {"\\bin longer than the file", "{\\rtf1 a\\bin99999999999 bcd}", "a"},
        {"\\bin hides braces", "{\\rtf1 a\\bin3 }{}b}", "ab"},
        {"control bytes", QByteArray("{\\rtf1 a\x01\x00\x1f b}", 14), "a b"},
        {"unknown ignorable destination", "{\\rtf1 a{\\*\\unknown hidden {nested} text}b}", "ab"},
        {"\\* after text is no destination", "{\\rtf1 {a\\*\\x b}c}", "abc"},
        {"unknown plain word", "{\\rtf1 a\\madeupword12 b}", "ab"},
        {"font table never closed", "{\\rtf1{\\fonttbl{\\f0 Arial;}", ""},
        {"colour index beyond the table", "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf7 x}",
         "x"},
        {"groups nested a hundred thousand deep", "{\\rtf1 " + deep + "}", "deep"},
        {"a skipped group below the depth limit", deepSkip, "abc"},
        {"symbols", "{\\rtf1 a\\~b\\-c\\_d\\emdash\\endash\\bullet\\lquote\\rquote}",
         QString::fromUtf16(u"a\u00A0bc\u2011d\u2014\u2013\u2022\u2018\u2019")},
        {"spaces and double quotes",
         "{\\rtf1 \\ldblquote a\\emspace b\\enspace c\\qmspace d\\rdblquote}",
         QString::fromUtf16(u"\u201Ca\u2003b\u2002c\u2005d\u201D")},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        RtfToDocument(c.rtf, document);
        EXPECT_EQ(document.toRawText(), c.text) << c.name;
    }
}

TEST(RtfReader, TablesGiveColoursAndFamiliesByIndex) {
    QTextDocument document;
    RtfToDocument("{\\rtf1{\\fonttbl{\\f0\\fnil DejaVu Sans Mono;}{\\f3\\fnil\\fcharset134 "
                  "\\u23435?\\u20307? SC;}}{\\colortbl;\\red1\\green2\\blue3;}"
                  "\\cf7 x\\cf1 y\\cf0\\f3 z\\f9 w}",
                  document);
    // An index beyond its table: the automatic colour, the default font.
    EXPECT_EQ(RunWith(document, QStringLiteral("x")).color, std::nullopt);
    EXPECT_EQ(RunWith(document, QStringLiteral("x")).family, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(RunWith(document, QStringLiteral("y")).color, QColor(1, 2, 3));
    EXPECT_EQ(RunWith(document, QStringLiteral("z")).color, std::nullopt);
    EXPECT_EQ(RunWith(document, QStringLiteral("z")).family, QString::fromUtf8("宋体 SC"));
    EXPECT_EQ(RunWith(document, QStringLiteral("w")).family, QString());
}

// The final \par closes the last paragraph instead of starting an empty one. \line becomes U+2028,
// while \page and \sect end paragraphs like \par. A backslash before a line end counts as \par,
// but bare CR and LF are ignored.
TEST(RtfReader, ParagraphMarksAndTheFinalOne) {
    struct Case {
        const char* rtf;
        std::vector<QString> blocks;
    };
    const Case cases[] = {
        {"{\\rtf1 a\\par}", {"a"}},          // the final mark ends "a"
        {"{\\rtf1 a\\par\\par}", {"a", ""}}, // one empty paragraph after it
        {"{\\rtf1 \\par a}", {"", "a"}},     // an empty first paragraph
        {"{\\rtf1 a\\line b\\page c\\sect d}", {QString::fromUtf16(u"a\u2028b"), "c", "d"}},
        {"{\\rtf1 a\\\r\nb}", {"a", "b"}},   // backslash before a line end
        {"{\\rtf1 a\r\nb\rc\nd}", {"abcd"}}, // bare line ends are nothing
    };
    for (const Case& c : cases) {
        QTextDocument document;
        RtfToDocument(c.rtf, document);
        EXPECT_EQ(BlockTexts(document), c.blocks) << c.rtf;
    }
}

} // namespace
