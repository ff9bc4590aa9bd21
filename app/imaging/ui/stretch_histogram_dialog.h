// The Stretch Histogram dialog (title "Histogram"): the histogram of the
// displayed grey values with the two levels as red lines. Letting go of a
// dragged line previews the stretch, as does Preview; OK stretches once more
// only when the levels moved since the last computation, then commits; Cancel
// puts the image back as it was.
#pragma once

#include "imaging/previewing_commands.h"

#include <QDialog>

class HistogramLevelsPanel;
class HistogramWidget;
class QPushButton;

class StretchHistogramDialog : public QDialog {
    Q_OBJECT
public:
    // `command` is open (StretchHistogramCommand::open); the dialog accepts
    // or cancels it when it closes.
    explicit StretchHistogramDialog(StretchHistogramCommand& command, QWidget* parent = nullptr);

    HistogramLevelsPanel* levelsPanel() const { return panel_; }
    HistogramWidget* histogramWidget() const;
    QPushButton* previewButton() const { return preview_; }

public slots:
    void accept() override;
    void reject() override;

private:
    void preview();

    StretchHistogramCommand& command_;
    HistogramLevelsPanel* panel_ = nullptr;
    QPushButton* preview_ = nullptr;
};
