// The measurements-list panel: a table view over MeasurementsListModel. The
// list (list_entries.h) owns the rows and their selected states; the view's
// selection mirrors them both ways, so selecting rows selects the objects in
// the image and selecting objects selects their rows.
#pragma once

#include <QTableView>

class MeasurementsListModel;

class MeasurementsListPanel : public QTableView {
    Q_OBJECT
public:
    explicit MeasurementsListPanel(QWidget* parent = nullptr);
    // Stores the column widths in the settings.
    ~MeasurementsListPanel() override;

    MeasurementsListModel* listModel() const { return model_; }

    // The panel's commands.
    void copySelection();
    void deleteSelectedRows();
    void selectAllRows();
    // Starts editing the label of the focused row (the first selected one
    // when no row has the focus).
    void renameFocusedRow();
    // Runs the Columns dialog; the view follows when OK changed the set.
    void runColumnsDialog();
    void autoFitColumns();

    // The queries of the main window.
    int selectedRowCount() const;
    bool hasEntries() const;

    // Writes the column widths shown into the settings.
    void storeColumnWidths() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyColumnWidths();
    void showListSelection(int row);
    void viewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    MeasurementsListModel* model_ = nullptr;
    // Set while one side of the selection is being written from the other,
    // so neither echoes the change back.
    bool mirroring_ = false;
    // Set while the model resets: the header's sections come and go then,
    // and their sizes are not the user's.
    bool resetting_ = false;
};

// Shared by the list and statistics panels.
//
// Selected rows look the same whether or not the view has the focus, so rows
// selected by clicking objects in the image stay visible.
void ShowSelectionWithoutFocus(QAbstractItemView& view);
// Whole rows selected (extended selection), a grid, no wrapping, no row
// header, rows one text line high, header sections not highlighted.
void SetUpRowTable(QTableView& view);
// AutoFit over any table view: each column as wide as its widest header or
// cell text, measured with the view's font.
void AutoFitTableColumns(QTableView& view);
