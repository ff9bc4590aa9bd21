#include "document/rtf_text.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Code page 1252: bytes 0x80 to 0x9F; the rest equals Latin-1. Undefined
// bytes map to themselves, as Windows' own conversion does.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only bytes 0x80 to 0x9F are looked up in the table; every other byte is its own code point, e.g.
// 0xE9 gives U+00E9.
char16_t FromCp1252(uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F ? Cp1252High[byte - 0x80] : char16_t(byte);
}

std::optional<uint8_t> ToCp1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return uint8_t(c);
    for (size_t i = 0; i < Cp1252High.size(); ++i)
        if (Cp1252High[i] == c && c > 0xFF)
            return uint8_t(0x80 + i);
    return std::nullopt;
}

// Control characters have no place in the text; tabs do.
bool IsDroppedControl(char16_t c) {
    // Line feeds count as dropped here, so callers that keep them test for them before asking.
    return (c < 0x20 && c != u'\t') || c == 0x7F;
}

// RTF's default font size is 12 points (\fs24).
constexpr int DefaultHalfPoints = 24;
// Sizes a rich-edit control accepts: 1 to 1638 points.
constexpr int MaxHalfPoints = 3276;

// ---------------------------------------------------------------- writer

struct RunFormat {
    // The formatting carried per run by both writer and reader; the defaulted equality decides
    // when control words are written or pending text is flushed.
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = DefaultHalfPoints;
    int colorIndex = 0; // 0: the automatic colour
    // Index into the font table: the writer's fonts_ position, or the \fN number when reading.
    int fontIndex = 0;
    bool operator==(const RunFormat&) const = default;
};

// Meant for one write(). The body is built first because formatOf grows fonts_ and colors_ while
// walking the runs, and only then are the tables put in front of it.
class RtfWriter {
public:
    explicit RtfWriter(const QTextDocument& document) : document_(document) {
        defaultFont_ = document.defaultFont().family();
        const double points = document.defaultFont().pointSizeF();
        // A default font without a point size (pointSizeF is -1 for pixel-sized fonts) falls back
        // to 12 points.
        defaultHalfPoints_ = points > 0 ? HalfPoints(points) : DefaultHalfPoints;
        // Font 0 is always the document default, matching \deff0 and the \f0 in the body's opening
        // words.
        fonts_ << defaultFont_;
    }

