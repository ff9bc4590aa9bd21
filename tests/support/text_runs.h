// Formatted text as runs: the text of a QTextDocument split into pieces of
// one format (bold, italic, underline, size, colour, family), for tests that
// compare what an editor or a reader made of a text.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>
#include <string>
#include <vector>

namespace text_runs {

// A run of text with the formatting the annotation editor offers.
struct TextRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // The default of 12 matches the default font size that Fill sets, so a run built without a
    // size compares equal to what is read back.
    double points = 12;
    std::optional<QColor> color; // none: the automatic colour
    QString family;              // empty: the document's default font

    // Compares every field except text. Paragraphs uses it to join neighbours, and
    // ExpectSameParagraphs uses it to compare runs.
    bool sameFormat(const TextRun& other) const {
        return bold == other.bold && italic == other.italic && underline == other.underline &&
               points == other.points && color == other.color && family == other.family;
    }
};
using Paragraph = std::vector<TextRun>;

// Builds a one-line text for failure messages: the quoted text, the three flags, the size, the
// colour name or "auto", then the family.
inline std::string Describe(const TextRun& run) {
    QString text = QStringLiteral("\"%1\" b%2 i%3 u%4 %5pt %6 %7")
                       .arg(run.text)
                       .arg(run.bold)
                       .arg(run.italic)
                       .arg(run.underline)
                       .arg(run.points)
                       .arg(run.color ? run.color->name() : QStringLiteral("auto"))
                       .arg(run.family);
    return text.toStdString();
}

// The colour and the family are set only when given, so a run without them produces a format with
// no such property. Paragraphs reads that back as none or empty.
inline QTextCharFormat FormatOf(const TextRun& run) {
    QTextCharFormat format;
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.italic);
    format.setFontUnderline(run.underline);
    format.setFontPointSize(run.points);
    if (run.color)
        format.setForeground(*run.color);
    if (!run.family.isEmpty())
        format.setFontFamilies({run.family});
    return format;
}

// Sets the default font to 12 points, then writes each run with its own format. An empty list
// leaves the document's single empty block, which Paragraphs returns as one empty paragraph.
inline void Fill(QTextDocument& document, const std::vector<Paragraph>& paragraphs) {
    QFont font = document.defaultFont();
    font.setPointSize(12);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // The document already starts with one block, so a new block is inserted only between
        // paragraphs.
        if (i > 0)
            cursor.insertBlock();
        for (const TextRun& run : paragraphs[i])
            cursor.insertText(run.text, FormatOf(run));
    }
}

// The runs of each paragraph, neighbours of the same format joined: how
// fragments are cut does not matter, only what the reader sees.
inline std::vector<Paragraph> Paragraphs(const QTextDocument& document) {
    // Used wherever a fragment carries no size of its own, which shows up as fontPointSize() of 0.
    const double defaultPoints = document.defaultFont().pointSizeF();
    const QString defaultFamily = document.defaultFont().family();
    std::vector<Paragraph> paragraphs;
    // Each block becomes one paragraph, and empty blocks become empty paragraphs.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Paragraph paragraph;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            TextRun run;
            run.text = it.fragment().text();
            // DemiBold and anything heavier count as bold.
            run.bold = format.fontWeight() >= QFont::DemiBold;
            run.italic = format.fontItalic();
            run.underline = format.fontUnderline();
            run.points = format.fontPointSize() > 0 ? format.fontPointSize() : defaultPoints;
            // Only an explicit foreground property gives a colour; without one the run stays
            // automatic.
            if (format.hasProperty(QTextFormat::ForegroundBrush))
                run.color = format.foreground().color();
            const QStringList families = format.fontFamilies().toStringList();
            run.family = families.isEmpty() ? QString() : families.first();
            // Naming the default family explicitly is treated the same as naming none.
            if (run.family == defaultFamily)
                run.family.clear();
            // A fragment with the same format as the previous run extends that run. For example,
            // "ab" bold followed by "c" bold reads as one run, "abc".
            if (!paragraph.empty() && paragraph.back().sameFormat(run))
                paragraph.back().text += run.text;
            else
                paragraph.push_back(run);
        }
        paragraphs.push_back(paragraph);
    }
    return paragraphs;
}

inline void ExpectSameParagraphs(const std::vector<Paragraph>& expected,
                                 const std::vector<Paragraph>& actual) {
    // ASSERT stops at a count mismatch, before indexing past the shorter list.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t p = 0; p < expected.size(); ++p) {
        ASSERT_EQ(expected[p].size(), actual[p].size()) << "paragraph " << p;
        for (size_t r = 0; r < expected[p].size(); ++r) {
            const TextRun& e = expected[p][r];
            const TextRun& a = actual[p][r];
            EXPECT_TRUE(e.text == a.text && e.sameFormat(a))
                << "paragraph " << p << " run " << r << ": expected " << Describe(e) << ", read "
                << Describe(a);
        }
    }
}

} // namespace text_runs
