/*
 * Turns a QTextDocument into RTF bytes in one pass. write() walks every block and fragment,
 * reduces each fragment's character format to a RunFormat with formatOf(), and lets switchFormat()
 * emit only the control words that differ from the previous run before appendText() escapes the
 * text. formatOf() fills the font and colour tables while the body is built, so the header holding
 * both tables is put together after the body and placed in front of it. Font 0 is the document's
 * default font, added by the constructor.
 */
#include "formats/rtf_common.h"
#include "formats/rtf_text.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

using namespace rtf;

namespace {

class RtfWriter {
public:
    explicit RtfWriter(const QTextDocument& document) : document_(document) {
        defaultFont_ = document.defaultFont().family();
        const double points = document.defaultFont().pointSizeF();
        // A default font with no point size (zero or negative) falls back to DefaultHalfPoints, so
        // the opening \fs always carries a usable value.
        defaultHalfPoints_ = points > 0 ? HalfPoints(points) : DefaultHalfPoints;
        fonts_ << defaultFont_;
    }

    QByteArray write() {
        QByteArray body;
        // The opening words set the default font and size; runs then write
        // only what changes.
        body += "\\viewkind4\\uc1\\pard\\f0\\fs" + QByteArray::number(defaultHalfPoints_);
        // current starts at the size named by the opening \fs, so a run in the default size writes
        // no \fs of its own.
        RunFormat current;
        current.halfPoints = defaultHalfPoints_;
        // True at the start because the opening words end in the number after \fs, and the first
        // text must not run into it.
        bool delimiterNeeded = true;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                const RunFormat format = formatOf(fragment.charFormat());
                // OR-ed in rather than assigned, so a delimiter still owed by an earlier \tab or
                // \line is not forgotten when this run changes nothing.
                delimiterNeeded |= switchFormat(current, format, body);
                current = format;
                appendText(fragment.text(), body, delimiterNeeded);
            }
            // current is not reset here, so formatting carries across paragraphs and only changes
            // are written. The line break after \par already ends the control word, so the next
            // text needs no space.
            body += "\\par\r\n";
            delimiterNeeded = false;
        }

        // Built only now because formatOf() adds fonts and colours while the body is written;
        // \deff0 names font 0, the default font from the constructor.
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i) {
            rtf += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            // A local flag, since the space after \fcharset0 already ends that control word before
            // the name starts.
            bool unusedDelimiter = false;
            // A semicolon would end the name early.
            appendText(QString(fonts_[i]).remove(u';'), rtf, unusedDelimiter);
            rtf += ";}";
        }
        // The lone semicolon is an empty entry 0, the automatic colour, which is why formatOf()
        // stores colour indices one higher than their place in colors_.
        rtf += "}\r\n{\\colortbl ;";
        for (const QColor& color : colors_)
            rtf += "\\red" + QByteArray::number(color.red()) + "\\green" +
                   QByteArray::number(color.green()) + "\\blue" + QByteArray::number(color.blue()) +
                   ";";
        rtf += "}\r\n";
        rtf += body;
        rtf += "}\r\n";
        return rtf;
    }

