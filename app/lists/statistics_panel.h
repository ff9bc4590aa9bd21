// The statistics panel: a table view over StatisticsModel. The view's
// selection is written into the statistics rows, which Copy reads.
//
// Objects drawn, edited or deleted mark their tool's figures out of date; the
// panel recomputes them once the event loop is idle, so a burst of changes
// (a script, a load, an undo) costs one recompute.
#pragma once

#include <QTableView>

#include <memory>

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
    class DocumentFollower;

    void applyColumnWidths();
    void viewSelectionChanged();
    void scheduleRecompute();

    StatisticsModel* model_ = nullptr;
    std::unique_ptr<DocumentFollower> follower_;
    bool resetting_ = false;
    bool recomputePending_ = false;
};