    QByteArray write() {
        QByteArray body;
        // The opening words set the default font and size; runs then write
        // only what changes.
        body += "\\viewkind4\\uc1\\pard\\f0\\fs" + QByteArray::number(defaultHalfPoints_);
        // current starts as the state the opening words set, so the first run writes only what
        // differs from it.
        RunFormat current;
        current.halfPoints = defaultHalfPoints_;
        // True because \fsN has just been written with no space after it.
        bool delimiterNeeded = true;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                const RunFormat format = formatOf(fragment.charFormat());
                // The |= keeps a delimiter still owed from earlier words even when this run
                // changes nothing.
                delimiterNeeded |= switchFormat(current, format, body);
                current = format;
                appendText(fragment.text(), body, delimiterNeeded);
            }
            // The line end after \par delimits the word, so the next text needs no space. The last
            // block gets a \par too, which the reader's final-mark rule turns back into no extra
            // paragraph.
            body += "\\par\r\n";
            delimiterNeeded = false;
        }

        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i) {
            // Every font is declared \fnil with \fcharset0, whatever its real family or charset.
            rtf += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            bool unusedDelimiter = false;
            // A semicolon would end the name early.
            appendText(QString(fonts_[i]).remove(u';'), rtf, unusedDelimiter);
            rtf += ";}";
        }
        // The leading ';' is empty entry 0, the automatic colour, so colors_[i] is referred to as
        // \cf(i+1).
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
    // Doubles, rounds and clamps to 2..3276: 10.5 pt gives 21, 0.4 pt gives 2, 2000 pt gives 3276.
    static int HalfPoints(double points) {
        return static_cast<int>(std::lround(std::clamp(points * 2, 2.0, double(MaxHalfPoints))));
    }

    // Maps a Qt character format to a run. New colours and families are registered in the tables
    // as a side effect, and a later run with the same colour reuses its index.
    RunFormat formatOf(const QTextCharFormat& format) {
        RunFormat run;
        // DemiBold or heavier counts as bold; any other weight is written as not bold.
        run.bold = format.fontWeight() >= QFont::DemiBold;
        run.italic = format.fontItalic();
        run.underline = format.fontUnderline();
        const double points = format.fontPointSize();
        run.halfPoints = points > 0 ? HalfPoints(points) : defaultHalfPoints_;
        // Only an explicit foreground brush with a style gives a colour; otherwise colorIndex
        // stays 0.
        if (format.hasProperty(QTextFormat::ForegroundBrush) &&
            format.foreground().style() != Qt::NoBrush) {
            const QColor color = format.foreground().color().toRgb();
            // Alpha is dropped, so colours differing only in transparency share one table entry.
            const QColor opaque(color.red(), color.green(), color.blue());
            int index = colors_.indexOf(opaque);
            if (index < 0) {
                colors_ << opaque;
                index = static_cast<int>(colors_.size()) - 1;
            }
            run.colorIndex = index + 1;
        }
        const QStringList families = format.fontFamilies().toStringList();
        // A run without families uses the default font, index 0.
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
        // Comparing sizes makes the result true exactly when at least one word was written, e.g.
        // plain 12 pt to bold 14 pt writes \b\fs28 and returns true.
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
        // Tab and line-break words leave a space owed, and the next printable character pays it.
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
                // The fallback closes the escape, so no space is owed after it.
                delimiterNeeded = false;
            }
        }
    }

    // A reference: the document must outlive the writer, which RtfFromDocument uses within one
    // expression.
    const QTextDocument& document_;
    QString defaultFont_;
    int defaultHalfPoints_ = DefaultHalfPoints;
    // A family's position here is its \fN number; the list only grows while the body is built.
    QStringList fonts_;
    // Entry i is written as colour i+1.
    QList<QColor> colors_;
};

// ---------------------------------------------------------------- reader

// Deeper groups are read as if their braces were not there: the text stays,
// the reader's state stays bounded.
constexpr int MaxGroupDepth = 256;
// Table entries beyond these are ignored; no file needs more.
constexpr int MaxTableEntries = 4096;
// Characters kept of one font name; later ones are dropped.
constexpr int MaxFontNameLength = 256;

// Where read bytes go. It is set by \fonttbl and \colortbl inside the group's state, so closing
// that group returns to the enclosing destination.
enum class Destination {
    Text,      // the document's text
    FontTable, // font entries: \fN name;
    ColorTable,
};

// Everything a group restores when it closes: saved on stack_ when the group opens, and put back
// at its closing brace.
struct ReaderState {
    RunFormat format;
    Destination destination = Destination::Text;
    int fallbackCount = 1; // \ucN: characters after \uN meant for old readers
};

// Text collects in pending_ and flush() inserts it whenever the format is about to change, a group
// with another format closes, a paragraph mark arrives, or reading ends.
class RtfReader {
public:
    // The cursor starts at the document's start; RtfToDocument clears the document first, so text
    // goes in in reading order.
    RtfReader(const QByteArray& rtf, QTextDocument& document) : input_(rtf), cursor_(&document) {}

    void read(qsizetype start) {
        position_ = start;
        // Depth is capped at MaxGroupDepth, beyond which stack_ stops growing.
        stack_.reserve(64);
        // Starts at 12 points, as RTF defines, not at the document's default size.
        state_.format.halfPoints = DefaultHalfPoints;
        // The outermost group is the document; whatever follows it is not.
        while (position_ < input_.size()) {
            const char c = input_[position_];
            if (c == '{') {
                ++position_;
                openGroup();
            } else if (c == '}') {
                ++position_;
                if (!closeGroup())
                    break;
            } else if (c == '\\') {
                ++position_;
                readControl();
            } else {
                ++position_;
                // Raw CR and LF are not text; paragraph marks come from \par or a backslash before
                // the line end.
                if (c != '\r' && c != '\n') {
                    atGroupStart_ = false;
                    // Text bytes are taken as code page 1252 whatever \ansicpg says.
                    characterByte(uint8_t(c));
                }
            }
        }
        // Text still pending at the end, or when the outermost group closed, goes in with the
        // current format.
        flush();
        // The last paragraph mark ends the last paragraph; the ones before
        // it stand for empty paragraphs.
        for (; paragraphsPending_ > 1; --paragraphsPending_)
            cursor_.insertBlock();
    }

private:
    // ---- groups

