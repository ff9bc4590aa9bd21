/*
 * Builds a modal dialog of check boxes for choosing which measure columns are shown. The
 * constructor makes one box per entry of ColumnsDialogChoices, with its state read from the
 * settings. Each box is filed by column in boxes_, where columns with no entry stay null.
 * checkDefaults and checkedColumns walk boxes_ with the same index as the defaults and the stored
 * states. accept hands checkedColumns to ApplyColumnChoices before closing.
 */
#include "lists/ui/columns_dialog.h"

#include "lists/list_columns.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the zero-based position of a column in boxes_ and in the per-column arrays. columnBox
// checks InRange before calling it.
size_t IndexOf(MeasureColumn column) {
    return static_cast<size_t>(column - column::First);
}

bool InRange(MeasureColumn column) {
    return column >= column::First && column <= column::Last;
}

} // namespace

ColumnsDialog::ColumnsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Columns"));
    SetDialogHelpTopic(this, help_topic::Columns);
    std::array<QVBoxLayout*, 2> groups{};
    auto* groupRow = new QHBoxLayout;
    for (QVBoxLayout*& group : groups) {
        auto* box = new QGroupBox(this);
        group = new QVBoxLayout(box);
        groupRow->addWidget(box);
    }
    const Settings& settings = TheSettings();
    for (const ColumnChoice& choice : ColumnsDialogChoices()) {
        auto* box = new QCheckBox(QString::fromUtf8(choice.text), this);
        box->setChecked(IsColumnVisible(settings, choice.column));
        // The label column names every row: it cannot be hidden.
        if (choice.column == column::First) {
            box->setChecked(true);
            box->setEnabled(false);
        }
        // Group 0 fills the left group box; every other group value goes to the right one.
        groups[choice.group == 0 ? 0 : 1]->addWidget(box);
        boxes_[IndexOf(choice.column)] = box;
    }
    for (QVBoxLayout* group : groups)
        group->addStretch();

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    buttons->button(QDialogButtonBox::RestoreDefaults)->setText(QStringLiteral("&Defaults"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &ColumnsDialog::checkDefaults);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groupRow);
    layout->addWidget(buttons);
}

QCheckBox* ColumnsDialog::columnBox(MeasureColumn column) const {
    return InRange(column) ? boxes_[IndexOf(column)] : nullptr;
}

void ColumnsDialog::checkDefaults() {
    const std::array<bool, ListColumnCount> defaults = DefaultListColumnVisibility();
    // Disabled boxes are skipped, so the label column stays checked even where the defaults have
    // it off. Null entries have no box to set.
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i] && boxes_[i]->isEnabled())
            boxes_[i]->setChecked(defaults[i]);
}

std::array<bool, ListColumnCount> ColumnsDialog::checkedColumns() const {
    std::array<bool, ListColumnCount> checked{};
    for (size_t i = 0; i < boxes_.size(); ++i)
        checked[i] = boxes_[i] && boxes_[i]->isChecked();
    return checked;
}

void ColumnsDialog::accept() {
    // The choices are stored before QDialog::accept ends exec, so the settings already hold them
    // when exec returns.
    ApplyColumnChoices(checkedColumns());
    QDialog::accept();
}
