// The Adjust Colors and Selective Color Brightness dialogs: three sliders
// "Red:", "Green:" and "Blue:" from 0 to 512, starting at 256 (no change),
// each with its change in percent beside it. Every movement previews from the
// image as the dialog found it; Reset goes back to that image; OK commits
// what the view shows, Cancel puts the image back.
#pragma once

#include "imaging/previewing_commands.h"
#include "imaging/ui/live_preview.h"

#include <QDialog>

#include <array>
#include <memory>

class QLabel;
class QPushButton;

class ColorBalanceDialog : public QDialog {
    Q_OBJECT
public:
    using Kind = ColorBalanceCommand::Kind;

    // `command` is open with `kind`; the dialog accepts or cancels it when it
    // closes.
    ColorBalanceDialog(ColorBalanceCommand& command, Kind kind, QWidget* parent = nullptr);

    enum Channel { Red, Green, Blue };
    PreviewSlider* slider(Channel channel) const { return sliders_[channel]; }
    QLabel* percentLabel(Channel channel) const { return percents_[channel]; }
    QPushButton* resetButton() const { return reset_; }

public slots:
    void accept() override;
    void reject() override;

private:
    void showPercents();
    void reset();

    ColorBalanceCommand& command_;
    std::array<PreviewSlider*, 3> sliders_{};
    std::array<QLabel*, 3> percents_{};
    QPushButton* reset_ = nullptr;
    std::unique_ptr<LivePreview> preview_;
};