private:
    // Doubles, clamps to [2, MaxHalfPoints], then rounds: 10.5 pt gives 21, 0.4 pt gives 2.
    static int HalfPoints(double points) {
        return static_cast<int>(std::lround(std::clamp(points * 2, 2.0, double(MaxHalfPoints))));
    }

    RunFormat formatOf(const QTextCharFormat& format) {
        RunFormat run;
        // DemiBold and every heavier weight count as bold.
        run.bold = format.fontWeight() >= QFont::DemiBold;
        run.italic = format.fontItalic();
        run.underline = format.fontUnderline();
        const double points = format.fontPointSize();
        run.halfPoints = points > 0 ? HalfPoints(points) : defaultHalfPoints_;
        // Only a format with an explicit, visible foreground brush adds a colour entry.
        if (format.hasProperty(QTextFormat::ForegroundBrush) &&
            format.foreground().style() != Qt::NoBrush) {
            const QColor color = format.foreground().color().toRgb();
            // RTF colours have no alpha, so colours that differ only in alpha share one table
            // entry.
            const QColor opaque(color.red(), color.green(), color.blue());
            int index = colors_.indexOf(opaque);
            if (index < 0) {
                colors_ << opaque;
                index = static_cast<int>(colors_.size()) - 1;
            }
            run.colorIndex = index + 1;
        }
        const QStringList families = format.fontFamilies().toStringList();
        // Only the first family is kept; a format with none uses the default font, index 0.
        const QString family = families.isEmpty() ? defaultFont_ : families.first();
        int fontIndex = fonts_.indexOf(family);
        if (fontIndex < 0) {
            fonts_ << family;
            fontIndex = static_cast<int>(fonts_.size()) - 1;
        }
        run.fontIndex = fontIndex;
        return run;
    }

    // Writes the control words that turn `from` into `to`; true when a
    // delimiter must separate them from following text.
    static bool switchFormat(const RunFormat& from, const RunFormat& to, QByteArray& out) {
        // The size before writing tells whether anything was added. Going from plain to bold
        // italic writes "\b\i" and returns true.
        const qsizetype before = out.size();
        if (from.bold != to.bold)
            out += to.bold ? "\\b" : "\\b0";
        if (from.italic != to.italic)
            out += to.italic ? "\\i" : "\\i0";
        if (from.underline != to.underline)
            out += to.underline ? "\\ul" : "\\ulnone";
        if (from.fontIndex != to.fontIndex)
            out += "\\f" + QByteArray::number(to.fontIndex);
        if (from.halfPoints != to.halfPoints)
            out += "\\fs" + QByteArray::number(to.halfPoints);
        if (from.colorIndex != to.colorIndex)
            out += "\\cf" + QByteArray::number(to.colorIndex);
        return out.size() != before;
    }

    // Text with \, { and } escaped, tabs and line breaks as control words and
    // everything outside printable ASCII as \uN with a fallback character.
    // `delimiterNeeded`: the last thing written was a control word whose
    // delimiting space has not been written yet.
    static void appendText(const QString& text, QByteArray& out, bool& delimiterNeeded) {
        // Every control word written here leaves a delimiter owed to the next printable character.
        const auto word = [&](const char* control) {
            out += control;
            delimiterNeeded = true;
        };
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            if (c == u'\t') {
                word("\\tab");
            } else if (c == QChar::LineSeparator || c == u'\n' || c == QChar::ParagraphSeparator) {
                word("\\line");
            } else if (c >= 0x20 && c < 0x7F) {
                if (delimiterNeeded) {
                    out += ' ';
                    delimiterNeeded = false;
                }
                if (c == u'\\' || c == u'{' || c == u'}')
                    out += '\\';
                out += char(c);
            } else if (IsDroppedControl(c)) {
                continue;
            } else {
                // \u takes a signed 16-bit number.
                out += "\\u" + QByteArray::number(int(int16_t(c)));
                const std::optional<uint8_t> fallback =
                    qc.isSurrogate() ? std::nullopt : ToCp1252(c);
                if (fallback && *fallback >= 0x80) {
                    static const char Hex[] = "0123456789abcdef";
                    out += "\\'";
                    out += Hex[*fallback >> 4];
                    out += Hex[*fallback & 15];
                } else {
                    out += '?';
                }
                delimiterNeeded = false;
            }
        }
    }

    const QTextDocument& document_;
    QString defaultFont_;
    int defaultHalfPoints_ = DefaultHalfPoints;
    // The position in fonts_ is the \f index and the position in colors_ plus one is the \cf
    // index, so neither list may be reordered.
    QStringList fonts_;
    QList<QColor> colors_;
};

} // namespace

QByteArray RtfFromDocument(const QTextDocument& document) {
    // A fresh writer per call, because the font and colour tables build up inside one writer.
    return RtfWriter(document).write();
}
