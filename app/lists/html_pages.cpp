/*
 * Builds the printable HTML pages for the measurements list and for the statistics. Start writes
 * the fixed head and style lines, the title, the list file name and an opening table, and End
 * closes them. Each page then goes through Utf16LittleEndian, and WritePageToTempFile stores the
 * bytes under a temporary ".htm" name. DecodePageBytes turns the same byte layout back into text.
 */
#include "lists/html_pages.h"

#include "lists/cell_text.h"
#include "lists/list_columns.h"
#include "measure/compute_measures.h"

#include "utilkit/utilkit.h"

#include <array>

namespace {

// The lines every page starts with, the style sheet among them.
constexpr std::array PageStart = {
    "<html>\r",
    "<head>\r",
    "<META http-equiv='Content-Type' content='text/html; charset=utf-16'>\r",
    "<style type='text/css'>\r",
    "BODY      { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px; }\r",
    "table     { border: 1px solid #000000; border-collapse: collapse; }\r",
    "td        { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px; border: 1px "
    "solid #888888; }\r",
    "th        { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px; border: 1px "
    "solid #888888; font-weight: bold; }\r",
    "h1        { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 12px; color: "
    "#000000; margin-top: 0; margin-bottom: 12 }\r",
    "h2        { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px; color: "
    "#000000; margin-top: 0; margin-bottom: 12 }\r",
    "hr\t\t   { height: 1px; }\r",
    "p         { margin-top: 2; margin-bottom: 2; }\r",
    ".r { text-align: right; }\r",
    ".l { text-align: left; }\r",
    "</style>\r",
    "\r",
    "</head>\r",
    "<body>\r",
};

// Non-breaking space, so that empty cells still show their borders.
const QString Space = QStringLiteral("&nbsp;");

// An escaped cell text, "&nbsp;" when empty.
QString CellContent(const QString& text) {
    return text.isEmpty() ? Space : EscapePageText(text);
}

// Both pages share the same head, style sheet and table opening; each caller appends its rows and
// then calls End.
QString Start(const QString& title, const QString& listFileName) {
    QString page;
    for (const char* line : PageStart)
        page += QLatin1String(line);
    page += QStringLiteral("<H1>") + EscapePageText(title) + QStringLiteral("</H1>\r");
    page += QStringLiteral("<p><b>") + EscapePageText(QStringLiteral("Measurements List File: ")) +
            QStringLiteral("</b>") + EscapePageText(listFileName) + QStringLiteral("</p>");
    page += QStringLiteral("<p>&nbsp;</p>\r");
    page += QStringLiteral("<table cellpadding=4>\r");
    return page;
}

void End(QString& page) {
    page += QStringLiteral("</table>\r</body>\r</html>\r");
}

// Each UTF-16 unit becomes two bytes, low byte first, with no byte-order mark. For example, 'A'
// (0x0041) becomes 0x41, 0x00.
QByteArray Utf16LittleEndian(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

} // namespace

QString EscapePageText(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    // Characters are handled one UTF-16 unit at a time, so surrogate pairs pass through unchanged.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\r':
            escaped += QStringLiteral("<br>");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case 0xB5:
            escaped += QStringLiteral("&mu;");
            break;
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray ListPageBytes(const MeasurementsList& list, const Settings& settings) {
    const std::vector<MeasureColumn> columns = VisibleColumns(settings);
    QString page = Start(QStringLiteral("Orvalis - Measurements list"), list.fileName);

    page += QStringLiteral("<tr>");
    for (const MeasureColumn column : columns) {
        // Label and Unit headings are left-aligned and every other heading right-aligned.
        const bool left = column == column::Label || column == column::Unit;
        page += left ? QStringLiteral("<th class='l'>") : QStringLiteral("<th class='r'>");
        page += EscapePageText(MeasureColumnHeader(column)) + QStringLiteral("</th>");
    }
    page += QStringLiteral("</tr>\r");

    for (int row = 0; row < list.rowCount(); ++row) {
        const ListEntry* entry = list.entryAt(row);
        // Rows without an entry are skipped, so the page can have fewer rows than rowCount.
        if (!entry)
            continue;
        page += QStringLiteral("<tr>");
        for (const MeasureColumn column : columns) {
            const QString content = CellContent(CellText(*entry, column));
            // The label cell is a row heading; unit and info cells take the default alignment;
            // values are right-aligned.
            if (column == column::Label)
                page += QStringLiteral("<th class='l'>") + content + QStringLiteral("</th>");
            else if (column == column::Unit || column == column::Info)
                page += QStringLiteral("<td>") + content + QStringLiteral("</td>");
            else
                page += QStringLiteral("<td class='r'>") + content + QStringLiteral("</td>");
        }
        page += QStringLiteral("</tr>\r");
    }
    End(page);
    return Utf16LittleEndian(page);
}

QByteArray StatisticsPageBytes(const Statistics& statistics, const QString& listFileName) {
    QString page = Start(QStringLiteral("Orvalis - Statistics"), listFileName);

    // Tool and Measure are the two texts; the figures are right-aligned.
    constexpr int TextColumns = 2;
    page += QStringLiteral("<tr>");
    // Columns with index below TextColumns use left-aligned headings and cells; all later ones are
    // right-aligned.
    for (int index = 0; index < StatisticsColumnCount; ++index) {
        page += index < TextColumns ? QStringLiteral("<th class='l'>")
                                    : QStringLiteral("<th class='r'>");
        page += CellContent(StatisticsColumnHeader(index)) + QStringLiteral("</th>");
    }
    page += QStringLiteral("</tr>\r");

    for (const StatisticsRow& row : statistics.rows()) {
        page += QStringLiteral("<tr>");
        for (int index = 0; index < StatisticsColumnCount; ++index) {
            const QString content = CellContent(row.cells[static_cast<size_t>(index)]);
            if (index < TextColumns)
                page += QStringLiteral("<th class='l'>") + content + QStringLiteral("</th>");
            else
                page += QStringLiteral("<td class='r'>") + content + QStringLiteral("</td>");
        }
        page += QStringLiteral("</tr>\r");
    }
    End(page);
    return Utf16LittleEndian(page);
}

QString WritePageToTempFile(const QByteArray& bytes) {
    // The reserved name itself is given up: only the ".htm" name is used, so
    // a viewer recognises the page by its extension.
    char16_t reserved[UK_MAX_PATH];
    if (!GetTempFile(reserved))
        return QString();
    // The reserved name is deleted at once, and only the name with ".htm" appended is created.
    FIODeleteFile(reserved);
    const std::u16string path = std::u16string(reserved) + u".htm";

    FIOHandle* file = FIOCreate(path.c_str());
    if (!file)
        return QString();
    const auto size = static_cast<uint32_t>(bytes.size());
    const bool written = FIOWrite(file, bytes.constData(), size) == size;
    // Closing is attempted even when the write came up short, so the handle is always released.
    const bool closed = FIOClose(&file);
    if (!written || !closed) {
        // On a short write or a failed close the partial file is removed, and empty text is
        // returned.
        FIODeleteFile(path.c_str());
        return QString();
    }
    return QString::fromStdU16String(path);
}

QString DecodePageBytes(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() / 2);
    // Bytes are read in pairs, so an odd trailing byte is ignored. For example, bytes 0x41 0x00
    // decode to 'A'.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<uint8_t>(bytes[i]);
        const auto high = static_cast<uint8_t>(bytes[i + 1]);
        text += QChar(static_cast<char16_t>(low | (high << 8)));
    }
    return text;
}
