/*
 * Builds and runs the dialog of one filter kind over a FilterCommand that is already open. The
 * constructor reads the kind's FilterKindInfo to pick the second control: a number field, a
 * colour-emboss check box, or nothing. It takes its OK, Cancel and Preview column from
 * MakePreviewButtons. Preview and OK first commit any typed text, then hand the three values to
 * the command and put the size it returns back into the size field. Cancel leaves the undoing to
 * the command. RunFilterDialog owns the command for one modal run.
 */
#include "imaging/ui/filter_dialog.h"

#include "imaging/ui/preview_buttons.h"
#include "model/settings.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <utility>

// A linear search of the table; a kind missing from it gets the help index page.
int FilterHelpTopic(FilterKind kind) {
    static constexpr std::pair<FilterKind, int> Topics[] = {
        {FilterKind::ArithmeticMean, help_topic::ArithmeticMeanFilter},
        {FilterKind::GeometricMean, help_topic::GeometricMeanFilter},
        {FilterKind::HarmonicMean, help_topic::HarmonicMeanFilter},
        {FilterKind::ContraharmonicMean, help_topic::ContraharmonicMeanFilter},
        {FilterKind::Median, help_topic::MedianFilter},
        {FilterKind::Maximum, help_topic::MaximumFilter},
        {FilterKind::Minimum, help_topic::MinimumFilter},
        {FilterKind::Midpoint, help_topic::MidpointFilter},
        {FilterKind::Range, help_topic::RangeFilter},
        {FilterKind::YpMean, help_topic::YpMeanFilter},
        {FilterKind::Sharpen, help_topic::Sharpen},
        {FilterKind::Emboss, help_topic::Emboss},
    };
    for (const auto& [filter, topic] : Topics)
        if (filter == kind)
            return topic;
    return help_topic::Index;
}

// Worked steps: from 5, one step up gives 7. From a typed 4, one step up moves to 5 and uses up
// that step. Two steps down from 4 reach 3, then 1, and the result is then clamped to the range.
void OddSizeSpinBox::stepBy(int steps) {
    if (steps == 0)
        return;
    int size = value();
    // From a typed even size the first step lands on its odd neighbour.
    if (size % 2 == 0) {
        const int toward = steps > 0 ? 1 : -1;
        size += toward;
        steps -= toward;
    }
    setValue(std::clamp(size + 2 * steps, minimum(), maximum()));
}

FilterDialog::FilterDialog(FilterCommand& command, QWidget* parent)
    : QDialog(parent), command_(command) {
    const FilterKindInfo& info = command.info();
    setWindowTitle(QString::fromLatin1(info.dialogTitle));

    auto* form = new QFormLayout;
    size_ = new OddSizeSpinBox;
    size_->setRange(FilterSizeMinimum, FilterSizeMaximum);
    size_->setValue(FilterSizeInitial);
    size_->setAccessibleName(QStringLiteral("Filter Size"));
    form->addRow(QString::fromLatin1(FilterSizeLabel), size_);

    // Order, Power and Intensity all get the same number field; the kind's info sets its range,
    // start value and label.
    switch (info.second) {
    case FilterSecondField::Order:
    case FilterSecondField::Power:
    case FilterSecondField::Intensity:
        // A range reaching below zero is what lets the field take a minus sign.
        second_ = new QSpinBox;
        second_->setRange(info.secondMinimum, info.secondMaximum);
        second_->setValue(info.secondInitial);
        secondLabel_ = new QLabel(QString::fromLatin1(info.secondLabel));
        secondLabel_->setBuddy(second_);
        // The accessible name is the label's text without its last character.
        second_->setAccessibleName(secondLabel_->text().chopped(1));
        form->addRow(secondLabel_, second_);
        break;
    case FilterSecondField::ColourEmboss:
        colourEmboss_ = new QCheckBox(QString::fromLatin1(info.secondLabel));
        // The box starts from the colour-emboss choice kept in the settings.
        colourEmboss_->setChecked(TheSettings().colorEmboss);
        form->addRow(colourEmboss_);
        break;
    case FilterSecondField::None:
        break;
    }

    // The number fields share a width with room for a few more digits than
    // their longest number, so they do not look cramped beside their labels.
    int fieldWidth = size_->sizeHint().width();
    if (second_)
        fieldWidth = std::max(fieldWidth, second_->sizeHint().width());
    // Two zero widths are added to the wider of the two size hints.
    fieldWidth += fontMetrics().horizontalAdvance(QStringLiteral("00"));
    size_->setMinimumWidth(fieldWidth);
    if (second_)
        second_->setMinimumWidth(fieldWidth);

    const PreviewButtons buttons = MakePreviewButtons(this);
    preview_ = buttons.preview;
    connect(preview_, &QPushButton::clicked, this, &FilterDialog::preview);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons.column);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetDialogHelpTopic(this, FilterHelpTopic(info.kind));
    size_->setFocus();
    // The size text starts selected, so typing replaces it.
    size_->selectAll();
}

int FilterDialog::sizeValue() const {
    // Commits text the user typed but has not yet left, so a size still being typed is the one
    // that gets used.
    size_->interpretText();
    return size_->value();
}

int FilterDialog::secondValue() const {
    // Kinds without a second number pass 0.
    if (!second_)
        return 0;
    second_->interpretText();
    return second_->value();
}

bool FilterDialog::colourValue() const {
    return colourEmboss_ && colourEmboss_->isChecked();
}

void FilterDialog::preview() {
    // The command may change the size, for example to an odd one; the field shows the size it
    // reports back.
    size_->setValue(command_.preview(sizeValue(), secondValue(), colourValue()));
}

void FilterDialog::accept() {
    size_->setValue(command_.accept(sizeValue(), secondValue(), colourValue()));
    QDialog::accept();
}

void FilterDialog::reject() {
    // The command is what puts the image back; the dialog only closes.
    command_.cancel();
    QDialog::reject();
}

bool RunFilterDialog(FilterKind kind, QWidget* parent) {
    // The command lives on the stack for this one modal run. When it cannot open, no dialog is
    // shown and the result is false.
    FilterCommand command;
    if (!command.open(kind))
        return false;
    FilterDialog dialog(command, parent);
    return dialog.exec() == QDialog::Accepted;
}
