#include "lists/ui/statistics_panel.h"

#include "lists/list_columns.h"
#include "lists/list_copy.h"
#include "lists/list_table_model.h"
#include "lists/statistics.h"
#include "model/document_events.h"
#include "model/settings.h"

#include <QHeaderView>
#include <QTimer>

#include <algorithm>

class StatisticsPanel::DocumentFollower : public DocumentObserver {
public:
    explicit DocumentFollower(StatisticsPanel& panel) : panel_(panel) {}
    void objectRowChanged(const MeasureObject&) override { panel_.scheduleRecompute(); }
    void objectRowRemoved(const QUuid&) override { panel_.scheduleRecompute(); }

private:
    StatisticsPanel& panel_;
};

StatisticsPanel::StatisticsPanel(QWidget* parent) : RowTablePanel(parent) {
    setObjectName(QStringLiteral("statistics"));
    model_ = new StatisticsModel;
    model_->setParent(this);
    setModel(model_);

    setUpTable();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionsClickable(false);

    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { resetting_ = true; });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        resetting_ = false;
        widenFactoryColumns();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StatisticsPanel::viewSelectionChanged);

    fitFactoryWidths();
    applyColumnWidths();
    // The figures of what the list already holds.
    TheStatistics().markAllOutOfDate();
    RecomputeStatistics();
    follower_ = std::make_unique<DocumentFollower>(*this);
    AddDocumentObserver(follower_.get());
}

StatisticsPanel::~StatisticsPanel() {
    RemoveDocumentObserver(follower_.get());
    storeColumnWidths();
}

void StatisticsPanel::scheduleRecompute() {
    if (recomputePending_)
        return;
    recomputePending_ = true;
    QTimer::singleShot(0, this, [this] {
        recomputePending_ = false;
        RecomputeStatistics();
    });
}

int StatisticsPanel::storedWidth(int section) const {
    return StatisticsColumnWidth(TheSettings(), section);
}

int* StatisticsPanel::widthSetting(int section) const {
    if (section < 0 || section >= StatisticsColumnCount)
        return nullptr;
    return &TheSettings().statisticsColumnWidths[static_cast<size_t>(section)];
}

// The factory widths were chosen for a small bitmap font; in today's fonts
// their 60 pixels cut a four-decimal mean such as "106.7123". While the
// settings still hold them, each column gets room for its header and a
// typical figure, never less than the factory's, and these widths go into
// the settings like any the user sets.
void StatisticsPanel::fitFactoryWidths() {
    std::array<int32_t, StatisticsColumnCount>& widths = TheSettings().statisticsColumnWidths;
    if (widths != Settings().statisticsColumnWidths)
        return;
    for (int column = 0; column < StatisticsColumnCount; ++column) {
        int32_t& width = widths[static_cast<size_t>(column)];
        width = std::max<int32_t>(width, TypicalColumnWidth(*this, StatisticsColumnHeader(column),
                                                           StatisticsColumnDecimals(column)));
    }
    fittedWidths_ = widths;
}

// The first time figures appear while the columns still have the widths
// fitFactoryWidths gave them, each column widens to its texts (never
// narrower): a tool's name, say, is longer than its header.
void StatisticsPanel::widenFactoryColumns() {
    if (figuresShown_ || model_->rowCount() == 0)
        return;
    figuresShown_ = true;
    if (!fittedWidths_ || TheSettings().statisticsColumnWidths != *fittedWidths_)
        return;
    for (int column = 0; column < StatisticsColumnCount; ++column)
        setColumnWidth(column, std::max(columnWidth(column), FittedColumnWidth(*this, column)));
}

// Copy reads the selected state of the statistics rows; a rebuild clears
// both sides, a rewrite keeps both.
void StatisticsPanel::viewSelectionChanged() {
    if (resetting_)
        return;
    Statistics& statistics = TheStatistics();
    statistics.setAllRowsSelected(false);
    for (const QModelIndex& row : selectionModel()->selectedRows())
        statistics.setRowSelected(row.row(), true);
}

void StatisticsPanel::copySelection() {
    CopyStatisticsSelection();
}

void StatisticsPanel::selectAllRows() {
    selectAll();
}

std::vector<RowTablePanel::MenuCommand> StatisticsPanel::rowMenu() {
    return {
        {command::Copy, [this] { copySelection(); }, selectionModel()->hasSelection()},
        {command::SelectAll, [this] { selectAllRows(); }},
    };
}
