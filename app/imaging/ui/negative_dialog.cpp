/*
 * Asks which of red, green and blue to invert, starting from the mask kept in the settings. OK
 * builds a mask from the boxes and calls Negative right away. When Negative reports that no
 * channel is selected, an alert shows at the Red box and the dialog stays open; with any other
 * result it closes as accepted.
 */
#include "imaging/ui/negative_dialog.h"

#include "imaging/image_commands.h"
#include "model/settings.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"
#include "widgets/program_prompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

NegativeDialog::NegativeDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Negative"));
    const ChannelMask remembered = TheSettings().negativeChannelMask;
    red_ = new QCheckBox(QStringLiteral("&Red"));
    green_ = new QCheckBox(QStringLiteral("&Green"));
    blue_ = new QCheckBox(QStringLiteral("&Blue"));
    // Each box is ticked when its channel's bit is set in the remembered mask.
    red_->setChecked(remembered & RedChannel);
    green_->setChecked(remembered & GreenChannel);
    blue_->setChecked(remembered & BlueChannel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &NegativeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NegativeDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(red_);
    layout->addWidget(green_);
    layout->addWidget(blue_);
    // Adds one extra spacing gap between the boxes and the buttons.
    layout->addSpacing(layout->spacing());
    layout->addWidget(buttons);
    SetDialogHelpTopic(this, help_topic::Negative);
}

// Ticking red and blue, for example, gives RedChannel | BlueChannel; ticking none gives 0.
ChannelMask NegativeDialog::mask() const {
    return (red_->isChecked() ? RedChannel : 0) | (green_->isChecked() ? GreenChannel : 0) |
           (blue_->isChecked() ? BlueChannel : 0);
}

void NegativeDialog::accept() {
    // The inversion runs here, inside OK, before the dialog closes.
    if (Negative(mask()) == NegativeResult::NoChannelSelected) {
        ShowFieldAlert(red_, QString::fromUtf8(NoChannelSelectedText));
        return;
    }
    QDialog::accept();
}
