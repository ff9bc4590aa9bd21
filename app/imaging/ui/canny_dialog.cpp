/*
 * Builds the Canny dialog and routes its buttons to the CannyCommand it was given. The three text
 * fields are filled from a default CannyParameters, beside a column of preview buttons. Preview
 * and OK both read the fields through ReadCannyFields, and a complete parameter set is the only
 * thing that ever reaches the command. Cancel tells the command to cancel before the dialog
 * closes. RunCannyDialog opens the command first and keeps it alive for the dialog's whole run.
 */
#include "imaging/ui/canny_dialog.h"

#include "imaging/ui/preview_buttons.h"
#include "shell/help_topics.h"
#include "utilkit/utilkit.h"
#include "widgets/dialog_help.h"
#include "widgets/program_prompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Each field accepts at most 16 characters.
constexpr int FieldLength = 16;

// The starting values in the user's number format, so that they read back
// as typed under any decimal separator.
QString NumberText(double value) {
    // The buffer starts zero-filled; QString::fromUtf16 without a length reads up to the first
    // zero.
    char16_t text[32] = {};
    DoubleToStr(text, 32, value, -1);
    return QString::fromUtf16(text);
}

QLineEdit* NumberField(double value, const QString& name) {
    auto* field = new QLineEdit(NumberText(value));
    field->setMaxLength(FieldLength);
    field->setAccessibleName(name);
    return field;
}

} // namespace

CannyDialog::CannyDialog(CannyCommand& command, QWidget* parent)
    : QDialog(parent), command_(command) {
    setWindowTitle(QStringLiteral("Canny Edge Detector"));
    // A default-constructed CannyParameters supplies the starting sigma and thresholds.
    const CannyParameters start;
    sigma_ = NumberField(start.sigma, QStringLiteral("Sigma"));
    low_ = NumberField(start.low, QStringLiteral("Low threshold"));
    high_ = NumberField(start.high, QStringLiteral("High threshold"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Sigma"), sigma_);
    form->addRow(QStringLiteral("Low threshold"), low_);
    form->addRow(QStringLiteral("High threshold"), high_);

    const PreviewButtons buttons = MakePreviewButtons(this);
    preview_ = buttons.preview;
    connect(preview_, &QPushButton::clicked, this, &CannyDialog::preview);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons.column);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetDialogHelpTopic(this, help_topic::Canny);
    sigma_->setFocus();
    // Sigma starts focused and selected, so typing replaces its value.
    sigma_->selectAll();
}

QLineEdit* CannyDialog::field(CannyField which) const {
    switch (which) {
    case CannyField::Sigma:
        return sigma_;
    case CannyField::Low:
        return low_;
    case CannyField::High:
        return high_;
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

std::optional<CannyParameters> CannyDialog::readFields() {
    const CannyFieldsCheck check =
        ReadCannyFields(sigma_->text().trimmed(), low_->text().trimmed(), high_->text().trimmed());
    if (!check.parameters)
        ShowFieldAlert(field(check.field), check.message);
    return check.parameters;
}

void CannyDialog::preview() {
    if (const std::optional<CannyParameters> parameters = readFields())
        command_.preview(*parameters);
}

void CannyDialog::accept() {
    const std::optional<CannyParameters> parameters = readFields();
    // A refused field leaves the dialog open with the alert already shown, and the command gets
    // nothing.
    if (!parameters)
        return;
    command_.accept(*parameters);
    QDialog::accept();
}

void CannyDialog::reject() {
    // The command is cancelled before the dialog closes.
    command_.cancel();
    QDialog::reject();
}

bool RunCannyDialog(QWidget* parent) {
    // The command is declared before the dialog, so it outlives it as the constructor requires.
    // When open fails, no dialog is shown and the result is false.
    CannyCommand command;
    if (!command.open())
        return false;
    CannyDialog dialog(command, parent);
    return dialog.exec() == QDialog::Accepted;
}
