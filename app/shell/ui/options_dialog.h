// The Options dialog: default calibration, info boxes, default zoom,
// scanning, barcodes, the measurements-list question and the update check.
// OK checks the fields (a balloon at the first wrong one keeps the dialog
// open) and stores them into the settings.
#pragma once

#include "shell/options_choices.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);

    // The fields, for keyboard-free tests.
    QCheckBox* defaultCalibrationBox() const { return calibrationOn_; }
    QLineEdit* defaultCalibrationValueField() const { return calibrationValue_; }
    QComboBox* defaultUnitBox() const { return unit_; }
    QComboBox* infoBoxIncludesBox() const { return infoBoxIncludes_; }
    QCheckBox* defaultZoomBox() const { return zoomOn_; }
    QLineEdit* defaultZoomField() const { return zoomPercent_; }
    QCheckBox* checkBarcodesBox() const { return checkBarcodes_; }
    QCheckBox* barcodeAsFileNameBox() const { return barcodeAsName_; }
    QLineEdit* barcodeFolderField() const { return barcodeFolder_; }
    QPushButton* modifyFolderButton() const { return modifyFolder_; }
    QCheckBox* checkBoxWithText(const QString& text) const;

public slots:
    void accept() override;

private:
    void updateEnabledStates();
    void stepZoom(int delta);
    void chooseFolder();
    OptionsChoices choices() const;

    QCheckBox* calibrationOn_ = nullptr;
    QLineEdit* calibrationValue_ = nullptr;
    QComboBox* unit_ = nullptr;
    QCheckBox* showInfoBox_ = nullptr;
    QComboBox* infoBoxIncludes_ = nullptr;
    QCheckBox* quadrants_ = nullptr;
    QCheckBox* centroid_ = nullptr;
    QCheckBox* zoomOn_ = nullptr;
    QLineEdit* zoomPercent_ = nullptr;
    QToolButton* zoomUp_ = nullptr;
    QToolButton* zoomDown_ = nullptr;
    QCheckBox* invertAfterScanning_ = nullptr;
    QCheckBox* checkBarcodes_ = nullptr;
    QCheckBox* barcodeAsName_ = nullptr;
    QLineEdit* barcodeFolder_ = nullptr;
    QPushButton* modifyFolder_ = nullptr;
    QCheckBox* doNotAsk_ = nullptr;
    QCheckBox* checkUpdates_ = nullptr;
};
