// The Crop dialog: modeless beside the image while the user drags the crop
// rectangle. Its fields follow the rectangle as it is dragged, and setting a
// field resizes the rectangle about its centre. OK cuts the image to the
// rectangle; Cancel or closing the dialog drops the rectangle. Either way the
// Select tool is current again.
#pragma once

#include "model/document_events.h"
#include "shell/command_table.h"

#include <QDialog>

class ImageView;
struct UndoEntry;
class QPushButton;
class QSpinBox;

inline constexpr char CropInstructionText[] =
    "Click a starting point in the image and then drag the outline. Click OK when done.";

class CropDialog : public QDialog, public DocumentObserver {
    Q_OBJECT
public:
    // Opens with the crop tool current in `view`, which must outlive it.
    CropDialog(ImageView& view, QWidget* parent = nullptr);
    ~CropDialog() override;

    QSpinBox* widthField() const { return width_; }
    QSpinBox* heightField() const { return height_; }
    QPushButton* okButton() const { return ok_; }

    // DocumentObserver
    void cropRectangleSized(int width, int height) override;
    void documentReset() override;

public slots:
    void accept() override;
    void reject() override;

private:
    void sizeSet();
    void refreshOk();
    // Back to the Select tool with nothing of the crop left in the view.
    void leaveCropMode();
    // Drops the undo steps made while the dialog was open.
    void dropCropUndoSteps();

    ImageView& view_;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool closing_ = false;
    // The newest undo entry when the dialog opened (null: none).
    const UndoEntry* newestUndoBefore_ = nullptr;
};

// Crop (1306, toolbar 3214): the crop tool becomes current in `view` and the
// dialog opens over `parent`.
void OpenCropDialog(ImageView& view, QWidget* parent);
// The open Crop dialog; null while none is open.
CropDialog* OpenedCropDialog();

// The main window's rule for every command while the Crop dialog is open: a
// command that reaches the image window closes it first, except the view's
// own tools 3204 to 3207; a second Crop command only closes it, and true
// tells the caller that nothing more is to be done.
bool CloseCropDialogBefore(CommandId id, bool imagePanelActive);
