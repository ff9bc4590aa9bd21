/*
 * Builds the measurements list panel, a table view over MeasurementsListModel. It keeps the view's
 * selection and the list's own row selection in step, stores column widths in the settings, and
 * answers the list's keys and context menu. Two flags prevent feedback loops: mirroring_ is set
 * while a selection is copied in either direction, and resetting_ while rows are reset, inserted
 * or removed or widths are applied. While either flag is set, selection signals are ignored; while
 * resetting_ is set, resize signals are also ignored. After each model reset the whole selection
 * is copied again from the list.
 */
#include "lists/measurements_list_panel.h"

#include "document/document.h"
#include "lists/columns_dialog.h"
#include "lists/list_columns.h"
#include "lists/list_copy.h"
#include "lists/list_document_link.h"
#include "lists/list_entries.h"
#include "lists/list_table_model.h"
#include "measure/measure_object.h"
#include "shell/command_table.h"
#include "shell/settings.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace {

// The keys the view answers itself while it has the focus, before the main
// window's menu shortcuts of the same keys (which act on the image) see them.
bool IsPanelKey(const QKeyEvent& event) {
    // These are exactly the keys that keyPressEvent handles while no label is being edited.
    return event.key() == Qt::Key_Delete || event.key() == Qt::Key_F2 ||
           event.matches(QKeySequence::Copy) || event.matches(QKeySequence::SelectAll);
}

QString CommandText(CommandId id) {
    // An unknown command id gives an empty text, so the menu entry appears without a title.
    const CommandInfo* info = FindCommand(id);
    return info ? QString::fromUtf8(info->text) : QString();
}

} // namespace

// Rows are selected whole and several at a time. Rows have a fixed height of the font height plus
// 6 pixels, for example 20 pixels for a 14-pixel font.
void SetUpRowTable(QTableView& view) {
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setShowGrid(true);
    view.setWordWrap(false);
    view.setCornerButtonEnabled(false);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.horizontalHeader()->setHighlightSections(false);
    view.horizontalHeader()->setStretchLastSection(false);
}

// Copies the active highlight colours into the inactive group, so selected rows keep their look
// while another widget has the focus.
void ShowSelectionWithoutFocus(QAbstractItemView& view) {
    QPalette palette = view.palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view.setPalette(palette);
}

// Each column is measured across its header text and every row's display text, so the work grows
// with rows times columns. AutoFitColumnWidth turns the widest advance and the average character
// width into the width that is set.
void AutoFitTableColumns(QTableView& view) {
    QAbstractItemModel* model = view.model();
    if (!model)
        return;
    const QFontMetrics metrics = view.fontMetrics();
    const int average = metrics.averageCharWidth();
    const int rows = model->rowCount();
    for (int column = 0; column < model->columnCount(); ++column) {
        int widest = metrics.horizontalAdvance(
            model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        for (int row = 0; row < rows; ++row)
            widest = std::max(
                widest, metrics.horizontalAdvance(model->index(row, column).data().toString()));
        view.setColumnWidth(column, AutoFitColumnWidth(widest, average));
    }
}

MeasurementsListPanel::MeasurementsListPanel(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("measurementsList"));
    // The list follows the document from the moment it can be seen.
    ConnectListToDocument();
    // Objects of the open image measured before the panel existed get their
    // rows now, oldest first as they were drawn.
    const ObjectList& objects = TheDocument().objects;
    // Walking backwards lists the objects oldest first. Deleted objects and objects that already
    // have a row are skipped, so no object is listed twice.
    for (auto object = objects.rbegin(); object != objects.rend(); ++object)
        if (!object->deleted && TheMeasurementsList().rowOf(object->guid) < 0)
            ListObject(*object);

    // Created only after the rows above are listed, so those listings happen before the model's
    // hooks exist, and the model simply reads them. As a child of the panel it is destroyed with
    // it.
    model_ = new MeasurementsListModel;
    model_->setParent(this);
    setModel(model_);

    SetUpRowTable(*this);
    // F2 is answered in keyPressEvent so that it edits the label whichever
    // cell has the focus.
    setEditTriggers(QAbstractItemView::DoubleClicked);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    // The settings' widths go down to a few pixels; the style's minimum
    // would widen them behind the settings' back.
    header->setMinimumSectionSize(1);
    ShowSelectionWithoutFocus(*this);

    connect(header, &QHeaderView::sectionClicked, this,
            [this](int section) { model_->sortByHeader(section); });
    // A width changed by the user is stored in the settings at once. During resetting_ the view's
    // own resizes are ignored, so they cannot overwrite the stored widths.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int width) {
        if (resetting_)
            return;
        const MeasureColumn column = model_->columnAt(section);
        // Only identifiers from column::First to column::Last have a slot, at the identifier minus
        // First.
        if (column >= column::First && column <= column::Last)
            TheSettings().listColumnWidths[static_cast<size_t>(column - column::First)] = width;
    });

    // While rows come and go the selection model drops their selection on
    // its own; the list already knows.
    const auto changing = [this] { resetting_ = true; };
    const auto changed = [this] { resetting_ = false; };
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, changing);
    // The order matters: widths are applied while resetting_ still holds, then the flag drops so
    // that showListSelection may copy in the full selection.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        resetting_ = false;
        showListSelection(-1);
    });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(model_, &QAbstractItemModel::rowsInserted, this, changed);

    model_->selectionChanged = [this](int row) { showListSelection(row); };
    // A scroll requested while the panel itself is writing the selection into the list is skipped,
    // so the user's own clicks do not move the view.
    model_->scrollIntoView = [this](int row) {
        if (!mirroring_)
            scrollTo(model_->index(row, 0));
    };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MeasurementsListPanel::viewSelectionChanged);

    applyColumnWidths();
    showListSelection(-1);
}

