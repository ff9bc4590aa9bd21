// The button column of the previewing dialogs (filters, Canny): OK and
// Cancel, then Preview below them.
#pragma once

class QDialog;
class QLayout;
class QPushButton;

struct PreviewButtons {
    QLayout* column = nullptr;      // for the dialog's layout
    QPushButton* preview = nullptr; // connect it to the dialog's preview
};

// OK and Cancel call the dialog's accept and reject. Preview is never the
// default button: Enter in a field means OK, never another preview.
PreviewButtons MakePreviewButtons(QDialog* dialog);
