/*
 * Lets the user pick a new image size, starting from the document image's size. With the lock
 * ticked, editing one field sets the other from the opening size's aspect ratio. The fields emit
 * only on a step or when the user leaves them. OK commits typed text so the lock still applies.
 * RunResizeDialog then passes both field values to ResizeImage.
 */
#include "imaging/ui/resize_dialog.h"

#include "imaging/resize_image.h"
#include "model/document.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace {

QSpinBox* SideField(int value, const QString& name) {
    auto* field = new QSpinBox;
    field->setRange(MinResizeSide, MaxResizeSide);
    field->setValue(value);
    field->setAccessibleName(name);
    // The other field follows when a step is taken or the field is left,
    // not at every key typed.
    field->setKeyboardTracking(false);
    return field;
}

} // namespace

ResizeDialog::ResizeDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Resize"));
    const QImage& image = TheDocument().image;
    // At least 1 by 1, even for an empty image, so the aspect ratio is never taken from a zero
    // side.
    currentWidth_ = std::max(image.width(), 1);
    currentHeight_ = std::max(image.height(), 1);
    width_ = SideField(currentWidth_, QStringLiteral("Width"));
    height_ = SideField(currentHeight_, QStringLiteral("Height"));
    lock_ = new QCheckBox(QStringLiteral("&Lock aspect ratio"));
    lock_->setChecked(true);
    // Because keyboard tracking is off, these fire on a step or when the field is left, not on
    // each key typed.
    connect(width_, &QSpinBox::valueChanged, this, &ResizeDialog::widthSet);
    connect(height_, &QSpinBox::valueChanged, this, &ResizeDialog::heightSet);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Width:"), width_);
    form->addRow(QStringLiteral("&Height:"), height_);
    form->addRow(lock_);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    connect(buttons, &QDialogButtonBox::accepted, this, &ResizeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ResizeDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetDialogHelpTopic(this, help_topic::Resize);
    width_->setFocus();
    width_->selectAll();
}

void ResizeDialog::widthSet(int width) {
    if (!lock_->isChecked())
        return;
    // Blocking stops heightSet from running in return, which would set the width again from a
    // rounded height.
    const QSignalBlocker quiet(height_);
    // The height is always worked out from the size at opening, never from the last height, so
    // rounding does not add up over many edits.
    height_->setValue(LockedHeightForWidth(currentWidth_, currentHeight_, width));
}

void ResizeDialog::heightSet(int height) {
    if (!lock_->isChecked())
        return;
    // Same reason as in widthSet: without the blocker, widthSet would set the height back in turn.
    const QSignalBlocker quiet(width_);
    width_->setValue(LockedWidthForHeight(currentWidth_, currentHeight_, height));
}

void ResizeDialog::accept() {
    // A number typed but not yet left counts as left: the lock follows it.
    width_->interpretText();
    height_->interpretText();
    QDialog::accept();
}

bool RunResizeDialog(QWidget* parent) {
    if (!TheDocument().hasImage())
        return false;
    ResizeDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog only collects the size; the result depends on whether ResizeImage succeeds.
    return ResizeImage(dialog.widthField()->value(), dialog.heightField()->value());
}
