// The Columns dialog: which measure columns the measurements list shows.
// One check box per column that can be shown, in two groups; "Measurement"
// is always shown. OK stores the choice (ApplyColumnChoices), which rebuilds
// the list and the statistics when anything changed; Cancel changes nothing.
#pragma once

#include "model/measure_column.h"
#include "model/settings.h"

#include <QDialog>

#include <array>

class QCheckBox;

class ColumnsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColumnsDialog(QWidget* parent = nullptr);

    // The box of a column, or null for a reserved one.
    QCheckBox* columnBox(MeasureColumn column) const;
    // Checks the boxes of the default column set (not stored until OK).
    void checkDefaults();
    // The states to store: the boxes, reserved columns off.
    std::array<bool, ListColumnCount> checkedColumns() const;

    void accept() override;

private:
    std::array<QCheckBox*, ListColumnCount> boxes_{};
};
