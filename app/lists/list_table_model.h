// The measurements list and the statistics as Qt item models, so their panels
// are plain table views. The models read the process list and statistics and
// follow them through their view hooks; one model of each kind at a time.
//
// The list model's columns are the visible measure columns; a column change
// (ApplyColumnChoices) resets the model. Row selection lives in the list
// (ListRow::selected): the panel mirrors it into its selection model from
// selectionChanged and back through SelectListRow.
#pragma once

#include "model/measure_column.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class MeasurementsListModel : public QAbstractTableModel {
public:
    MeasurementsListModel();
    ~MeasurementsListModel() override;
    MeasurementsListModel(const MeasurementsListModel&) = delete;
    MeasurementsListModel& operator=(const MeasurementsListModel&) = delete;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display: the cell text; tooltip: the row's info text; edit (first
    // column): the label; alignment: right.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Only the label is editable; setData renames (RenameListRow).
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // A header click: sorts by the column under it, alternating direction.
    void sortByHeader(int section);
    MeasureColumn columnAt(int section) const;

    // Told when a row's selected state changed (-1: every row) and when a
    // newly selected row should be scrolled into view.
    std::function<void(int row)> selectionChanged;
    std::function<void(int row)> scrollIntoView;

private:
    std::vector<MeasureColumn> columns_;
};

class StatisticsModel : public QAbstractTableModel {
public:
    StatisticsModel();
    ~StatisticsModel() override;
    StatisticsModel(const StatisticsModel&) = delete;
    StatisticsModel& operator=(const StatisticsModel&) = delete;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Tool and Measure left-aligned, the figures right-aligned.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
};
