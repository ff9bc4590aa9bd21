/*
 * Dialog that shows an object's raw average intensity, read-only, with two radio buttons choosing
 * whether that value becomes black or white. One button is always checked, and reference() reads
 * the choice after exec.
 */
#include "measure/ui/set_intensity_dialog.h"

#include "lists/cell_text.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

SetIntensityDialog::SetIntensityDialog(const IntensityDialogRequest& request, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Set intensity (intensity calibration)"));
    SetDialogHelpTopic(this, help_topic::SetIntensity);
    // Shown through ValueText with 5 as its precision argument, and read-only because the value
    // comes from the image, not from the user.
    current_ = new QLineEdit(ValueText(request.rawIntensity, 5));
    current_->setReadOnly(true);
    current_->setAccessibleName(QStringLiteral("Current average intensity"));
    minimum_ = new QRadioButton(QStringLiteral("Minimum intensity (black = 0)"));
    maximum_ = new QRadioButton(QStringLiteral("Maximum intensity (white = 1)"));
    (request.suggested == IntensityReference::Black ? minimum_ : maximum_)->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Current average intensity:"), current_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &SetIntensityDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SetIntensityDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(minimum_);
    layout->addWidget(maximum_);
    layout->addWidget(buttons);
}

IntensityReference SetIntensityDialog::reference() const {
    // Any state in which minimum is unchecked counts as White.
    return minimum_->isChecked() ? IntensityReference::Black : IntensityReference::White;
}
