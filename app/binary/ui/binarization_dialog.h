// The Binarization dialog (title "Histogram"): the histogram of the displayed
// grey values with the lower and upper thresholds as red lines, and two
// toggle buttons for the layer's display. The layer is previewed at once,
// when a dragged line is let go, on Preview and on either toggle button; each
// preview reports "Total area: %.3f%%". OK keeps the layer (previewing first
// when the thresholds moved since the last preview), Cancel puts back the
// layer from before the dialog.
#pragma once

#include "binary/binarization_session.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class HistogramLevelsPanel;
class HistogramWidget;
class QPushButton;

class BinarizationDialog : public QDialog {
    Q_OBJECT
public:
    // Where the "Total area: ..." text of each preview goes (the status bar).
    using TotalAreaSink = std::function<void(const QString& text)>;

    // `session` has begun (BinarizationSession::begin); the dialog previews
    // its starting thresholds at once and accepts or cancels the session when
    // it closes.
    BinarizationDialog(BinarizationSession& session, TotalAreaSink showTotalArea,
                       QWidget* parent = nullptr);

    HistogramLevelsPanel* levelsPanel() const { return panel_; }
    HistogramWidget* histogramWidget() const;
    QPushButton* overlayButton() const { return overlay_; }
    QPushButton* hideButton() const { return hide_; }
    QPushButton* previewButton() const { return preview_; }

public slots:
    void accept() override;
    void reject() override;

private:
    void preview();

    BinarizationSession& session_;
    TotalAreaSink showTotalArea_;
    HistogramLevelsPanel* panel_ = nullptr;
    QPushButton* overlay_ = nullptr;
    QPushButton* hide_ = nullptr;
    QPushButton* preview_ = nullptr;
    std::optional<Levels> previewed_;
};
