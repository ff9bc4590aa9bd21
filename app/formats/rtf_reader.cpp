#include "formats/rtf_common.h"
#include "formats/rtf_text.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

using namespace rtf;

namespace {

// Deeper groups are read as if their braces were not there: the text stays,
// the reader's state stays bounded.
constexpr int MaxGroupDepth = 256;
// Table entries beyond these are ignored; no file needs more.
constexpr int MaxTableEntries = 4096;
// Each font name keeps at most this many characters; the rest of the name is dropped.
constexpr int MaxFontNameLength = 256;

// Where the text read in the current group goes; it travels in ReaderState, so \fonttbl or
// \colortbl switches it only until that group's closing brace.
enum class Destination {
    Text,      // the document's text
    FontTable, // font entries: \fN name;
    ColorTable,
};

struct ReaderState {
    RunFormat format;
    Destination destination = Destination::Text;
    int fallbackCount = 1; // \ucN: characters after \uN meant for old readers
};

// Control words that stand for one character.
std::optional<char16_t> SymbolWord(const QByteArray& word) {
    // Searched in order; a word not in this table yields nullopt, and controlWord then ignores it.
    static constexpr struct {
        const char* word;
        char16_t character;
    } Symbols[] = {
        {"emdash", u'\u2014'},    {"endash", u'\u2013'},  {"emspace", u'\u2003'},
        {"enspace", u'\u2002'},   {"qmspace", u'\u2005'}, {"bullet", u'\u2022'},
        {"lquote", u'\u2018'},    {"rquote", u'\u2019'},  {"ldblquote", u'\u201C'},
        {"rdblquote", u'\u201D'},
    };
    for (const auto& symbol : Symbols)
        if (word == symbol.word)
            return symbol.character;
    return std::nullopt;
}

class RtfReader {
public:
    RtfReader(const QByteArray& rtf, QTextDocument& document) : input_(rtf), cursor_(&document) {}

