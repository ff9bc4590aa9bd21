/*
 * Adapts the process measurements list and the statistics to Qt table models. Each constructor
 * installs lambdas in its singleton's view hooks, so changes there arrive as Qt's begin and end
 * reset, insert, remove and dataChanged notifications. Each destructor replaces the hooks with
 * empty ones, so the singleton stops calling into a destroyed model. Cell data is read live from
 * the singletons on every call; only the list model keeps a copy of its visible columns, refreshed
 * on reset.
 */
#include "lists/list_table_model.h"

#include "lists/cell_text.h"
#include "lists/list_columns.h"
#include "lists/list_document_link.h"
#include "lists/list_entries.h"
#include "lists/list_sort.h"
#include "lists/statistics.h"
#include "measure/compute_measures.h"

MeasurementsListModel::MeasurementsListModel() : columns_(VisibleColumns(TheSettings())) {
    ListViewHooks& hooks = TheMeasurementsList().viewHooks;
    // Qt needs every begin call matched by its end call, so the list must fire each about-to hook
    // before it changes and the matching hook after; each insert or remove covers one row.
    hooks.aboutToReset = [this] { beginResetModel(); };
    hooks.reset = [this] {
        // The visible columns are re-read between the begin and end of the reset, so views see a
        // new column count only through a reset.
        columns_ = VisibleColumns(TheSettings());
        endResetModel();
    };
    hooks.aboutToInsert = [this](int row) { beginInsertRows(QModelIndex(), row, row); };
    hooks.inserted = [this](int) { endInsertRows(); };
    hooks.aboutToRemove = [this](int row) { beginRemoveRows(QModelIndex(), row, row); };
    hooks.removed = [this](int) { endRemoveRows(); };
    hooks.changed = [this](int row) {
        // Spans every column of the row, from 0 to columnCount() - 1.
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    };
    // Forwarded through the model's own members, so the panel can attach and detach its handlers;
    // a null member drops the notice.
    hooks.selectionChanged = [this](int row) {
        if (selectionChanged)
            selectionChanged(row);
    };
    hooks.scrollIntoView = [this](int row) {
        if (scrollIntoView)
            scrollIntoView(row);
    };
}

MeasurementsListModel::~MeasurementsListModel() {
    // Default hooks leave the list with empty functions instead of lambdas that capture this
    // model.
    TheMeasurementsList().viewHooks = ListViewHooks();
}

int MeasurementsListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TheMeasurementsList().rowCount();
}

int MeasurementsListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Maps a view section to its measure column. 0 means out of range, and data, flags, setData and
// sortByHeader all treat 0 as no column.
MeasureColumn MeasurementsListModel::columnAt(int section) const {
    if (section < 0 || static_cast<size_t>(section) >= columns_.size())
        return 0;
    return columns_[static_cast<size_t>(section)];
}

QVariant MeasurementsListModel::data(const QModelIndex& index, int role) const {
    const ListEntry* entry = TheMeasurementsList().entryAt(index.row());
    const MeasureColumn column = columnAt(index.column());
    // An out-of-range row gives no entry and an out-of-range column gives 0; either way the cell
    // is empty.
    if (!entry || column == 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(*entry, column);
    case Qt::EditRole:
        // Only the label column offers edit data, matching the only editable flag.
        return column == column::Label ? QVariant(entry->label) : QVariant();
    case Qt::ToolTipRole:
        // The info text becomes the tooltip of every cell in the row, and rows with no info text
        // get no tooltip.
        return entry->info.isEmpty() ? QVariant() : QVariant(entry->info);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

QVariant MeasurementsListModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return MeasureColumnHeader(columnAt(section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return QVariant();
}

Qt::ItemFlags MeasurementsListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (columnAt(index.column()) == column::Label)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool MeasurementsListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || columnAt(index.column()) != column::Label)
        return false;
    // Any other role or column refuses the edit; otherwise the view gets whatever RenameListRow
    // returns.
    return RenameListRow(index.row(), value.toString());
}

void MeasurementsListModel::sortByHeader(int section) {
    const MeasureColumn column = columnAt(section);
    // A click on a section beyond the visible columns does nothing.
    if (column != 0)
        SortRowsByColumn(TheMeasurementsList(), column);
}

StatisticsModel::StatisticsModel() {
    StatisticsViewHooks& hooks = TheStatistics().viewHooks;
    hooks.aboutToRebuild = [this] { beginResetModel(); };
    hooks.rebuilt = [this] { endResetModel(); };
    hooks.rewritten = [this] {
        // An empty table has no valid index to span, so nothing is emitted then.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, StatisticsColumnCount - 1));
    };
}

StatisticsModel::~StatisticsModel() {
    TheStatistics().viewHooks = StatisticsViewHooks();
}

int StatisticsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(TheStatistics().rows().size());
}

int StatisticsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : StatisticsColumnCount;
}

QVariant StatisticsModel::data(const QModelIndex& index, int role) const {
    const std::vector<StatisticsRow>& rows = TheStatistics().rows();
    if (index.row() < 0 || static_cast<size_t>(index.row()) >= rows.size() || index.column() < 0 ||
        index.column() >= StatisticsColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return rows[static_cast<size_t>(index.row())].cells[static_cast<size_t>(index.column())];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (index.column() < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter));
    return QVariant();
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return StatisticsColumnHeader(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((section < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter));
    return QVariant();
}
