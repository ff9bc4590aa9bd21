/*
 * Builds the Adjust Colors and Selective Color Brightness dialogs over a ColorBalanceCommand. Each
 * of the three channels gets a labelled slider and a percent label, and OK, Cancel and Reset sit
 * below. Moving any slider updates every percent label at once and asks a LivePreview to send all
 * three positions to the command. Reset moves the sliders back to neutral with their signals
 * blocked and leaves restoring the image to the command. OK and Cancel pass the outcome to the
 * command before closing.
 */
#include "imaging/ui/color_balance_dialog.h"

#include "imaging/color_operations.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

ColorBalanceDialog::ColorBalanceDialog(ColorBalanceCommand& command, Kind kind, QWidget* parent)
    : QDialog(parent), command_(command) {
    // The kind changes only the title, the Dark/Light header row and the help topic.
    const bool selective = kind == Kind::SelectiveColorBrightness;
    setWindowTitle(selective ? QStringLiteral("Selective Color Brightness")
                             : QStringLiteral("Adjust Colors"));

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    // With the header row present, the channel rows start at 1 instead of 0.
    int row = 0;
    if (selective) {
        auto* ends = new QHBoxLayout;
        ends->addWidget(new QLabel(QStringLiteral("Dark")));
        ends->addStretch(1);
        ends->addWidget(new QLabel(QStringLiteral("Light")));
        grid->addLayout(ends, row++, 1);
    }
    const QString names[] = {QStringLiteral("Red:"), QStringLiteral("Green:"),
                             QStringLiteral("Blue:")};
    // The loop counts on Red, Green and Blue being 0, 1 and 2, which index names, sliders_ and
    // percents_ alike.
    for (int channel = Red; channel <= Blue; ++channel) {
        auto* name = new QLabel(names[channel]);
        auto* slider = new PreviewSlider(0, MaxColorPosition, NeutralColorPosition);
        slider->setMinimumWidth(256);
        name->setBuddy(slider);
        auto* percent = new QLabel;
        percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The label is at least as wide as the text "-100%".
        percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("-100%")));
        grid->addWidget(name, row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(percent, row, 2);
        ++row;
        sliders_[channel] = slider;
        percents_[channel] = percent;
    }
    // The labels are filled by hand because each slider was created at its starting value before
    // any handler was connected.
    showPercents();

    preview_ = std::make_unique<LivePreview>(
        std::vector<PreviewSlider*>(sliders_.begin(), sliders_.end()), [this] {
            command_.setPositions(sliders_[Red]->value(), sliders_[Green]->value(),
                                  sliders_[Blue]->value());
        });
    for (PreviewSlider* slider : sliders_) {
        // The percent text follows every value change at once; the image update only goes through
        // the preview request.
        connect(slider, &QSlider::valueChanged, this, [this] {
            showPercents();
            preview_->request();
        });
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    reset_ = buttons->addButton(QStringLiteral("&Reset"), QDialogButtonBox::ResetRole);
    connect(reset_, &QPushButton::clicked, this, &ColorBalanceDialog::reset);
    connect(buttons, &QDialogButtonBox::accepted, this, &ColorBalanceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ColorBalanceDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    SetDialogHelpTopic(this,
                       selective ? help_topic::SelectiveColorBrightness : help_topic::AdjustColors);
}

void ColorBalanceDialog::showPercents() {
    for (int channel = Red; channel <= Blue; ++channel)
        percents_[channel]->setText(ColorBalanceCommand::PercentLabel(sliders_[channel]->value()));
}

void ColorBalanceDialog::reset() {
    for (PreviewSlider* slider : sliders_) {
        // The image goes back as a whole below, not through three previews.
        const QSignalBlocker quiet(slider);
        slider->setValue(NeutralColorPosition);
    }
    // The blocked signals skipped the handler that updates the labels, so they are refreshed here.
    showPercents();
    // The command restores the image after the sliders are already neutral.
    command_.reset();
}

void ColorBalanceDialog::accept() {
    command_.accept();
    QDialog::accept();
}

void ColorBalanceDialog::reject() {
    command_.cancel();
    QDialog::reject();
}
