/*
 * Drives a binarization session for as long as the dialog is open. The panel's thresholds are
 * previewed through the session when the dialog is built, when a dragged level is released, on
 * Preview, and on either display toggle. Each successful preview records the levels it used and
 * sends the total-area text to the sink. accept previews again only when the panel's levels differ
 * from the last previewed ones, then commits the session; reject cancels it.
 */
#include "binary/ui/binarization_dialog.h"

#include "binary/binarize.h"
#include "binary/binary_display.h"
#include "imaging/ui/histogram_levels_panel.h"
#include "model/settings.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

BinarizationDialog::BinarizationDialog(BinarizationSession& session, TotalAreaSink showTotalArea,
                                       QWidget* parent)
    : QDialog(parent), session_(session), showTotalArea_(std::move(showTotalArea)) {
    setWindowTitle(QStringLiteral("Histogram"));
    // The panel starts at the thresholds the session began with.
    panel_ = new HistogramLevelsPanel(session_.histogram(),
                                      Levels{session_.initialLower(), session_.initialUpper()});
    connect(panel_, &HistogramLevelsPanel::levelsReleased, this, &BinarizationDialog::preview);

    const Settings& settings = TheSettings();
    overlay_ = new QPushButton(QStringLiteral("&Overlay Binary Image"));
    overlay_->setCheckable(true);
    overlay_->setChecked(settings.overlayBinaryImage);
    // With auto-default off, focusing a toggle does not make it the default button, so Enter still
    // triggers OK instead of flipping the toggle.
    overlay_->setAutoDefault(false);
    hide_ = new QPushButton(QStringLiteral("&Hide Binary Layer"));
    hide_->setCheckable(true);
    hide_->setChecked(settings.hideBinaryLayer);
    hide_->setAutoDefault(false);
    // clicked, not toggled: only the user's click sets a flag and previews.
    connect(overlay_, &QPushButton::clicked, this, [this](bool on) {
        SetOverlayFlag(on);
        if (on) {
            // Turning the overlay on unticks Hide without emitting its signals, so the hide flag
            // itself is not touched here.
            const QSignalBlocker quiet(hide_);
            hide_->setChecked(false);
        }
        preview();
    });
    connect(hide_, &QPushButton::clicked, this, [this](bool on) {
        SetHideFlag(on);
        preview();
    });
    auto* toggles = new QHBoxLayout;
    toggles->addWidget(overlay_);
    toggles->addWidget(hide_);
    toggles->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    preview_ = buttons->addButton(QStringLiteral("&Preview"), QDialogButtonBox::ActionRole);
    connect(preview_, &QPushButton::clicked, this, &BinarizationDialog::preview);
    connect(buttons, &QDialogButtonBox::accepted, this, &BinarizationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BinarizationDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_, 1);
    layout->addLayout(toggles);
    layout->addWidget(buttons);
    SetDialogHelpTopic(this, help_topic::Binarization);

    // The first preview happens at once, so the layer and the total area match the starting
    // thresholds before the user does anything.
    preview();
}

HistogramWidget* BinarizationDialog::histogramWidget() const {
    return panel_->histogramWidget();
}

void BinarizationDialog::preview() {
    const Levels levels = panel_->levels();
    const std::optional<double> percentage = session_.preview(levels.lower, levels.upper);
    // A failed preview leaves previewed_ and the status text unchanged, so accept will try the
    // preview again.
    if (!percentage)
        return;
    previewed_ = levels;
    if (showTotalArea_)
        showTotalArea_(TotalAreaText(*percentage));
}

void BinarizationDialog::accept() {
    const Levels levels = panel_->levels();
    // previewed_ is empty or holds older levels when nothing has been previewed yet or the last
    // preview failed; either case previews before committing.
    if (previewed_ != levels)
        preview();
    // The session is committed with the panel's current levels even when the preview just above
    // returned nothing.
    session_.accept(levels.lower, levels.upper);
    QDialog::accept();
}

void BinarizationDialog::reject() {
    // Cancelling the session puts back the layer from before the dialog.
    session_.cancel();
    QDialog::reject();
}
