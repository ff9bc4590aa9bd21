/*
 * Shows the measurements list in a table and keeps the view's row selection in step with the
 * list's selected flags. The constructor first lists objects not yet in the list, then sets up the
 * model, keys and header sorting. It hooks the model's reset and row signals so that resetting_
 * covers changes made while rows come and go. List-side changes reach the view through the model's
 * selectionChanged callback and showListSelection. View-side changes reach the list through
 * viewSelectionChanged and SelectListRowRange, and mirroring_ stops each side from echoing the
 * other. Widths go to and from the settings by column, not by section.
 */
#include "lists/ui/measurements_list_panel.h"

#include "lists/cell_text.h"
#include "lists/ui/columns_dialog.h"
#include "model/document.h"
#include "lists/list_columns.h"
#include "lists/list_copy.h"
#include "lists/list_document_link.h"
#include "lists/list_entries.h"
#include "lists/list_table_model.h"
#include "lists/ui/columns_dialog.h"
#include "measure/compute_measures.h"
#include "model/document.h"
#include "model/measure_object.h"
#include "model/settings.h"

#include <QHeaderView>

#include <algorithm>

MeasurementsListPanel::MeasurementsListPanel(QWidget* parent) : RowTablePanel(parent) {
    setObjectName(QStringLiteral("measurementsList"));
    // The list follows the document from the moment it can be seen.
    ConnectListToDocument();
    // Objects of the open image measured before the panel existed get their
    // rows now, oldest first as they were drawn.
    const ObjectList& objects = TheDocument().objects;
    // Objects marked deleted, or already in the list by guid, get no second row.
    for (auto object = objects.rbegin(); object != objects.rend(); ++object)
        if (!object->deleted && TheMeasurementsList().rowOf(object->guid) < 0)
            ListObject(*object);

    model_ = new MeasurementsListModel;
    model_->setParent(this);
    setModel(model_);

    setUpTable();
    // F2 is a panel key so that it edits the label whichever cell has the
    // focus.
    setEditTriggers(QAbstractItemView::DoubleClicked);
    addPanelKey({.key = Qt::Key_Delete, .action = [this] { deleteSelectedRows(); }});
    addPanelKey({.key = Qt::Key_F2, .action = [this] { renameFocusedRow(); }});
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int section) { model_->sortByHeader(section); });

    // While rows come and go the selection model drops their selection on
    // its own; the list already knows.
    const auto changing = [this] { resetting_ = true; };
    const auto changed = [this] { resetting_ = false; };
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, changing);
    // The order matters. Widths are applied while resetting_ still keeps the header's resizes out
    // of the settings. resetting_ must then be cleared before showListSelection, which returns
    // early while it is set and otherwise rebuilds the whole selection from the list.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        resetting_ = false;
        showListSelection(-1);
    });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(model_, &QAbstractItemModel::rowsInserted, this, changed);

    // The row index goes to showListSelection; a negative index there rebuilds the whole
    // selection.
    model_->selectionChanged = [this](int row) { showListSelection(row); };
    model_->scrollIntoView = [this](int row) {
        // Skipped while mirroring_ is set, so rows the user selects in the view are not also
        // scrolled to.
        if (!mirroring_)
            scrollTo(model_->index(row, 0));
    };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MeasurementsListPanel::viewSelectionChanged);

    // The widths are fitted before they are applied, so the first view already shows the widened
    // widths.
    fitFactoryWidths();
    applyColumnWidths();
    showListSelection(-1);
}

// The factory widths were chosen for a small bitmap font; today's fonts cut
// "Measurement" and "1250.125" in them. While the settings still hold all of
// them, every column, shown or not, gets room for its header and a typical
// figure in the panel's font, never less than the factory's; these widths
// go into the settings like any the user sets, so the next column the user
// resizes leaves the others as they are.
void MeasurementsListPanel::fitFactoryWidths() {
    std::array<int32_t, ListColumnCount>& widths = TheSettings().listColumnWidths;
    // Any difference from the factory set, even one resized column, leaves every width as the user
    // has it.
    if (widths != DefaultListColumnWidths())
        return;
    for (MeasureColumn column = column::First; column <= column::Last; ++column) {
        if (IsReservedColumn(column))
            continue;
        int32_t& width = widths[static_cast<size_t>(column - column::First)];
        // For example, a column with a factory width of 50 whose header and typical figure need 72
        // gets 72; one that needs 40 keeps 50.
        width = std::max<int32_t>(
            width, TypicalColumnWidth(*this, MeasureColumnHeader(column), CellDecimals(column)));
    }
}