    void openGroup() {
        pendingFallback_ = 0;
        // Inside a skipped group only the depth is counted, so that its matching brace can be
        // found.
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        atGroupStart_ = true;
        // Past the limit nothing is pushed: the inner group shares its parent's state, so a format
        // set inside it lasts after its closing brace.
        if (stack_.size() >= MaxGroupDepth) {
            ++flatDepth_;
            return;
        }
        stack_.push_back(state_);
    }

    // False once the outermost group has closed.
    bool closeGroup() {
        atGroupStart_ = false;
        pendingFallback_ = 0;
        if (skipDepth_ > 0) {
            // Inner braces of a skipped group only count down.
            if (--skipDepth_ > 0)
                return true;
            // A skipped group opened past the depth limit pushed no state, so there is nothing to
            // pop.
            if (skipFlat_) {
                skipFlat_ = false;
                --flatDepth_;
                return true;
            }
            // A skipped group's state was pushed when it opened.
        } else if (flatDepth_ > 0) {
            --flatDepth_;
            return true;
        }
        // A closing brace with no open group also ends reading.
        if (stack_.empty())
            return false;
        // A font entry without a trailing semicolon, as in {\f1 Arial}, is completed when its
        // group closes.
        if (state_.destination == Destination::FontTable ||
            state_.destination == Destination::ColorTable)
            finishTableEntry();
        // The group's text keeps the group's format.
        if (!(stack_.back().format == state_.format))
            flush();
        state_ = stack_.back();
        stack_.pop_back();
        // Popping the outermost group empties the stack and stops read().
        return !stack_.empty();
    }

    // Skips the group that is open now, up to its closing brace.
    void skipGroup() {
        // Text before the skipped group goes in with the format then in force.
        flush();
        // The group is already open, and pushed unless flat, so depth 1 stands for it and its own
        // closing brace undoes the push.
        skipDepth_ = 1;
        // flatDepth_ above zero means stack_ is full, so the group just opened is one of the
        // unpushed ones.
        skipFlat_ = flatDepth_ > 0;
        atGroupStart_ = false;
    }

    // ---- control words

    void readControl() {
        // A lone backslash at the end of the input is ignored.
        if (position_ >= input_.size())
            return;
        const char c = input_[position_];
        if (!IsLetter(c)) {
            ++position_;
            controlSymbol(c);
            return;
        }
        const qsizetype start = position_;
        // At most 32 letters form the word; a 40-letter word is compared by its first 32 and so
        // matches nothing known.
        while (position_ < input_.size() && IsLetter(input_[position_]) && position_ - start < 32)
            ++position_;
        const QByteArray word = input_.mid(start, position_ - start);
        // Leftover letters of an over-long word are ignored with it.
        while (position_ < input_.size() && IsLetter(input_[position_]))
            ++position_;
        std::optional<int64_t> parameter;
        bool negative = false;
        // A minus counts only before a digit; otherwise it stays in the input as text.
        if (position_ < input_.size() && input_[position_] == '-' &&
            position_ + 1 < input_.size() && IsDigit(input_[position_ + 1])) {
            negative = true;
            ++position_;
        }
        if (position_ < input_.size() && IsDigit(input_[position_])) {
            int64_t value = 0;
            while (position_ < input_.size() && IsDigit(input_[position_])) {
                // Saturates: absurd numbers stay absurd but finite.
                value = std::min<int64_t>(value * 10 + (input_[position_] - '0'),
                                          int64_t(std::numeric_limits<int32_t>::max()) + 1);
                ++position_;
            }
            parameter = negative ? -value : value;
        }
        if (position_ < input_.size() && input_[position_] == ' ')
            ++position_; // the delimiter belongs to the word
        const bool groupStart = atGroupStart_;
        atGroupStart_ = false;
        // In a skipped group words do nothing, but \binN still skips its N raw bytes, so braces
        // inside binary data are not counted.
        if (skipDepth_ > 0) {
            if (word == "bin" && parameter)
                skipBinary(*parameter);
            return;
        }
        controlWord(word, parameter, groupStart);
    }

