// The Analyze Objects dialog: which regions of the binary layer become
// objects (size limits, border, nesting) and whether they are circles. OK
// checks the ticked limits in order and alerts at the first wrong field.
#pragma once

#include "binary/analysis_settings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

class AnalyzeObjectsDialog : public QDialog {
    Q_OBJECT
public:
    // `unit` is the calibration's unit abbreviation, shown after the length
    // fields, and followed by "²" after the area fields.
    AnalyzeObjectsDialog(const AnalysisSettings& current, const QString& unit,
                         QWidget* parent = nullptr);

    // The settings to store; meaningful after OK.
    const AnalysisSettings& settings() const { return settings_; }

    // The limit rows, in dialog order: minimum area, maximum area, minimum
    // length, maximum length.
    QCheckBox* limitBox(int row) const { return limits_[row].box; }
    QLineEdit* limitField(int row) const { return limits_[row].field; }
    QCheckBox* excludeBorderBox() const { return excludeBorder_; }
    QCheckBox* containObjectsBox() const { return containObjects_; }
    QCheckBox* circularBox() const { return circular_; }

public slots:
    void accept() override;

private:
    struct LimitRow {
        QCheckBox* box = nullptr;
        QLineEdit* field = nullptr;
    };
    LimitRow limits_[4];
    QCheckBox* excludeBorder_ = nullptr;
    QCheckBox* containObjects_ = nullptr;
    QCheckBox* circular_ = nullptr;
    AnalysisSettings settings_;
};
