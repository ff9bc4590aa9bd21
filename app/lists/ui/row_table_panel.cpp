/*
 * Holds the table setup and the key, menu and width handling shared by the list panels, plus free
 * functions that size columns from their text. A subclass calls setUpTable once its model is set
 * and maps sections to settings through storedWidth and widthSetting. The header's sectionResized
 * writes each new width into the settings unless resetting_ is set; applyColumnWidths sets it
 * around its own resizes. Keys added with addPanelKey are claimed in ShortcutOverride and run on
 * key press.
 */
#include "lists/ui/row_table_panel.h"

#include "lists/cell_text.h"
#include "lists/list_columns.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

void SetUpRowTable(QTableView& view) {
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setShowGrid(true);
    view.setWordWrap(false);
    view.setCornerButtonEnabled(false);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's line plus 6 pixels; for example, a 15-pixel line
    // gives 21-pixel rows.
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.horizontalHeader()->setHighlightSections(false);
    view.horizontalHeader()->setStretchLastSection(false);
}

void ShowSelectionWithoutFocus(QAbstractItemView& view) {
    QPalette palette = view.palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view.setPalette(palette);
}

int FittedColumnWidth(const QTableView& view, int column) {
    const QAbstractItemModel* model = view.model();
    const QFontMetrics metrics = view.fontMetrics();
    int widest = metrics.horizontalAdvance(
        model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    // Reads every row's display text, so the cost grows with the row count.
    for (int row = 0; row < model->rowCount(); ++row)
        widest = std::max(widest,
                          metrics.horizontalAdvance(model->index(row, column).data().toString()));
    return AutoFitColumnWidth(widest, metrics.averageCharWidth());
}

int TypicalColumnWidth(const QTableView& view, const QString& header, int decimals) {
    // What QHeaderView asks of the style for a section: a bold font, so that
    // a highlighted header fits too, and the sort arrow where one is shown.
    const QHeaderView& headerView = *view.horizontalHeader();
    headerView.ensurePolished();
    QStyleOptionHeader option;
    option.initFrom(&headerView);
    option.orientation = Qt::Horizontal;
    option.text = header;
    QFont bold = headerView.font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    // The arrow adds width only where the header shows one; SortDown is just a direction to
    // measure with.
    if (headerView.isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown;
    int width = headerView.style()
                    ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &headerView)
                    .width();
    // A negative decimals count marks a column without figures, so only the header is measured.
    if (decimals >= 0) {
        const QFontMetrics metrics = view.fontMetrics();
        const QString figure = ValueText(12345.6789, decimals);
        width = std::max(width, AutoFitColumnWidth(metrics.horizontalAdvance(figure),
                                                   metrics.averageCharWidth()));
    }
    return width;
}

void AutoFitTableColumns(QTableView& view) {
    if (!view.model())
        return;
    for (int column = 0; column < view.model()->columnCount(); ++column)
        view.setColumnWidth(column, FittedColumnWidth(view, column));
}

RowTablePanel::RowTablePanel(QWidget* parent) : QTableView(parent) {
    // These two are registered first, so they win over any later key that matches the same event.
    addPanelKey({.standard = QKeySequence::Copy, .action = [this] { copySelection(); }});
    addPanelKey({.standard = QKeySequence::SelectAll, .action = [this] { selectAllRows(); }});
}

void RowTablePanel::setUpTable() {
    SetUpRowTable(*this);
    // The settings' widths go down to a few pixels; the style's minimum
    // would widen them behind the settings' back.
    horizontalHeader()->setMinimumSectionSize(1);
    ShowSelectionWithoutFocus(*this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int width) {
                // Resizes made during a reset or by applyColumnWidths are skipped, and so are
                // sections without a setting.
                if (resetting_)
                    return;
                if (int* setting = widthSetting(section))
                    *setting = width;
            });
}

void RowTablePanel::autoFitColumns() {
    // Each setColumnWidth raises sectionResized, so unless resetting_ is set, the fitted widths go
    // into the settings like a user's resize.
    AutoFitTableColumns(*this);
}

void RowTablePanel::applyColumnWidths() {
    // Saves and restores resetting_ instead of clearing it, so a call from a reset handler leaves
    // the flag set for that handler to clear.
    const bool wasResetting = resetting_;
    resetting_ = true;
    for (int section = 0; section < model()->columnCount(); ++section)
        setColumnWidth(section, storedWidth(section));
    resetting_ = wasResetting;
}

void RowTablePanel::storeColumnWidths() const {
    for (int section = 0; section < model()->columnCount(); ++section)
        if (int* width = widthSetting(section))
            *width = columnWidth(section);
}

const RowTablePanel::PanelKey* RowTablePanel::panelKeyOf(const QKeyEvent& event,
                                                         bool pressed) const {
    // While a cell editor is open no panel key is claimed, so Delete, F2 and the copy keys reach
    // the editor.
    if (state() == QAbstractItemView::EditingState)
        return nullptr;
    for (const PanelKey& key : keys_) {
        // Standard keys match as the platform binds them. A plain key is claimed in
        // ShortcutOverride whatever its modifiers, but it runs on key press only without them.
        // Shift+Delete is thus kept from the window's shortcut yet passes on to
        // QTableView::keyPressEvent.
        if (key.standard != QKeySequence::UnknownKey) {
            if (event.matches(key.standard))
                return &key;
        } else if (event.key() == key.key &&
                   (!pressed || (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)) {
            return &key;
        }
    }
    return nullptr;
}

bool RowTablePanel::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        panelKeyOf(*static_cast<QKeyEvent*>(event), false)) {
        // Accepting the override keeps the window's shortcut from firing and lets the key arrive
        // here as a key press.
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void RowTablePanel::keyPressEvent(QKeyEvent* event) {
    if (const PanelKey* key = panelKeyOf(*event, true)) {
        key->action();
        return;
    }
    QTableView::keyPressEvent(event);
}

void RowTablePanel::contextMenuEvent(QContextMenuEvent* event) {
    // Only a click on a cell opens the menu; empty space below the rows shows none.
    if (!indexAt(viewport()->mapFromGlobal(event->globalPos())).isValid())
        return;
    QMenu menu(this);
    for (const MenuCommand& entry : rowMenu()) {
        if (entry.separatorBefore)
            menu.addSeparator();
        const CommandInfo* info = FindCommand(entry.command);
        menu.addAction(info ? QString::fromUtf8(info->text) : QString(), this, entry.action)
            ->setEnabled(entry.enabled);
    }
    menu.exec(event->globalPos());
}