MeasurementsListPanel::~MeasurementsListPanel() {
    storeColumnWidths();
    // Clearing the callbacks keeps the model, a child destroyed after this body runs, from calling
    // into the panel being torn down.
    model_->selectionChanged = nullptr;
    model_->scrollIntoView = nullptr;
}

int MeasurementsListPanel::storedWidth(int section) const {
    return ColumnWidth(TheSettings(), model_->columnAt(section));
}

int* MeasurementsListPanel::widthSetting(int section) const {
    const MeasureColumn column = model_->columnAt(section);
    // Columns outside First..Last have no setting, so a resize of such a section is not stored.
    if (column < column::First || column > column::Last)
        return nullptr;
    return &TheSettings().listColumnWidths[static_cast<size_t>(column - column::First)];
}

void MeasurementsListPanel::showListSelection(int row) {
    // Returns while either side is being written or the model resets. Setting mirroring_ also
    // makes the view's selectionChanged, raised by the select calls below, return at once.
    if (mirroring_ || resetting_)
        return;
    mirroring_ = true;
    const std::vector<ListRow>& rows = TheMeasurementsList().rows();
    if (row < 0) {
        QItemSelection selection;
        // Each run of consecutive selected rows becomes one range. For example, flags true, true,
        // false, true give rows 0-1 and 3-3, and ClearAndSelect replaces whatever the view had
        // selected.
        for (size_t first = 0; first < rows.size();) {
            if (!rows[first].selected) {
                ++first;
                continue;
            }
            size_t last = first;
            while (last + 1 < rows.size() && rows[last + 1].selected)
                ++last;
            selection.select(model_->index(static_cast<int>(first), 0),
                             model_->index(static_cast<int>(last), 0));
            first = last + 1;
        }
        selectionModel()->select(selection,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (static_cast<size_t>(row) < rows.size()) {
        const bool selected = rows[static_cast<size_t>(row)].selected;
        selectionModel()->select(model_->index(row, 0), (selected ? QItemSelectionModel::Select
                                                                  : QItemSelectionModel::Deselect) |
                                                            QItemSelectionModel::Rows);
    }
    mirroring_ = false;
}

void MeasurementsListPanel::viewSelectionChanged(const QItemSelection& selected,
                                                 const QItemSelection& deselected) {
    if (mirroring_ || resetting_)
        return;
    mirroring_ = true;
    // Each view range maps to list rows from top to bottom, and deselections are written before
    // selections.
    for (const QItemSelectionRange& range : deselected)
        SelectListRowRange(range.top(), range.bottom(), false);
    for (const QItemSelectionRange& range : selected)
        SelectListRowRange(range.top(), range.bottom(), true);
    mirroring_ = false;
}

void MeasurementsListPanel::copySelection() {
    CopyListSelection();
}

void MeasurementsListPanel::deleteSelectedRows() {
    if (TheMeasurementsList().selectedRowCount() == 0)
        return;
    DeleteSelectedListRows();
}

void MeasurementsListPanel::selectAllRows() {
    SelectAllListRows();
}

void MeasurementsListPanel::renameFocusedRow() {
    // Without a current cell, the first selected row is used; with neither, nothing is edited.
    int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row < 0) {
        const std::vector<ListRow>& rows = TheMeasurementsList().rows();
        const auto selected =
            std::find_if(rows.begin(), rows.end(), [](const ListRow& r) { return r.selected; });
        if (selected == rows.end())
            return;
        row = static_cast<int>(selected - rows.begin());
    }
    const QModelIndex label = model_->index(row, 0);
    if (!label.isValid())
        return;
    // NoUpdate moves the current cell to the label without changing which rows are selected.
    selectionModel()->setCurrentIndex(label, QItemSelectionModel::NoUpdate);
    edit(label);
}

void MeasurementsListPanel::runColumnsDialog() {
    ColumnsDialog dialog(this);
    // The dialog stores the choice itself on OK, so nothing is read back here.
    dialog.exec();
}

int MeasurementsListPanel::selectedRowCount() const {
    return TheMeasurementsList().selectedRowCount();
}

bool MeasurementsListPanel::hasEntries() const {
    return TheMeasurementsList().entryCount() > 0;
}

std::vector<RowTablePanel::MenuCommand> MeasurementsListPanel::rowMenu() {
    const bool anySelected = TheMeasurementsList().selectedRowCount() > 0;
    // Copy and Delete are enabled only while rows are selected. Select All is always enabled, and
    // Columns follows a separator.
    return {
        {command::Copy, [this] { copySelection(); }, anySelected},
        {command::Delete, [this] { deleteSelectedRows(); }, anySelected},
        {command::SelectAll, [this] { selectAllRows(); }},
        {command::ListColumns, [this] { runColumnsDialog(); }, true, true},
    };
}