    void controlSymbol(char c) {
        const bool groupStart = atGroupStart_;
        atGroupStart_ = false;
        if (skipDepth_ > 0) {
            if (c == '\'')
                skipHexDigits();
            return;
        }
        switch (c) {
        case '*':
            // An ignorable destination: readers skip what they do not know,
            // and this reader knows none of them.
            if (groupStart && !stack_.empty())
                skipGroup();
            return;
        case '\'': {
            const std::optional<uint8_t> byte = readHexByte();
            // Bytes from \'hh count as hex, so \'09 keeps a tab that a raw tab byte would lose; a
            // malformed escape yields nothing.
            if (byte)
                characterByte(*byte, true);
            return;
        }
        case '\\':
        case '{':
        case '}':
            characterByte(uint8_t(c));
            return;
        case '~':
            character(u'\u00A0');
            return;
        case '_':
            character(u'\u2011');
            return;
        case '-': // optional hyphen: only shown at a line end
            return;
        case '\r':
        case '\n': // a backslash before a line end is a paragraph mark
            paragraph();
            return;
        case '\t':
            character(u'\t');
            return;
        default:
            return;
        }
    }

    void controlWord(const QByteArray& word, std::optional<int64_t> parameter, bool groupStart) {
        // \b and \b1 turn on, \b0 turns off.
        const auto flag = [&parameter] { return !parameter || *parameter != 0; };
        // Parameters are clamped into int, and a missing one reads as 0.
        const int value =
            parameter ? int(std::clamp<int64_t>(*parameter, INT32_MIN, INT32_MAX)) : 0;

        // Destinations whose text is not the document's.
        static const char* const Skipped[] = {
            "stylesheet",   "info",
            "pict",         "object",
            "header",       "headerl",
            "headerr",      "headerf",
            "footer",       "footerl",
            "footerr",      "footerf",
            "fldinst",      "footnote",
            "annotation",   "xe",
            "tc",           "txe",
            "themedata",    "colorschememapping",
            "latentstyles", "datastore",
            "listtable",    "listoverridetable",
            "rsidtbl",      "generator",
            "revtbl",       "filetbl",
            "pgdsctbl",     "bkmkstart",
            "bkmkend",      "private",
            "pnseclvl",     "xmlnstbl",
            "mmathPr",      "userprops",
            "nonshppict",   "shppict",
            "atnid",        "atnauthor",
            "template",     "operator",
            "company",      "title",
            "subject",      "author",
            "keywords",     "comment",
            "doccomm",      "wgrffmtfilter",
            "ftnsep",       "ftnsepc",
            "aftnsep",      "aftnsepc",
            "ftncn",        "aftncn",
            "sp",           "sv",
            "sn",
        };
        // These words skip a group only as its first word, e.g. {\info ...}; elsewhere they fall
        // through and have no effect.
        if (groupStart) {
            for (const char* name : Skipped) {
                if (word == name) {
                    // The outermost group is never skipped, so the whole document cannot vanish.
                    if (!stack_.empty())
                        skipGroup();
                    return;
                }
            }
        }
        if (word == "fonttbl") {
            flush();
            // The destination lives in state_, so the table's closing brace ends it.
            state_.destination = Destination::FontTable;
            return;
        }
        if (word == "colortbl") {
            flush();
            state_.destination = Destination::ColorTable;
            // Discards components given before the table began.
            colorEntry_ = {};
            return;
        }
        if (word == "bin") {
            // \bin without a number skips nothing.
            skipBinary(parameter.value_or(0));
            return;
        }
        // Unicode characters, also in font names.
        if (word == "u") {
            if (!parameter)
                return;
            // The parameter is a signed 16-bit number; larger ones are damage.
            const int64_t code = *parameter < 0 ? *parameter + 65536 : *parameter;
            if (code >= 0 && code <= 0xFFFF)
                character(char16_t(code));
            else
                character(QChar::ReplacementCharacter);
            pendingFallback_ = state_.fallbackCount;
            return;
        }
        if (word == "uc") {
            state_.fallbackCount = std::clamp(value, 0, 16);
            return;
        }
        if (state_.destination == Destination::FontTable) {
            // \fN starts a new entry and completes the previous one if it lacked its semicolon;
            // every other word in the table is ignored.
            if (word == "f" && parameter) {
                finishTableEntry();
                tableFont_ = value;
            }
            return;
        }
        if (state_.destination == Destination::ColorTable) {
            // Components are clamped to 0..255; any other word in the colour table is ignored.
            if (word == "red")
                colorEntry_.red = std::clamp(value, 0, 255);
            else if (word == "green")
                colorEntry_.green = std::clamp(value, 0, 255);
            else if (word == "blue")
                colorEntry_.blue = std::clamp(value, 0, 255);
            return;
        }
        if (pendingFallback_ > 0) {
            --pendingFallback_; // a control word standing in for a \u character
            return;
        }

        RunFormat& format = state_.format;
        // Section, page and row ends become paragraph breaks; table cells become tabs.
        if (word == "par" || word == "sect" || word == "page" || word == "row") {
            paragraph();
        } else if (word == "line") {
            character(QChar::LineSeparator);
        } else if (word == "tab" || word == "cell") {
            character(u'\t');
        } else if (word == "b") {
            setFormat(&RunFormat::bold, flag());
        } else if (word == "i") {
            setFormat(&RunFormat::italic, flag());
        } else if (word == "ul" || word == "uld" || word == "uldash" || word == "uldashd" ||
                   word == "uldashdd" || word == "uldb" || word == "ulhwave" || word == "ulth" ||
                   word == "ulw" || word == "ulwave" || word == "ulthd" || word == "ulthdash") {
            setFormat(&RunFormat::underline, flag());
        } else if (word == "ulnone") {
            setFormat(&RunFormat::underline, false);
        } else if (word == "fs") {
            // \fs alone resets to 12 points; values stay within 1 to 1638 points.
            setFormat(&RunFormat::halfPoints,
                      parameter ? std::clamp(value, 2, MaxHalfPoints) : DefaultHalfPoints);
        } else if (word == "cf") {
            // Negative numbers become 0, the automatic colour; numbers past the table get no
            // colour when inserted.
            setFormat(&RunFormat::colorIndex, std::max(value, 0));
        } else if (word == "f") {
            setFormat(&RunFormat::fontIndex, value);
        } else if (word == "deff") {
            // \deff also sets the font that \plain returns to.
            defaultFont_ = value;
            format.fontIndex = value;
        } else if (word == "plain") {
            // \plain resets bold, italic, underline and colour, sets 12 points and the \deff font;
            // flushing first keeps pending text in its old format.
            RunFormat plain;
            plain.fontIndex = defaultFont_;
            if (!(plain == format)) {
                flush();
                format = plain;
            }
        } else if (word == "emdash") {
            character(u'\u2014');
        } else if (word == "endash") {
            character(u'\u2013');
        } else if (word == "emspace") {
            character(u'\u2003');
        } else if (word == "enspace") {
            character(u'\u2002');
        } else if (word == "qmspace") {
            character(u'\u2005');
        } else if (word == "bullet") {
            character(u'\u2022');
        } else if (word == "lquote") {
            character(u'\u2018');
        } else if (word == "rquote") {
            character(u'\u2019');
        } else if (word == "ldblquote") {
            character(u'\u201C');
        } else if (word == "rdblquote") {
            character(u'\u201D');
        }
        pendingFallback_ = 0;
    }

