/*
 * Shows the program options as a dialog and writes them back to the settings. The constructor
 * reads one OptionsChoices snapshot from the settings and builds the calibration, measurement,
 * new-image and general controls from it. Toggling a governing check box re-runs
 * updateEnabledStates, so the fields that depend on it follow. On OK, choices gathers the widgets'
 * raw values and StoreOptionsChoices stores them or returns an alert naming a field, in which case
 * the dialog stays open and shows the alert at that field's widget.
 */
#include "shell/ui/options_dialog.h"

#include "measure/calibration_operations.h"
#include "model/settings.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"
#include "widgets/program_prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QCheckBox* AddCheckBox(QLayout* layout, const QString& text, bool checked) {
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    layout->addWidget(box);
    return box;
}
} // namespace

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));
    SetDialogHelpTopic(this, help_topic::Options);
    // One snapshot of the settings supplies every control's starting value; after that the widgets
    // alone hold the user's edits until OK.
    const OptionsChoices start = OptionsChoicesFromSettings(TheSettings());

    // Calibration
    auto* calibrationGroup = new QGroupBox(QStringLiteral("Calibration"));
    auto* calibrationRow = new QHBoxLayout(calibrationGroup);
    calibrationOn_ = new QCheckBox(QStringLiteral("Default &calibration:"));
    calibrationOn_->setChecked(start.defaultCalibrationOn);
    calibrationValue_ = new QLineEdit(start.defaultCalibrationValue);
    // Up to 16 characters of raw text; the value is judged only when OK passes it to
    // StoreOptionsChoices.
    calibrationValue_->setMaxLength(16);
    calibrationValue_->setAccessibleName(QStringLiteral("Pixels per unit"));
    calibrationValue_->setToolTip(QStringLiteral("Pixels per unit"));
    unit_ = new QComboBox;
    unit_->setAccessibleName(QStringLiteral("Unit"));
    // Each item carries the unit's id as data; an index of -1 leaves no unit selected, and choices
    // then reports an empty unit name.
    for (const UnitListEntry& entry : UnitList())
        unit_->addItem(entry.name, entry.id);
    unit_->setCurrentIndex(UnitListIndex(start.defaultUnitName));
    calibrationRow->addWidget(calibrationOn_);
    calibrationRow->addWidget(calibrationValue_, 1);
    calibrationRow->addWidget(unit_, 1);

    // Measurement and view
    auto* measureGroup = new QGroupBox(QStringLiteral("Measurements"));
    auto* measureLayout = new QVBoxLayout(measureGroup);
    showInfoBox_ = AddCheckBox(measureLayout,
                               QStringLiteral("&Show info box with results after finalizing "
                                              "measurement"),
                               start.showInfoBoxAfterFinalizing);
    auto* includesRow = new QHBoxLayout;
    auto* includesLabel = new QLabel(QStringLiteral("Info box &includes:"));
    infoBoxIncludes_ = new QComboBox;
    // The item order must match InfoBoxContent's values: the start value is set as an index and
    // the chosen index is cast back in choices.
    infoBoxIncludes_->addItems({QStringLiteral("Measurements"),
                                QStringLiteral("Label and measurements"),
                                QStringLiteral("Label only")});
    infoBoxIncludes_->setCurrentIndex(int(start.infoBoxIncludes));
    includesLabel->setBuddy(infoBoxIncludes_);
    includesRow->addWidget(includesLabel);
    includesRow->addWidget(infoBoxIncludes_, 1);
    measureLayout->addLayout(includesRow);
    quadrants_ = AddCheckBox(measureLayout, QStringLiteral("Show &circle quadrants"),
                             start.showCircleQuadrants);
    centroid_ =
        AddCheckBox(measureLayout, QStringLiteral("Show &area centroid"), start.showAreaCentroid);
    auto* zoomRow = new QHBoxLayout;
    // With this box off, the percent field and both arrow buttons are disabled.
    zoomOn_ = new QCheckBox(QStringLiteral("Default &zoom:"));
    zoomOn_->setChecked(start.defaultZoomOn);
    zoomPercent_ = new QLineEdit(start.defaultZoomPercent);
    zoomPercent_->setMaxLength(5);
    zoomPercent_->setAccessibleName(QStringLiteral("Default zoom percent"));
    zoomUp_ = new QToolButton;
    zoomUp_->setArrowType(Qt::UpArrow);
    zoomUp_->setAccessibleName(QStringLiteral("Increase zoom"));
    zoomDown_ = new QToolButton;
    zoomDown_->setArrowType(Qt::DownArrow);
    zoomDown_->setAccessibleName(QStringLiteral("Decrease zoom"));
    zoomRow->addWidget(zoomOn_);
    zoomRow->addWidget(zoomPercent_);
    zoomRow->addWidget(zoomUp_);
    zoomRow->addWidget(zoomDown_);
    zoomRow->addWidget(new QLabel(QStringLiteral("%")));
    zoomRow->addStretch(1);
    measureLayout->addLayout(zoomRow);

    // Acquisition and barcodes
    auto* scanGroup = new QGroupBox(QStringLiteral("New images"));
    auto* scanLayout = new QVBoxLayout(scanGroup);
    invertAfterScanning_ = AddCheckBox(scanLayout, QStringLiteral("&Invert image after scanning"),
                                       start.invertAfterScanning);
    checkBarcodes_ =
        AddCheckBox(scanLayout, QStringLiteral("Check new images for &barcodes automatically"),
                    start.checkNewImagesForBarcodes);
    // The barcode file-name option and the folder row are indented 24 pixels under the barcode
    // check box they depend on.
    auto* indented = new QVBoxLayout;
    indented->setContentsMargins(24, 0, 0, 0);
    barcodeAsName_ =
        AddCheckBox(indented, QStringLiteral("Use barcode as new ORZ image &file name"),
                    start.barcodeAsFileName);
    auto* folderRow = new QHBoxLayout;
    auto* folderLabel = new QLabel(QStringLiteral("Default &location:"));
    barcodeFolder_ = new QLineEdit(start.barcodeDocumentFolder);
    folderLabel->setBuddy(barcodeFolder_);
    modifyFolder_ = new QPushButton(QStringLiteral("&Modify..."));
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(barcodeFolder_, 1);
    folderRow->addWidget(modifyFolder_);
    indented->addLayout(folderRow);
    scanLayout->addLayout(indented);

    // Left outside any group box, directly above the buttons.
    auto* generalLayout = new QVBoxLayout;
    doNotAsk_ =
        AddCheckBox(generalLayout, QStringLiteral("&Do not ask to save unnamed measurements lists"),
                    start.doNotAskToSaveUnnamedLists);
    checkUpdates_ =
        AddCheckBox(generalLayout, QStringLiteral("Check for software &updates every 3 days"),
                    start.checkForUpdates);

    // Ok runs accept below, which may keep the dialog open.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OptionsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calibrationGroup);
    layout->addWidget(measureGroup);
    layout->addWidget(scanGroup);
    layout->addLayout(generalLayout);
    layout->addWidget(buttons);

    // Each of these boxes governs other fields; the call below sets the enabled states for the
    // starting values.
    connect(calibrationOn_, &QCheckBox::toggled, this, &OptionsDialog::updateEnabledStates);
    connect(zoomOn_, &QCheckBox::toggled, this, &OptionsDialog::updateEnabledStates);
    connect(checkBarcodes_, &QCheckBox::toggled, this, &OptionsDialog::updateEnabledStates);
    connect(barcodeAsName_, &QCheckBox::toggled, this, &OptionsDialog::updateEnabledStates);
    connect(zoomUp_, &QToolButton::clicked, this, [this] { stepZoom(1); });
    connect(zoomDown_, &QToolButton::clicked, this, [this] { stepZoom(-1); });
    connect(modifyFolder_, &QPushButton::clicked, this, &OptionsDialog::chooseFolder);
    updateEnabledStates();
}

