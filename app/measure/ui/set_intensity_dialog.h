// The Set intensity dialog: shows an object's raw average intensity and
// makes it the black (0) or the white (1) level of the intensity
// calibration.
#pragma once

#include "measure/intensity_calibration.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;

class SetIntensityDialog : public QDialog {
    Q_OBJECT
public:
    explicit SetIntensityDialog(const IntensityDialogRequest& request, QWidget* parent = nullptr);

    IntensityReference reference() const;

    QLineEdit* currentIntensityField() const { return current_; }
    QRadioButton* minimumButton() const { return minimum_; }
    QRadioButton* maximumButton() const { return maximum_; }

private:
    QLineEdit* current_ = nullptr;
    QRadioButton* minimum_ = nullptr;
    QRadioButton* maximum_ = nullptr;
};