    // Changes one field. Pending text is flushed only on a real change, so repeated words such as
    // \b\b leave a single run.
    template <typename T> void setFormat(T RunFormat::*field, T value) {
        if (state_.format.*field == value)
            return;
        flush();
        state_.format.*field = value;
    }

    // ---- characters

    // A text byte, or the byte of \'hh; both are code page 1252.
    void characterByte(uint8_t byte, bool hex = false) {
        // Raw text inside a skipped group is dropped.
        if (skipDepth_ > 0)
            return;
        if (pendingFallback_ > 0) {
            --pendingFallback_;
            return;
        }
        const char16_t c = FromCp1252(byte);
        switch (state_.destination) {
        case Destination::Text:
            // A raw tab byte is dropped, while a tab from \'09, \tab or \cell is kept.
            if (IsDroppedControl(c) || (c == u'\t' && !hex))
                return;
            pending_ += QChar(c);
            return;
        case Destination::FontTable:
            // ';' ends a font entry, and control characters never enter the name.
            if (c == u';')
                finishTableEntry();
            else if (tableFontName_.size() < MaxFontNameLength && c >= 0x20)
                tableFontName_ += QChar(c);
            return;
        case Destination::ColorTable:
            // Every ';' completes one colour, including the leading empty one, so colour N lands
            // at index N of colors_.
            if (c == u';')
                finishColor();
            return;
        }
    }

