/*
 * Shows the histogram and levels of a StretchHistogramCommand in a HistogramLevelsPanel; the
 * command must outlive the dialog. Letting go of a line, or pressing Preview, passes the panel's
 * levels to the command and previews them. OK passes them again and accepts. Cancel leaves the
 * rest to the command's cancel.
 */
#include "imaging/ui/stretch_histogram_dialog.h"

#include "imaging/ui/histogram_levels_panel.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

StretchHistogramDialog::StretchHistogramDialog(StretchHistogramCommand& command, QWidget* parent)
    : QDialog(parent), command_(command) {
    setWindowTitle(QStringLiteral("Histogram"));
    panel_ = new HistogramLevelsPanel(command_.histogram(), command_.levels());
    connect(panel_, &HistogramLevelsPanel::levelsReleased, this, &StretchHistogramDialog::preview);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // ActionRole puts Preview in the same button box as OK and Cancel.
    preview_ = buttons->addButton(QStringLiteral("&Preview"), QDialogButtonBox::ActionRole);
    connect(preview_, &QPushButton::clicked, this, &StretchHistogramDialog::preview);
    connect(buttons, &QDialogButtonBox::accepted, this, &StretchHistogramDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &StretchHistogramDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_, 1);
    layout->addWidget(buttons);
    SetDialogHelpTopic(this, help_topic::StretchHistogram);
}

HistogramWidget* StretchHistogramDialog::histogramWidget() const {
    return panel_->histogramWidget();
}

void StretchHistogramDialog::preview() {
    // The levels are set before every preview, so the command always works from what the panel
    // shows.
    command_.setLevels(panel_->levels());
    command_.preview();
}

void StretchHistogramDialog::accept() {
    // The panel is read again here, so OK keeps the levels shown on screen even if no preview ran
    // after they last changed.
    command_.setLevels(panel_->levels());
    command_.accept();
    QDialog::accept();
}

void StretchHistogramDialog::reject() {
    command_.cancel();
    QDialog::reject();
}
