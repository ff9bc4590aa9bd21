// The Unit dialog: how many units the unit line is long, in which unit, and
// whether that becomes the default calibration of new images. OK checks the
// fields (a balloon at the first wrong one keeps the dialog open), including
// that the value gives the unit line a usable pixels per unit, so that OK
// always calibrates.
#pragma once

#include "measure/calibration_operations.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

// A value that leaves the unit line no usable pixels per unit.
inline constexpr char ValueTooSmallText[] = "Value is too small for this unit line.";
inline constexpr char ValueTooLargeText[] = "Value is too large for this unit line.";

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
    double pixelLength_ = 0;
    UnitDialogChoice choice_;
};
