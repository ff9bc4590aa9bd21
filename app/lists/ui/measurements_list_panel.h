// The measurements-list panel: a table view over MeasurementsListModel. The
// list (list_entries.h) owns the rows and their selected states; the view's
// selection mirrors them both ways, so selecting rows selects the objects in
// the image and selecting objects selects their rows.
#pragma once

#include "lists/ui/row_table_panel.h"

class MeasurementsListModel;

class MeasurementsListPanel : public RowTablePanel {
    Q_OBJECT
public:
    explicit MeasurementsListPanel(QWidget* parent = nullptr);
    // Stores the column widths in the settings.
    ~MeasurementsListPanel() override;

    MeasurementsListModel* listModel() const { return model_; }

    // The panel's commands.
    void copySelection() override;
    void deleteSelectedRows();
    void selectAllRows() override;
    // Starts editing the label of the focused row (the first selected one
    // when no row has the focus).
    void renameFocusedRow();
    // Runs the Columns dialog; the view follows when OK changed the set.
    void runColumnsDialog();

    // The queries of the main window.
    int selectedRowCount() const;
    bool hasEntries() const;

protected:
    int storedWidth(int section) const override;
    int* widthSetting(int section) const override;
    std::vector<MenuCommand> rowMenu() override;

private:
    void fitFactoryWidths();
    void showListSelection(int row);
    void viewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    MeasurementsListModel* model_ = nullptr;
    // Set while one side of the selection is being written from the other,
    // so neither echoes the change back.
    bool mirroring_ = false;
};
