// The Unit dialog: how many units the unit line is long, in which unit, and
// whether that becomes the default calibration of new images. OK checks the
// fields (a balloon at the first wrong one keeps the dialog open).
#pragma once

#include "measure/calibration_operations.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

class UnitDialog : public QDialog {
    Q_OBJECT
public:
    explicit UnitDialog(const UnitDialogRequest& request, QWidget* parent = nullptr);

    // What the user chose; meaningful after OK.
    UnitDialogChoice choice() const { return choice_; }

    QLineEdit* valueField() const { return value_; }
    QComboBox* unitBox() const { return unit_; }
    QCheckBox* useAsDefaultBox() const { return useAsDefault_; }

public slots:
    void accept() override;

private:
    QLineEdit* value_ = nullptr;
    QComboBox* unit_ = nullptr;
    QCheckBox* useAsDefault_ = nullptr;
    UnitDialogChoice choice_;
};
