// The filter dialog of the ten neighbourhood filters, Sharpen and Emboss: one
// dialog reshaped per kind. The window size comes first; Sharpen, Yp Mean and
// Contraharmonic have a second number, Emboss a "Color emboss" check box.
// Preview computes into the image, OK keeps the result with an undo entry,
// Cancel puts the image back as it was.
#pragma once

#include "imaging/filter_commands.h"

#include <QDialog>
#include <QSpinBox>

class QCheckBox;
class QLabel;
class QPushButton;

// The help topic number of a kind's page (shell/help_topics.h).
int FilterHelpTopic(FilterKind kind);

// The window size field. Its arrows step from odd size to odd size; a typed
// even size stays as typed until Preview or OK makes it odd.
class OddSizeSpinBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
    void stepBy(int steps) override;
};

class FilterDialog : public QDialog {
    Q_OBJECT
public:
    // `command` must be open (FilterCommand::open) and outlive the dialog.
    explicit FilterDialog(FilterCommand& command, QWidget* parent = nullptr);

    QSpinBox* sizeField() const { return size_; }
    // The second number; null for kinds without one.
    QSpinBox* secondField() const { return second_; }
    QLabel* secondLabel() const { return secondLabel_; }
    // Emboss only; null for the other kinds.
    QCheckBox* colourEmbossBox() const { return colourEmboss_; }
    QPushButton* previewButton() const { return preview_; }

public slots:
    void preview();
    void accept() override;
    void reject() override;

private:
    // The field values as Preview and OK read them.
    int sizeValue() const;
    int secondValue() const;
    bool colourValue() const;

    FilterCommand& command_;
    OddSizeSpinBox* size_ = nullptr;
    QLabel* secondLabel_ = nullptr;
    QSpinBox* second_ = nullptr;
    QCheckBox* colourEmboss_ = nullptr;
    QPushButton* preview_ = nullptr;
};

// Opens the dialog of `kind` over `parent` and runs it. True when OK kept a
// result; false without an image (no dialog) or after Cancel.
bool RunFilterDialog(FilterKind kind, QWidget* parent);
