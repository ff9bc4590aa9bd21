// The statistics panel: a table view over StatisticsModel. The view's
// selection is written into the statistics rows, which Copy reads.
#pragma once

#include <QTableView>

class StatisticsModel;

class StatisticsPanel : public QTableView {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget* parent = nullptr);
    // Stores the column widths in the settings.
    ~StatisticsPanel() override;

    StatisticsModel* statisticsModel() const { return model_; }

    void copySelection();
    void selectAllRows();
    void autoFitColumns();

    void storeColumnWidths() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyColumnWidths();
    void viewSelectionChanged();

    StatisticsModel* model_ = nullptr;
    bool resetting_ = false;
};
