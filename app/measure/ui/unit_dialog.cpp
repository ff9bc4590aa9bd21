/*
 * Dialog that asks which length, and in which unit, the unit line of pixelLength_ pixels
 * corresponds to, and whether this should become the default calibration. accept parses the value
 * and lets CheckUnitValue classify it against pixelLength_. It then requires a unit name and
 * stores choice_ for the hook. Any failure shows a balloon at the field and keeps the dialog open.
 */
#include "measure/ui/unit_dialog.h"

#include "lists/cell_text.h"
#include "shell/help_topics.h"
#include "shell/options_choices.h"
#include "utilkit/utilkit.h"
#include "widgets/dialog_help.h"
#include "widgets/program_prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The longest value the user may type.
constexpr int ValueLength = 16;
} // namespace

UnitDialog::UnitDialog(const UnitDialogRequest& request, QWidget* parent)
    : QDialog(parent), pixelLength_(request.pixelLength) {
    setWindowTitle(QStringLiteral("Unit"));
    SetDialogHelpTopic(this, help_topic::Unit);

    auto* caption = new QLabel(QStringLiteral("Unit line corresponds with:"));
    // A start value of zero or below leaves the field empty, so neither 0 nor a negative number is
    // offered.
    const QString start = request.startValue > 0 ? ValueText(request.startValue, -1) : QString();
    value_ = new QLineEdit(start);
    // A value read from a document may be longer than a typed one; it is
    // shown whole rather than cut to a different number.
    value_->setMaxLength(std::max<int>(ValueLength, static_cast<int>(start.size())));
    value_->setAccessibleName(QStringLiteral("Value"));
    caption->setBuddy(value_);
    unit_ = new QComboBox;
    unit_->setAccessibleName(QStringLiteral("Unit"));
    // Items are added in UnitList order, so an index from UnitListIndex points at the matching
    // item.
    for (const UnitListEntry& entry : UnitList())
        unit_->addItem(entry.name, entry.id);
    // An index of -1 leaves the combo with no item chosen, and accept then rejects it.
    unit_->setCurrentIndex(UnitListIndex(request.startUnitName));
    useAsDefault_ = new QCheckBox(QStringLiteral("Use this as the default calibration"));

    auto* row = new QHBoxLayout;
    // Equal stretch gives the value field and the unit combo the same width.
    row->addWidget(value_, 1);
    row->addWidget(unit_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &UnitDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &UnitDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addLayout(row);
    layout->addWidget(useAsDefault_);
    layout->addWidget(buttons);
    value_->setFocus();
    value_->selectAll();
}

void UnitDialog::accept() {
    double value = 0;
    const QString text = value_->text().trimmed();
    if (!StrToDouble(reinterpret_cast<const char16_t*>(text.utf16()), &value)) {
        ShowFieldAlert(value_, QString::fromUtf8(EnterNumberText));
        return;
    }
    // Only Usable continues; each other result names its own fault in the balloon.
    switch (CheckUnitValue(pixelLength_, value)) {
    case UnitValueCheck::Usable:
        break;
    case UnitValueCheck::NotPositive:
        ShowFieldAlert(value_, QString::fromUtf8(ValueMustBeMoreThanZeroText));
        return;
    case UnitValueCheck::TooSmall:
        ShowFieldAlert(value_, QString::fromUtf8(ValueTooSmallText));
        return;
    case UnitValueCheck::TooLarge:
        ShowFieldAlert(value_, QString::fromUtf8(ValueTooLargeText));
        return;
    }
    // Both a missing selection and an empty unit name are rejected.
    if (unit_->currentIndex() < 0 || unit_->currentText().isEmpty()) {
        ShowFieldAlert(unit_, QString::fromUtf8(SelectUnitText));
        return;
    }
    // The unit is stored by its shown name, not by the id kept as item data.
    choice_ = UnitDialogChoice{value, unit_->currentText(), useAsDefault_->isChecked()};
    QDialog::accept();
}