MeasurementsListPanel::~MeasurementsListPanel() {
    // The widths are saved while the model still exists, then the handlers are cut so the model,
    // destroyed later as a child, cannot call back into this panel.
    storeColumnWidths();
    model_->selectionChanged = nullptr;
    model_->scrollIntoView = nullptr;
}

void MeasurementsListPanel::applyColumnWidths() {
    // The flag is saved and restored rather than cleared, because the model-reset handler calls
    // this while resetting_ must stay set.
    const bool wasResetting = resetting_;
    resetting_ = true;
    const Settings& settings = TheSettings();
    for (int section = 0; section < model_->columnCount(); ++section)
        setColumnWidth(section, ColumnWidth(settings, model_->columnAt(section)));
    resetting_ = wasResetting;
}

void MeasurementsListPanel::storeColumnWidths() const {
    Settings& settings = TheSettings();
    for (int section = 0; section < model_->columnCount(); ++section) {
        const MeasureColumn column = model_->columnAt(section);
        if (column >= column::First && column <= column::Last)
            settings.listColumnWidths[static_cast<size_t>(column - column::First)] =
                columnWidth(section);
    }
}

void MeasurementsListPanel::showListSelection(int row) {
    // Ignored while the panel is itself writing into the list, since the change would otherwise
    // echo back, and while rows are being changed.
    if (mirroring_ || resetting_)
        return;
    mirroring_ = true;
    const std::vector<ListRow>& rows = TheMeasurementsList().rows();
    // With -1 the whole view selection is rebuilt from the list as contiguous runs, replacing
    // whatever the view had. For example, selected rows 1, 2, 3 and 6 give the two ranges 1-3 and
    // 6-6.
    if (row < 0) {
        QItemSelection selection;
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
    // Deselections are applied before selections, so a row named in both ends up selected.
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
    // Without a selected row nothing is deleted.
    if (TheMeasurementsList().selectedRowCount() == 0)
        return;
    DeleteSelectedListRows();
}

void MeasurementsListPanel::selectAllRows() {
    SelectAllListRows();
}

void MeasurementsListPanel::renameFocusedRow() {
    // The current cell's row is used first. Without one, the first selected row is used, and with
    // neither nothing happens.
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
    // Makes column 0 of the row current without touching the selection, then asks the view to edit
    // it; the editor opens only if flags mark that cell editable.
    selectionModel()->setCurrentIndex(label, QItemSelectionModel::NoUpdate);
    edit(label);
}

void MeasurementsListPanel::runColumnsDialog() {
    ColumnsDialog dialog(this);
    dialog.exec();
}

void MeasurementsListPanel::autoFitColumns() {
    AutoFitTableColumns(*this);
}

int MeasurementsListPanel::selectedRowCount() const {
    return TheMeasurementsList().selectedRowCount();
}

bool MeasurementsListPanel::hasEntries() const {
    return TheMeasurementsList().entryCount() > 0;
}

bool MeasurementsListPanel::event(QEvent* event) {
    // Accepting ShortcutOverride makes Qt deliver the key to keyPressEvent instead of firing the
    // main window's shortcut. While a label is being edited, the editor receives these keys as
    // usual.
    if (event->type() == QEvent::ShortcutOverride && state() != QAbstractItemView::EditingState &&
        IsPanelKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void MeasurementsListPanel::keyPressEvent(QKeyEvent* event) {
    // The keypad's Delete counts as Delete.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (state() != QAbstractItemView::EditingState) {
        // Delete and F2 act only with no modifier left after masking the keypad flag, so
        // Shift+Delete, for example, falls through to the table view.
        if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
            deleteSelectedRows();
            return;
        }
        if (event->key() == Qt::Key_F2 && modifiers == Qt::NoModifier) {
            renameFocusedRow();
            return;
        }
        if (event->matches(QKeySequence::Copy)) {
            copySelection();
            return;
        }
        if (event->matches(QKeySequence::SelectAll)) {
            selectAllRows();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void MeasurementsListPanel::contextMenuEvent(QContextMenuEvent* event) {
    // A click outside any cell, such as on the empty space below the rows, shows no menu.
    if (!indexAt(viewport()->mapFromGlobal(event->globalPos())).isValid())
        return;
    // Copy and Delete are disabled without a selected row, while Select All and the columns dialog
    // entry are always offered.
    const bool anySelected = TheMeasurementsList().selectedRowCount() > 0;
    QMenu menu(this);
    menu.addAction(CommandText(command::Copy), this, &MeasurementsListPanel::copySelection)
        ->setEnabled(anySelected);
    menu.addAction(CommandText(command::Delete), this, &MeasurementsListPanel::deleteSelectedRows)
        ->setEnabled(anySelected);
    menu.addAction(CommandText(command::SelectAll), this, &MeasurementsListPanel::selectAllRows);
    menu.addSeparator();
    menu.addAction(CommandText(1292), this, &MeasurementsListPanel::runColumnsDialog);
    menu.exec(event->globalPos());
}
