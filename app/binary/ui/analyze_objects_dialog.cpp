/*
 * Builds the Analyze Objects dialog from stored settings and turns its widgets back into settings
 * on OK. The constructor converts the settings into text choices with AnalysisChoicesFromSettings.
 * It lays out four limit rows, each a check box with a field that follows the box's state, then
 * three option boxes. accept gathers the widgets into AnalysisChoices in the same row order and
 * has ReadAnalysisChoices check them against the stored settings. On an alert it marks the named
 * field and keeps the dialog open; otherwise it stores the result and closes.
 */
#include "binary/ui/analyze_objects_dialog.h"

#include "shell/help_topics.h"
#include "widgets/dialog_help.h"
#include "widgets/program_prompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Cap on the number of characters each limit field accepts.
constexpr int FieldLength = 16;
} // namespace

AnalyzeObjectsDialog::AnalyzeObjectsDialog(const AnalysisSettings& current, const QString& unit,
                                           QWidget* parent)
    : QDialog(parent), settings_(current) {
    setWindowTitle(QStringLiteral("Analyze Objects"));
    SetDialogHelpTopic(this, help_topic::AnalyzeObjects);

    const AnalysisChoices choices = AnalysisChoicesFromSettings(current);
    const QString unitText = unit.trimmed();
    const QString areaUnit = unitText + QStringLiteral("²");
    // The table refers to strings held in `choices`, `unitText` and `areaUnit`, so it is valid
    // only inside the constructor. Its order fixes the limits_ indices 0 to 3 that accept and its
    // alert switch rely on.
    const struct {
        const char* label;
        bool on;
        const QString& text;
        const QString& unit;
    } rows[4] = {
        {"Minimum &area:", choices.minimumAreaOn, choices.minimumArea, areaUnit},
        {"Ma&ximum area:", choices.maximumAreaOn, choices.maximumArea, areaUnit},
        {"Minimum &length:", choices.minimumLengthOn, choices.minimumLength, unitText},
        {"Maximum l&ength:", choices.maximumLengthOn, choices.maximumLength, unitText},
    };
    auto* grid = new QGridLayout;
    for (int row = 0; row < 4; ++row) {
        LimitRow& limit = limits_[row];
        limit.box = new QCheckBox(QString::fromUtf8(rows[row].label));
        limit.box->setChecked(rows[row].on);
        limit.field = new QLineEdit(rows[row].text);
        limit.field->setMaxLength(FieldLength);
        // The accessible name is the box label without the mnemonic marker, so "Minimum &area:"
        // gives "Minimum area:".
        limit.field->setAccessibleName(limit.box->text().remove(QLatin1Char('&')));
        // The field starts enabled only when its box is ticked, and the connection below keeps it
        // following every toggle.
        limit.field->setEnabled(rows[row].on);
        connect(limit.box, &QCheckBox::toggled, limit.field, &QWidget::setEnabled);
        grid->addWidget(limit.box, row, 0);
        grid->addWidget(limit.field, row, 1);
        grid->addWidget(new QLabel(rows[row].unit), row, 2);
    }
    // Only the field column takes extra width; the box and unit columns keep their natural size.
    grid->setColumnStretch(1, 1);

    excludeBorder_ = new QCheckBox(QStringLiteral("&Exclude objects on image border"));
    excludeBorder_->setChecked(choices.excludeBorderObjects);
    containObjects_ = new QCheckBox(QStringLiteral("&Objects can contain other objects"));
    containObjects_->setChecked(choices.objectsContainObjects);
    circular_ = new QCheckBox(QStringLiteral("Objects are circular"));
    circular_->setChecked(choices.objectsAreCircular);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &AnalyzeObjectsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AnalyzeObjectsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(excludeBorder_);
    layout->addWidget(containObjects_);
    layout->addWidget(circular_);
    layout->addWidget(buttons);
}

// Reads the widgets back in the row order the constructor used: limits_[0] is minimum area and
// limits_[3] is maximum length.
void AnalyzeObjectsDialog::accept() {
    AnalysisChoices choices;
    choices.minimumAreaOn = limits_[0].box->isChecked();
    choices.minimumArea = limits_[0].field->text();
    choices.maximumAreaOn = limits_[1].box->isChecked();
    choices.maximumArea = limits_[1].field->text();
    choices.minimumLengthOn = limits_[2].box->isChecked();
    choices.minimumLength = limits_[2].field->text();
    choices.maximumLengthOn = limits_[3].box->isChecked();
    choices.maximumLength = limits_[3].field->text();
    choices.excludeBorderObjects = excludeBorder_->isChecked();
    choices.objectsContainObjects = containObjects_->isChecked();
    choices.objectsAreCircular = circular_->isChecked();

    // The result holds either the new AnalysisSettings or an AnalysisAlert that names the limit
    // field in error.
    const auto read = ReadAnalysisChoices(choices, settings_);
    if (const auto* alert = std::get_if<AnalysisAlert>(&read)) {
        QLineEdit* field = nullptr;
        // Maps the alert's field to the row index the constructor assigned, so the message appears
        // at the right line edit.
        switch (alert->field) {
        case AnalysisField::MinimumArea:
            field = limits_[0].field;
            break;
        case AnalysisField::MaximumArea:
            field = limits_[1].field;
            break;
        case AnalysisField::MinimumLength:
            field = limits_[2].field;
            break;
        case AnalysisField::MaximumLength:
            field = limits_[3].field;
            break;
        }
        ShowFieldAlert(field, alert->text);
        // Returning without QDialog::accept keeps the dialog open and leaves settings_ unchanged.
        return;
    }
    // Only a successful read replaces settings_, so after Cancel settings() still returns the
    // values passed to the constructor.
    settings_ = std::get<AnalysisSettings>(read);
    QDialog::accept();
}
