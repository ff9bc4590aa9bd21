// orvalis-cli list [--json] FILE.orl [--export OUT]: opens a measurements-list
// file as the program's Open does and prints its rows: label, tool, unit,
// info text and every value the row has, by column header. With --export it
// writes the list as the window's Export does instead, in the format of OUT's
// extension (.xlsx, .xls, .sm1, .csv).
#include "cli_commands.h"

#include "lists/list_columns.h"
#include "lists/list_entries.h"
#include "lists/list_export.h"
#include "lists/list_file.h"
#include "measure/compute_measures.h"
#include "model/settings.h"
#include "model/tool_names.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <charconv>

namespace {

// The shortest text that reads back as the same double.
QString NumberText(double value) {
    // to_chars with no format writes the shortest form that reads back exactly, so 0.1 prints as
    // 0.1. It adds no terminator, so the length comes from result.ptr.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, result.ptr - text);
}

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The values a row has, in column order: (header, value).
std::vector<std::pair<QString, double>> RowValues(const ListEntry& entry) {
    std::vector<std::pair<QString, double>> values;
    // Walks column ids from 6001 to column::Custom2 inclusive, and SlotOf maps each id to its
    // index in entry.values. Reserved columns and MissingValue slots are skipped, so a row shows
    // only the values it holds.
    for (MeasureColumn column = 6001; column <= column::Custom2; ++column) {
        const double value = entry.values[static_cast<size_t>(SlotOf(column))];
        if (!IsReservedColumn(column) && value != MissingValue)
            values.emplace_back(MeasureColumnHeader(column), value);
    }
    return values;
}

QJsonObject EntryJson(const ListEntry& entry) {
    QJsonObject values;
    for (const auto& [header, value] : RowValues(entry))
        values.insert(header, value);
    // A null QString becomes JSON null, while an empty non-null one stays "", which keeps the two
    // states apart.
    auto textOrNull = [](const QString& text) {
        return text.isNull() ? QJsonValue() : QJsonValue(text);
    };
    // QUuid's default form keeps the braces; the hex digits are upper-cased.
    return {{QStringLiteral("identifier"), entry.identifier.toString().toUpper()},
            {QStringLiteral("type"), entry.toolType},
            {QStringLiteral("typeName"), ToolName(entry.toolType)},
            {QStringLiteral("label"), textOrNull(entry.label)},
            {QStringLiteral("unit"), textOrNull(entry.unit)},
            {QStringLiteral("info"), textOrNull(entry.info)},
            {QStringLiteral("values"), values}};
}

QString EntryText(const ListEntry& entry, int number) {
    QString text;
    QTextStream out(&text);
    const QString type = ToolName(entry.toolType);
    // When ToolName gives an empty name, the numeric type id is shown instead, so the parentheses
    // are never empty.
    out << number << ". " << Quoted(entry.label) << " ("
        << (type.isEmpty() ? QString::number(entry.toolType) : type) << ")\n";
    // Unit and Info lines appear only for non-null strings; an empty non-null one prints as "".
    if (!entry.unit.isNull())
        out << "  Unit: " << Quoted(entry.unit) << "\n";
    if (!entry.info.isNull())
        out << "  Info: " << Quoted(entry.info) << "\n";
    for (const auto& [header, value] : RowValues(entry))
        out << "  " << header << ": " << NumberText(value) << "\n";
    return text;
}

} // namespace

// Exit status: 2 for a usage error, 1 when opening or exporting fails, 0 after printing or
// exporting.
int RunList(const QStringList& argumentList) {
    QStringList arguments = argumentList;
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString exportPath;
    TableFormat exportFormat = TableFormat::Csv;
    // --export and its path are taken out first, wherever they stand. Only the first --export is
    // removed; a second one still starts with "--", so ParseFileWithFormat rejects it.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--export")); at >= 0) {
        if (at + 1 >= arguments.size() || !TableFormatOfPath(arguments[at + 1], exportFormat)) {
            err << "orvalis-cli: --export needs a file ending in .xlsx, .xls, .sm1 or .csv\n";
            return 2;
        }
        exportPath = arguments[at + 1];
        arguments.remove(at, 2);
    }
    const std::optional<FileWithFormat> parsed = ParseFileWithFormat(arguments);
    if (!parsed) {
        err << "usage: orvalis-cli list [--json] FILE.orl [--export OUT]\n";
        return 2;
    }
    const QString& path = parsed->path;
    const bool json = parsed->json;

    // The hook captures the local err, so it is reset as soon as OpenListFile returns and never
    // outlives this call.
    TheListFileHooks().showMessage = [&err](const QString& text) {
        err << "orvalis-cli: " << text << "\n";
    };
    const bool opened = OpenListFile(path);
    TheListFileHooks() = ListFileHooks();
    if (!opened)
        return 1;

    const MeasurementsList& list = TheMeasurementsList();
    // With --export nothing is printed, and --json has no effect.
    if (!exportPath.isEmpty()) {
        // The columns written are the ones the settings make visible.
        if (ExportList(list, VisibleColumns(TheSettings()), exportFormat, exportPath))
            return 0;
        err << "orvalis-cli: " << exportPath << ": " << CannotCreateFileText << "\n";
        return 1;
    }
    if (json) {
        QJsonArray rows;
        for (const ListEntry& entry : list.entries())
            rows.append(EntryJson(entry));
        out << QJsonDocument(
                   QJsonObject{{QStringLiteral("file"), path}, {QStringLiteral("rows"), rows}})
                   .toJson(QJsonDocument::Indented);
        return 0;
    }
    out << "File: " << path << "\nRows: " << list.entryCount() << "\n";
    int number = 0;
    for (const ListEntry& entry : list.entries())
        out << EntryText(entry, ++number);
    return 0;
}