    // A character that stands for itself (\u, \tab, \emdash...).
    void character(char16_t c) {
        if (IsDroppedControl(c))
            return;
        if (state_.destination == Destination::FontTable) {
            if (tableFontName_.size() < MaxFontNameLength)
                tableFontName_ += QChar(c);
            return;
        }
        if (state_.destination != Destination::Text)
            return;
        pending_ += QChar(c);
    }

    void paragraph() {
        // Paragraph marks inside a font or colour table are ignored.
        if (state_.destination != Destination::Text)
            return;
        flush();
        // A paragraph mark ends its paragraph; the next one starts only when
        // more text follows, so the final mark makes no empty paragraph.
        ++paragraphsPending_;
    }

    void finishTableEntry() {
        if (state_.destination == Destination::FontTable) {
            // An entry is kept only after its \fN. The 4096 cap counts distinct numbers, and a
            // repeated number replaces the earlier name.
            if (tableFont_ && fonts_.size() < MaxTableEntries) {
                QString name = tableFontName_.trimmed();
                if (name.endsWith(u';'))
                    name.chop(1);
                if (!name.isEmpty())
                    fonts_.insert(*tableFont_, name);
            }
            tableFont_.reset();
            tableFontName_.clear();
        }
    }

    // An entry with no component stays nullopt, so a \cf pointing at it gives no colour.
    void finishColor() {
        if (colors_.size() < MaxTableEntries)
            colors_.push_back(colorEntry_.isSet() ? std::optional<QColor>(colorEntry_.color())
                                                  : std::nullopt);
        colorEntry_ = {};
    }

