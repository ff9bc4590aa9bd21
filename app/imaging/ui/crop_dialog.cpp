#include "imaging/ui/crop_dialog.h"

#include "imaging/crop_image.h"
#include "measure/tool_interaction.h"
#include "measure/ui/image_view.h"
#include "model/document.h"
#include "model/tool_type.h"
#include "model/undo_stack.h"
#include "shell/help_topics.h"
#include "widgets/dialog_help.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QPointer<CropDialog> openedDialog;

QSpinBox* SideField(const QString& name) {
    auto* field = new QSpinBox;
    field->setRange(1, MaxCropSide);
    field->setAccessibleName(name);
    // The rectangle follows a step or a field left, not every key typed.
    field->setKeyboardTracking(false);
    return field;
}

// Where the dialog opens: at the top-right corner of the image view, so the
// image stays free for drawing.
QPoint PlaceBeside(const ImageView& view, const QSize& dialogSize) {
    const QWidget* viewport = view.viewport();
    const QPoint corner = viewport->mapToGlobal(QPoint(viewport->width(), 0));
    return corner - QPoint(dialogSize.width() + 16, -16);
}

} // namespace

CropDialog::CropDialog(ImageView& view, QWidget* parent) : QDialog(parent), view_(view) {
    setWindowTitle(QStringLiteral("Crop"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* instruction = new QLabel(QString::fromLatin1(CropInstructionText));
    instruction->setWordWrap(true);
    width_ = SideField(QStringLiteral("Width"));
    height_ = SideField(QStringLiteral("Height"));
    connect(width_, &QSpinBox::valueChanged, this, &CropDialog::sizeSet);
    connect(height_, &QSpinBox::valueChanged, this, &CropDialog::sizeSet);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Width:"), width_);
    form->addRow(QStringLiteral("&Height:"), height_);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CropDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CropDialog::reject);

    auto* fields = new QHBoxLayout;
    fields->addLayout(form, 1);
    fields->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instruction);
    layout->addLayout(fields);
    SetDialogHelpTopic(this, help_topic::Crop);
    refreshOk();
    if (!UndoEntries().empty())
        newestUndoBefore_ = &UndoEntries().front();
    AddDocumentObserver(this);
}

CropDialog::~CropDialog() {
    RemoveDocumentObserver(this);
}

void CropDialog::cropRectangleSized(int width, int height) {
    {
        const QSignalBlocker quietWidth(width_);
        const QSignalBlocker quietHeight(height_);
        width_->setValue(width);
        height_->setValue(height);
    }
    refreshOk();
}

void CropDialog::documentReset() {
    // The rectangle went with the document.
    reject();
}

void CropDialog::sizeSet() {
    if (ResizeCropRectangle(width_->value(), height_->value()))
        view_.viewport()->update();
    refreshOk();
}

void CropDialog::refreshOk() {
    ok_->setEnabled(CropSizeAccepted(width_->value(), height_->value()));
}

void CropDialog::leaveCropMode() {
    ToolInteraction& interaction = view_.interaction();
    interaction.setCropMode(false);
    // Ends a drag in progress and drops a rectangle still being drawn.
    interaction.chooseTool(tool::Selection);
    view_.updateToolCursor();
}

void CropDialog::dropCropUndoSteps() {
    // Moving or reshaping the crop rectangle, and selecting with it there,
    // record steps whose copies hold the rectangle; an Undo after the dialog
    // would bring it back as an object nobody can crop with. The session
    // counts as one operation, like the cut itself.
    while (!UndoEntries().empty() && &UndoEntries().front() != newestUndoBefore_)
        TakeNewestUndoEntry();
}

void CropDialog::accept() {
    if (closing_)
        return;
    // A size typed but not yet left counts as left.
    width_->interpretText();
    height_->interpretText();
    if (!ok_->isEnabled())
        return;
    closing_ = true;
    // Closed for the program now, though Qt deletes the widget later.
    openedDialog = nullptr;
    RemoveDocumentObserver(this);
    dropCropUndoSteps();
    AcceptCropRectangle(width_->value(), height_->value());
    leaveCropMode();
    view_.documentChanged();
    QDialog::accept();
}

void CropDialog::reject() {
    if (closing_)
        return;
    closing_ = true;
    // Closed for the program now, though Qt deletes the widget later.
    openedDialog = nullptr;
    RemoveDocumentObserver(this);
    leaveCropMode();
    DiscardCropRectangle();
    dropCropUndoSteps();
    view_.viewport()->update();
    QDialog::reject();
}

void OpenCropDialog(ImageView& view, QWidget* parent) {
    if (openedDialog || !TheDocument().hasImage())
        return;
    ToolInteraction& interaction = view.interaction();
    interaction.chooseTool(tool::CropRectangle);
    interaction.setCropMode(true);
    view.updateToolCursor();
    view.viewport()->update();
    auto* dialog = new CropDialog(view, parent);
    openedDialog = dialog;
    dialog->adjustSize();
    dialog->move(PlaceBeside(view, dialog->size()));
    dialog->show();
}

CropDialog* OpenedCropDialog() {
    return openedDialog.data();
}

bool CloseCropDialogBefore(CommandId id, bool imagePanelActive) {
    CropDialog* dialog = openedDialog.data();
    if (!dialog)
        return false;
    const bool crop = id == command::Crop || id == tool::CropRectangle;
    const bool viewTool = id >= view_tool::ZoomIn && id <= command::ZoomToFitButton;
    if (!crop && (viewTool || !ReachesImageWindow(id, imagePanelActive)))
        return false;
    dialog->reject();
    return crop;
}
