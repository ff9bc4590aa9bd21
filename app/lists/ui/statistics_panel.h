// The statistics panel: a table view over StatisticsModel. The view's
// selection is written into the statistics rows, which Copy reads.
//
// Objects drawn, edited or deleted mark their tool's figures out of date; the
// panel recomputes them once the event loop is idle, so a burst of changes
// (a script, a load, an undo) costs one recompute.
#pragma once

#include "lists/ui/row_table_panel.h"
#include "model/settings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class StatisticsModel;

class StatisticsPanel : public RowTablePanel {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget* parent = nullptr);
    // Stores the column widths in the settings.
    ~StatisticsPanel() override;

    StatisticsModel* statisticsModel() const { return model_; }

    void copySelection() override;
    void selectAllRows() override;

protected:
    int storedWidth(int section) const override;
    int* widthSetting(int section) const override;
    std::vector<MenuCommand> rowMenu() override;

private:
    class DocumentFollower;

    void viewSelectionChanged();
    void scheduleRecompute();
    void fitFactoryWidths();
    void widenFactoryColumns();

    StatisticsModel* model_ = nullptr;
    std::unique_ptr<DocumentFollower> follower_;
    bool recomputePending_ = false;
    bool figuresShown_ = false;
    // The widths fitFactoryWidths gave the columns; none when the settings
    // held widths of the user's.
    std::optional<std::array<int32_t, StatisticsColumnCount>> fittedWidths_;
};
