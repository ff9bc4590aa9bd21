/*
 * Makes a vertical OK and Cancel box wired to the dialog's accept and reject, adds a Preview
 * button below it, and returns both the column and the button so the caller can connect Preview.
 */
#include "imaging/ui/preview_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

PreviewButtons MakePreviewButtons(QDialog* dialog) {
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* preview = new QPushButton(QStringLiteral("&Preview"));
    // With auto-default off, focus on Preview never makes it the default button.
    preview->setAutoDefault(false);
    auto* column = new QVBoxLayout;
    column->addWidget(buttons);
    column->addWidget(preview);
    column->addStretch();
    return {column, preview};
}
