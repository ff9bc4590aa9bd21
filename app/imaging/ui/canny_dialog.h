// The Canny Edge Detector dialog: sigma and the two hysteresis thresholds as
// typed numbers. Preview computes the edge map into the image, OK keeps it
// with an undo entry, Cancel puts the image back. A number the detector
// cannot use is refused with a message at its field, and the dialog stays.
#pragma once

#include "imaging/canny_command.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class CannyDialog : public QDialog {
    Q_OBJECT
public:
    // `command` must be open (CannyCommand::open) and outlive the dialog.
    explicit CannyDialog(CannyCommand& command, QWidget* parent = nullptr);

    QLineEdit* field(CannyField which) const;
    QPushButton* previewButton() const { return preview_; }

public slots:
    void preview();
    void accept() override;
    void reject() override;

private:
    // The three fields read, or a message at the first refused one.
    std::optional<CannyParameters> readFields();

    CannyCommand& command_;
    QLineEdit* sigma_ = nullptr;
    QLineEdit* low_ = nullptr;
    QLineEdit* high_ = nullptr;
    QPushButton* preview_ = nullptr;
};

// Opens the dialog over `parent` and runs it. True when OK kept a result;
// false without an image (no dialog) or after Cancel.
bool RunCannyDialog(QWidget* parent);
