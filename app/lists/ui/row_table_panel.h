// What the measurements-list and statistics panels share: a table view of
// whole rows, the selection shown without the focus, column widths that come
// from the settings and go back to them, and the keys and row context menu
// the panel answers itself.
#pragma once

#include "shell/command_table.h"

#include <QKeySequence>
#include <QTableView>

#include <functional>
#include <vector>

class RowTablePanel : public QTableView {
    Q_OBJECT
public:
    virtual void copySelection() = 0;
    virtual void selectAllRows() = 0;
    void autoFitColumns();

    // Writes the column widths shown into the settings.
    void storeColumnWidths() const;

protected:
    explicit RowTablePanel(QWidget* parent);
    // The table's look (SetUpRowTable, the selection without the focus) and
    // the header's resizes going into the settings; once the model is set.
    void setUpTable();

    // The settings' width of a section, and where a new width of it goes
    // (none for a section the settings keep no width of).
    virtual int storedWidth(int section) const = 0;
    virtual int* widthSetting(int section) const = 0;
    // Shows the settings' widths; the header's resizes meanwhile are not the
    // user's and stay out of the settings.
    void applyColumnWidths();

    // A key the panel answers while it has the focus and no cell is being
    // edited, before the main window's menu shortcut of the same key (which
    // acts on the image). A plain key counts without modifiers (the keypad's
    // are none); a standard key as the platform binds it.
    struct PanelKey {
        Qt::Key key = Qt::Key_unknown;
        QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
        std::function<void()> action;
    };
    // Copy and Select All are there from the start.
    void addPanelKey(PanelKey key) { keys_.push_back(std::move(key)); }

    // One command of the row context menu, with the command's menu text.
    struct MenuCommand {
        CommandId command = 0;
        std::function<void()> action;
        bool enabled = true;
        bool separatorBefore = false;
    };
    virtual std::vector<MenuCommand> rowMenu() = 0;

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // Set while the model resets: the header's sections come and go then,
    // and their sizes are not the user's.
    bool resetting_ = false;

private:
    const PanelKey* panelKeyOf(const QKeyEvent& event, bool pressed) const;

    std::vector<PanelKey> keys_;
};

// Selected rows look the same whether or not the view has the focus, so rows
// selected by clicking objects in the image stay visible.
void ShowSelectionWithoutFocus(QAbstractItemView& view);
// Whole rows selected (extended selection), a grid, no wrapping, no row
// header, rows one text line high, header sections not highlighted.
void SetUpRowTable(QTableView& view);
// AutoFit over any table view: each column as wide as its widest header or
// cell text, measured with the view's font.
void AutoFitTableColumns(QTableView& view);
// The width AutoFit gives one column.
int FittedColumnWidth(const QTableView& view, int column);
// A column's width before any figure is known: room for its whole header as
// the view's header draws it and, for a column of figures (decimals 0 or
// more), for a typical figure of five integer digits, measured as AutoFit
// measures.
int TypicalColumnWidth(const QTableView& view, const QString& header, int decimals);