    // Inserts the text gathered under the current format.
    void flush() {
        if (pending_.isEmpty())
            return;
        // Paragraph breaks are inserted only once text follows them, so marks not followed by text
        // go in only through the loop at the end of read().
        for (; paragraphsPending_ > 0; --paragraphsPending_)
            cursor_.insertBlock();
        // Pairs of surrogates make one character; lone halves are damage.
        for (qsizetype i = 0; i < pending_.size(); ++i) {
            const QChar c = pending_[i];
            if (c.isHighSurrogate() && i + 1 < pending_.size() && pending_[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                pending_[i] = QChar::ReplacementCharacter;
        }
        cursor_.insertText(pending_, charFormat(state_.format));
        pending_.clear();
    }

    // Bold, italic, underline and size are always set, e.g. a non-bold run gets Normal weight and
    // 21 half-points become 10.5 points. Font and colour are set only when their tables know the
    // index.
    QTextCharFormat charFormat(const RunFormat& run) const {
        QTextCharFormat format;
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.italic);
        format.setFontUnderline(run.underline);
        format.setFontPointSize(run.halfPoints / 2.0);
        const auto font = fonts_.constFind(run.fontIndex);
        if (font != fonts_.cend())
            format.setFontFamilies({*font});
        // Index 0 and unknown or unset entries leave the foreground unset, which is the automatic
        // colour.
        if (run.colorIndex > 0 && run.colorIndex < static_cast<int>(colors_.size()) &&
            colors_[size_t(run.colorIndex)])
            format.setForeground(*colors_[size_t(run.colorIndex)]);
        return format;
    }

    // Clamped to what remains of the input, so a huge or negative count neither runs past the end
    // nor moves backwards.
    void skipBinary(int64_t count) {
        position_ +=
            static_cast<qsizetype>(std::clamp<int64_t>(count, 0, input_.size() - position_));
    }

    // Needs two hex digits. On a bad one it returns nullopt with the valid digits already
    // consumed, so \'4g drops the 4 and reads g as text.
    std::optional<uint8_t> readHexByte() {
        int value = 0;
        for (int digit = 0; digit < 2; ++digit) {
            if (position_ >= input_.size())
                return std::nullopt;
            const int d = HexValue(input_[position_]);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + d;
            ++position_;
        }
        return uint8_t(value);
    }
    // Consumes up to two hex digits without using them.
    void skipHexDigits() {
        for (int digit = 0;
             digit < 2 && position_ < input_.size() && HexValue(input_[position_]) >= 0; ++digit)
            ++position_;
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int HexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    struct ColorEntry {
        // -1 marks a component not given. isSet is true once any is given, and color() turns
        // missing ones into 0, e.g. \red255; gives (255, 0, 0).
        int red = -1, green = -1, blue = -1;
        bool isSet() const { return red >= 0 || green >= 0 || blue >= 0; }
        QColor color() const {
            return QColor(std::max(red, 0), std::max(green, 0), std::max(blue, 0));
        }
    };

    // A reference, so the caller's byte array must outlive read().
    const QByteArray& input_;
    qsizetype position_ = 0;
    // Inserts at its position and moves past each insert, so text goes in in document order.
    QTextCursor cursor_;
    ReaderState state_;
    std::vector<ReaderState> stack_;
    int skipDepth_ = 0;         // > 0 inside a skipped group
    int flatDepth_ = 0;         // groups opened beyond MaxGroupDepth
    bool skipFlat_ = false;     // the skipped group is one of those
    bool atGroupStart_ = false; // nothing read yet in the group just opened
    int pendingFallback_ = 0;   // fallback characters of the last \u still to skip
    QString pending_;           // text not yet inserted
    int paragraphsPending_ = 0; // paragraph marks not yet followed by text
    // Font number set by \deff, which \plain returns to.
    int defaultFont_ = 0;
    // Font names by their \fN number, taken from the font table.
    QHash<int, QString> fonts_;
    // Number of the font entry being read; empty until its \fN is seen.
    std::optional<int> tableFont_;
    QString tableFontName_;
    // Indexed by \cf number; nullopt for entries with no components.
    std::vector<std::optional<QColor>> colors_;
    ColorEntry colorEntry_;
};

// Where the RTF group starts, after leading blanks; nullopt for other text.
std::optional<qsizetype> RtfStart(const QByteArray& bytes) {
    // E.g. "\r\n  {\rtf1..." gives 4.
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    // Only the five bytes {\rtf are checked; the version number is not.
    if (bytes.mid(i, 5) != "{\\rtf")
        return std::nullopt;
    return i;
}

// Text that is not RTF, as UTF-8 with any kind of line end; other control
// characters are dropped, as RTF text drops them.
QString PlainText(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // CR LF and a lone CR both become one LF, e.g. a\r\nb\rc gives three lines.
        if (c == u'\r') {
            plain += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n' || !IsDroppedControl(c.unicode())) {
            plain += c;
        }
    }
    return plain;
}

} // namespace

// Each call builds a fresh writer, so table indexes start from 0 every time.
QByteArray RtfFromDocument(const QTextDocument& document) {
    return RtfWriter(document).write();
}

void RtfToDocument(const QByteArray& rtf, QTextDocument& document) {
    // Clearing first makes this a replacement and lets the reader's cursor start at position 0.
    document.clear();
    const std::optional<qsizetype> start = RtfStart(rtf);
    if (!start) {
        // Anything that does not start with an RTF group after leading blanks is taken as plain
        // text.
        document.setPlainText(PlainText(rtf));
        return;
    }
    RtfReader(rtf, document).read(*start);
}