    // start must index the opening brace, as RtfStart returns it; that brace pushes the initial
    // state, and the brace that pops it makes closeGroup answer false and ends the loop.
    void read(qsizetype start) {
        position_ = start;
        stack_.reserve(64);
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
                // Bare line ends are layout of the file, not text; only \par or a backslash before
                // a line end makes a paragraph.
                if (c != '\r' && c != '\n') {
                    atGroupStart_ = false;
                    characterByte(uint8_t(c));
                }
            }
        }
        // Text read since the last format change has not been inserted yet.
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
        // Inside a skipped group, braces only count depth, so the matching close brace ends the
        // skip.
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        atGroupStart_ = true;
        // Past the depth limit no state is pushed; flatDepth_ counts these groups, so their
        // closing braces pop nothing and formatting set inside them carries on after them.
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
            if (--skipDepth_ > 0)
                return true;
            // A skipped group opened beyond the depth limit pushed no state, so its close only
            // lowers flatDepth_.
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
        if (stack_.empty())
            return false;
        // A last font entry without its ';' is still recorded when the table's group closes.
        if (state_.destination == Destination::FontTable ||
            state_.destination == Destination::ColorTable)
            finishTableEntry();
        // The group's text keeps the group's format.
        if (!(stack_.back().format == state_.format))
            flush();
        state_ = stack_.back();
        stack_.pop_back();
        // False when this was the outermost group, which stops read.
        return !stack_.empty();
    }

    // Skips the group that is open now, up to its closing brace.
    void skipGroup() {
        // Text gathered before the destination is inserted now, under the format it was read with.
        flush();
        skipDepth_ = 1;
        // The group was just opened, so a positive flatDepth_ means it is one of the unpushed
        // groups.
        skipFlat_ = flatDepth_ > 0;
        atGroupStart_ = false;
    }

    // ---- control words

    void readControl() {
        // A backslash at the very end of the input reads as nothing.
        if (position_ >= input_.size())
            return;
        const char c = input_[position_];
        if (!IsLetter(c)) {
            ++position_;
            controlSymbol(c);
            return;
        }
        const qsizetype start = position_;
        while (position_ < input_.size() && IsLetter(input_[position_]) && position_ - start < 32)
            ++position_;
        const QByteArray word = input_.mid(start, position_ - start);
        // Leftover letters of an over-long word are ignored with it.
        while (position_ < input_.size() && IsLetter(input_[position_]))
            ++position_;
        std::optional<int64_t> parameter;
        bool negative = false;
        // A minus sign counts only when a digit follows, so in \b- the '-' stays and is read as
        // text.
        if (position_ < input_.size() && input_[position_] == '-' &&
            position_ + 1 < input_.size() && IsDigit(input_[position_ + 1])) {
            negative = true;
            ++position_;
        }
        // The cap of 2^31 lets -2147483648 come out exact; \fs99999999999 saturates to 2147483648,
        // which controlWord clamps to INT32_MAX and then to MaxHalfPoints.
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
        // In a skipped group only \bin matters: its payload is raw bytes that may hold braces, and
        // stepping over it keeps them from ending the skip early.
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
            // A malformed \' escape inserts nothing; the character that failed is left for the
            // main loop.
            const std::optional<uint8_t> byte = readHexByte();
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
        // A toggle with no parameter or a nonzero one turns on; \b0 turns off.
        const auto flag = [&parameter] { return !parameter || *parameter != 0; };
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
        // A skipped destination counts only as the first thing in its group; elsewhere its word is
        // ignored like any unknown one.
        if (groupStart) {
            for (const char* name : Skipped) {
                if (word == name) {
                    if (!stack_.empty())
                        skipGroup();
                    return;
                }
            }
        }
        // The destination is set in the current group's state, so it lasts until that group's
        // closing brace.
        if (word == "fonttbl") {
            flush();
            state_.destination = Destination::FontTable;
            return;
        }
        if (word == "colortbl") {
            flush();
            state_.destination = Destination::ColorTable;
            colorEntry_ = {};
            return;
        }
        // The payload is skipped wherever \bin appears; with no parameter nothing is skipped.
        if (word == "bin") {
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
            // The next fallbackCount text bytes, \'hh escapes or control words stand for this
            // character in old readers and are dropped by characterByte and by the check below.
            pendingFallback_ = state_.fallbackCount;
            return;
        }
        if (word == "uc") {
            state_.fallbackCount = std::clamp(value, 0, 16);
            return;
        }
        if (state_.destination == Destination::FontTable) {
            // Each \fN closes the entry before it, so an entry missing its ';' is still kept.
            if (word == "f" && parameter) {
                finishTableEntry();
                tableFont_ = value;
            }
            return;
        }
        // Components arrive before the ';' that appends the entry; other words inside the table
        // are ignored.
        if (state_.destination == Destination::ColorTable) {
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
            // \fs with no number restores 12 points; \fs1 becomes 2 half-points.
            setFormat(&RunFormat::halfPoints,
                      parameter ? std::clamp(value, 2, MaxHalfPoints) : DefaultHalfPoints);
        } else if (word == "cf") {
            // Negative indices fall to 0, the automatic colour.
            setFormat(&RunFormat::colorIndex, std::max(value, 0));
        } else if (word == "f") {
            setFormat(&RunFormat::fontIndex, value);
        } else if (word == "deff") {
            // Set without a flush; \plain reads it back, so the default font survives a reset of
            // the format.
            defaultFont_ = value;
            format.fontIndex = value;
        } else if (word == "plain") {
            // \plain keeps the default font rather than font 0, and flushes only when the format
            // really changes.
            RunFormat plain;
            plain.fontIndex = defaultFont_;
            if (!(plain == format)) {
                flush();
                format = plain;
            }
        } else if (const std::optional<char16_t> symbol = SymbolWord(word)) {
            character(*symbol);
        }
        pendingFallback_ = 0;
    }

    // Flushing before a change gives the pending text the old format; an unchanged value keeps the
    // run going, so \b\b does not split it.
    template <typename T> void setFormat(T RunFormat::*field, T value) {
        if (state_.format.*field == value)
            return;
        flush();
        state_.format.*field = value;
    }

    // ---- characters

    // A text byte, or the byte of \'hh; both are code page 1252.
    void characterByte(uint8_t byte, bool hex = false) {
        // Text bytes reach here straight from read even inside a skipped group.
        if (skipDepth_ > 0)
            return;
        if (pendingFallback_ > 0) {
            --pendingFallback_;
            return;
        }
        const char16_t c = FromCp1252(byte);
        switch (state_.destination) {
        case Destination::Text:
            // A literal tab byte is layout in the file and is dropped, but \'09 is kept as a tab.
            if (IsDroppedControl(c) || (c == u'\t' && !hex))
                return;
            pending_ += QChar(c);
            return;
        case Destination::FontTable:
            // A ';' ends the font entry; control characters never enter a name.
            if (c == u';')
                finishTableEntry();
            else if (tableFontName_.size() < MaxFontNameLength && c >= 0x20)
                tableFontName_ += QChar(c);
            return;
        case Destination::ColorTable:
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
        // The colour table takes no characters.
        if (state_.destination != Destination::Text)
            return;
        pending_ += QChar(c);
    }

    void paragraph() {
        if (state_.destination != Destination::Text)
            return;
        // Flushing first puts the text before the mark into the paragraph the mark ends. For
        // a\par\par b both marks wait until b arrives, when flush inserts two blocks: one ends a's
        // paragraph, one is the empty paragraph.
        flush();
        // A paragraph mark ends its paragraph; the next one starts only when
        // more text follows, so the final mark makes no empty paragraph.
        ++paragraphsPending_;
    }

    void finishTableEntry() {
        if (state_.destination == Destination::FontTable) {
            // An entry counts only after an \fN number; a later entry with the same number
            // replaces the earlier name, and an empty name is not stored.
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

    // An entry with no component, such as the usual leading ';', is stored as nullopt so the later
    // entries keep their indices.
    void finishColor() {
        if (colors_.size() < MaxTableEntries)
            colors_.push_back(colorEntry_.isSet() ? std::optional<QColor>(colorEntry_.color())
                                                  : std::nullopt);
        colorEntry_ = {};
    }

    // Inserts the text gathered under the current format.
    void flush() {
        // With no text the paragraph marks keep waiting, so trailing marks are never turned into
        // blocks here.
        if (pending_.isEmpty())
            return;
        // Each waiting mark becomes a block right before the text that follows it.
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

    QTextCharFormat charFormat(const RunFormat& run) const {
        QTextCharFormat format;
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.italic);
        format.setFontUnderline(run.underline);
        format.setFontPointSize(run.halfPoints / 2.0);
        // An \fN missing from the font table leaves the family unset.
        const auto font = fonts_.constFind(run.fontIndex);
        if (font != fonts_.cend())
            format.setFontFamilies({*font});
        // Index 0 stays the automatic colour even when the table defines an entry 0.
        if (run.colorIndex > 0 && run.colorIndex < static_cast<int>(colors_.size()) &&
            colors_[size_t(run.colorIndex)])
            format.setForeground(*colors_[size_t(run.colorIndex)]);
        return format;
    }

    void skipBinary(int64_t count) {
        // A negative count skips nothing, and a count past the end stops at the end of the input.
        position_ +=
            static_cast<qsizetype>(std::clamp<int64_t>(count, 0, input_.size() - position_));
    }

    std::optional<uint8_t> readHexByte() {
        // Needs exactly two hex digits; on a missing or bad one it answers nullopt and leaves that
        // character unread.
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
    // Steps over up to two hex digits of a \' inside a skipped group.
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
        // -1 marks a component not given; color() turns those into 0, so \red255; alone gives pure
        // red.
        int red = -1, green = -1, blue = -1;
        bool isSet() const { return red >= 0 || green >= 0 || blue >= 0; }
        QColor color() const {
            return QColor(std::max(red, 0), std::max(green, 0), std::max(blue, 0));
        }
    };

    // Held by reference: the bytes must outlive the reader.
    const QByteArray& input_;
    qsizetype position_ = 0;
    // Every insertion goes through this one cursor, so text is appended in reading order.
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
    int defaultFont_ = 0;
    QHash<int, QString> fonts_;
    std::optional<int> tableFont_;
    QString tableFontName_;
    std::vector<std::optional<QColor>> colors_;
    ColorEntry colorEntry_;
};

// Where the RTF group starts, after leading blanks; nullopt for other text.
std::optional<qsizetype> RtfStart(const QByteArray& bytes) {
    // Only spaces, tabs and line ends may come before the group, and the match on {\rtf is
    // case-sensitive.
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    if (bytes.mid(i, 5) != "{\\rtf")
        return std::nullopt;
    return i;
}

// Text that is not RTF, as UTF-8 with any kind of line end; other control
// characters are dropped, as RTF text drops them.
QString PlainText(const QByteArray& bytes) {
    // Invalid UTF-8 sequences are replaced by Qt's decoding rather than failing the read.
    const QString text = QString::fromUtf8(bytes);
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // CR LF and a lone CR both become one LF.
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

void RtfToDocument(const QByteArray& rtf, QTextDocument& document) {
    // Cleared first, so either path leaves only the new content in the document.
    document.clear();
    const std::optional<qsizetype> start = RtfStart(rtf);
    if (!start) {
        document.setPlainText(PlainText(rtf));
        return;
    }
    RtfReader(rtf, document).read(*start);
}