// Matches the full text, mnemonic ampersand included, e.g. "Show &circle quadrants"; the first box
// found wins, and nullptr means no box has that text.
QCheckBox* OptionsDialog::checkBoxWithText(const QString& text) const {
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

void OptionsDialog::updateEnabledStates() {
    const bool calibration = calibrationOn_->isChecked();
    calibrationValue_->setEnabled(calibration);
    unit_->setEnabled(calibration);
    const bool zoom = zoomOn_->isChecked();
    zoomPercent_->setEnabled(zoom);
    zoomUp_->setEnabled(zoom);
    zoomDown_->setEnabled(zoom);
    const bool barcodes = checkBarcodes_->isChecked();
    // Disabling keeps each box's checked state, so choices still reports it. The folder row needs
    // both barcode boxes checked.
    barcodeAsName_->setEnabled(barcodes);
    const bool folder = barcodes && barcodeAsName_->isChecked();
    barcodeFolder_->setEnabled(folder);
    modifyFolder_->setEnabled(folder);
}

void OptionsDialog::stepZoom(int delta) {
    bool ok = false;
    // Example: " 150 " stepped up gives 151; "2000" stays 2000 after the clamp to 1..2000;
    // unreadable text such as "abc" becomes 100 whichever arrow is pressed.
    const int percent = zoomPercent_->text().trimmed().toInt(&ok);
    zoomPercent_->setText(QString::number(std::clamp(ok ? percent + delta : 100, 1, 2000)));
}

void OptionsDialog::chooseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Default location"), barcodeFolder_->text());
    // Cancelling the folder dialog returns an empty string, leaving the field as it was.
    if (!folder.isEmpty())
        barcodeFolder_->setText(folder);
}

