/*
 * Shows the process statistics in a read-only table, keeps its column widths in the settings, and
 * writes its selection into the statistics rows for Copy. A nested document observer turns every
 * object row change or removal into one deferred recompute. The resetting_ flag, raised between
 * the model's reset signals and while stored widths are applied, keeps those layout changes out of
 * the settings and out of the selection mirror. Copy and Select All come from keys, through the
 * shortcut override, and from a context menu.
 */
#include "lists/statistics_panel.h"

#include "document/document_events.h"
#include "lists/list_columns.h"
#include "lists/list_copy.h"
#include "lists/list_table_model.h"
#include "lists/measurements_list_panel.h"
#include "lists/statistics.h"
#include "shell/command_table.h"
#include "shell/settings.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

// Forwards object row changes and removals to the panel; the panel registers it after its first
// recompute and removes it in the destructor.
class StatisticsPanel::DocumentFollower : public DocumentObserver {
public:
    explicit DocumentFollower(StatisticsPanel& panel) : panel_(panel) {}
    void objectRowChanged(const MeasureObject&) override { panel_.scheduleRecompute(); }
    void objectRowRemoved(const QUuid&) override { panel_.scheduleRecompute(); }

private:
    StatisticsPanel& panel_;
};

StatisticsPanel::StatisticsPanel(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("statistics"));
    model_ = new StatisticsModel;
    // Parented to the panel, so the model is deleted with it.
    model_->setParent(this);
    setModel(model_);

    SetUpRowTable(*this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionsClickable(false);
    // The settings' widths go down to a few pixels; the style's minimum
    // would widen them behind the settings' back.
    horizontalHeader()->setMinimumSectionSize(1);
    ShowSelectionWithoutFocus(*this);

    // Widths the user drags go straight into the settings; resizes during a reset or
    // applyColumnWidths do not.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int width) {
                if (!resetting_ && section >= 0 && section < StatisticsColumnCount)
                    TheSettings().statisticsColumnWidths[static_cast<size_t>(section)] = width;
            });
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { resetting_ = true; });
    // A reset rebuilds the header's sections, so the stored widths are put back before resetting_
    // drops.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        resetting_ = false;
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StatisticsPanel::viewSelectionChanged);

    applyColumnWidths();
    // The figures of what the list already holds.
    TheStatistics().markAllOutOfDate();
    RecomputeStatistics();
    follower_ = std::make_unique<DocumentFollower>(*this);
    AddDocumentObserver(follower_.get());
}

StatisticsPanel::~StatisticsPanel() {
    // The observer is removed first so no later change reaches this panel; widths are saved last.
    RemoveDocumentObserver(follower_.get());
    storeColumnWidths();
}

void StatisticsPanel::scheduleRecompute() {
    // While a recompute is queued, further changes add nothing; the zero-delay timer runs it once
    // the event loop is back, and with this as context it does not run after the panel is gone.
    if (recomputePending_)
        return;
    recomputePending_ = true;
    QTimer::singleShot(0, this, [this] {
        recomputePending_ = false;
        RecomputeStatistics();
    });
}

void StatisticsPanel::applyColumnWidths() {
    // Restores the previous flag instead of clearing it, so when called from the modelReset
    // handler the flag stays up until that handler clears it.
    const bool wasResetting = resetting_;
    resetting_ = true;
    for (int section = 0; section < StatisticsColumnCount; ++section)
        setColumnWidth(section, StatisticsColumnWidth(TheSettings(), section));
    resetting_ = wasResetting;
}

void StatisticsPanel::storeColumnWidths() const {
    for (int section = 0; section < StatisticsColumnCount; ++section)
        TheSettings().statisticsColumnWidths[static_cast<size_t>(section)] = columnWidth(section);
}

// Copy reads the selected state of the statistics rows; a rebuild clears
// both sides, a rewrite keeps both.
void StatisticsPanel::viewSelectionChanged() {
    // During a reset the rows are being replaced, and a rebuild leaves none selected.
    if (resetting_)
        return;
    Statistics& statistics = TheStatistics();
    // Clears, then sets, so the statistics rows match the whole current view selection, not just
    // the change.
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

void StatisticsPanel::autoFitColumns() {
    AutoFitTableColumns(*this);
}

bool StatisticsPanel::event(QEvent* event) {
    // Accepting the override makes Copy and Select All arrive here as key presses instead of
    // triggering application shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void StatisticsPanel::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAllRows();
        return;
    }
    QTableView::keyPressEvent(event);
}

void StatisticsPanel::contextMenuEvent(QContextMenuEvent* event) {
    // No menu away from a cell.
    if (!indexAt(viewport()->mapFromGlobal(event->globalPos())).isValid())
        return;
    QMenu menu(this);
    const CommandInfo* copy = FindCommand(command::Copy);
    const CommandInfo* selectAll = FindCommand(command::SelectAll);
    // Labels come from the command table and are empty when a command is not found; Copy is
    // disabled while nothing is selected.
    menu.addAction(QString::fromUtf8(copy ? copy->text : ""), this, &StatisticsPanel::copySelection)
        ->setEnabled(selectionModel()->hasSelection());
    menu.addAction(QString::fromUtf8(selectAll ? selectAll->text : ""), this,
                   &StatisticsPanel::selectAllRows);
    menu.exec(event->globalPos());
}