OptionsChoices OptionsDialog::choices() const {
    OptionsChoices choices;
    choices.defaultCalibrationOn = calibrationOn_->isChecked();
    choices.defaultCalibrationValue = calibrationValue_->text();
    // A combo box with nothing selected yields an empty unit name here and index 0 for the
    // info-box content instead of -1.
    choices.defaultUnitName = unit_->currentIndex() >= 0 ? unit_->currentText() : QString();
    choices.showInfoBoxAfterFinalizing = showInfoBox_->isChecked();
    choices.infoBoxIncludes = InfoBoxContent(std::max(0, infoBoxIncludes_->currentIndex()));
    choices.showCircleQuadrants = quadrants_->isChecked();
    choices.showAreaCentroid = centroid_->isChecked();
    choices.defaultZoomOn = zoomOn_->isChecked();
    // Text fields go out unchanged; StoreOptionsChoices does the checking.
    choices.defaultZoomPercent = zoomPercent_->text();
    choices.invertAfterScanning = invertAfterScanning_->isChecked();
    choices.checkNewImagesForBarcodes = checkBarcodes_->isChecked();
    choices.barcodeAsFileName = barcodeAsName_->isChecked();
    choices.barcodeDocumentFolder = barcodeFolder_->text();
    choices.doNotAskToSaveUnnamedLists = doNotAsk_->isChecked();
    choices.checkForUpdates = checkUpdates_->isChecked();
    return choices;
}

void OptionsDialog::accept() {
    // OK closes the dialog only when storing raised no alert.
    const std::optional<OptionsAlert> alert = StoreOptionsChoices(choices(), TheSettings());
    if (!alert) {
        QDialog::accept();
        return;
    }
    // The alert names the field at issue; its widget receives the message, and the dialog stays
    // open for a correction.
    QWidget* field = nullptr;
    switch (alert->field) {
    case OptionsField::DefaultCalibrationValue:
        field = calibrationValue_;
        break;
    case OptionsField::DefaultUnit:
        field = unit_;
        break;
    case OptionsField::DefaultZoomPercent:
        field = zoomPercent_;
        break;
    }
    ShowFieldAlert(field, alert->text);
}
