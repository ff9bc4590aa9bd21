// The Resize dialog: the new width and height of the image, and whether the
// one follows the other in the image's aspect ratio. OK scales the image,
// the binary layer and every object (ResizeImage).
#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

class ResizeDialog : public QDialog {
    Q_OBJECT
public:
    // Starts from the image's current size.
    explicit ResizeDialog(QWidget* parent = nullptr);

    QSpinBox* widthField() const { return width_; }
    QSpinBox* heightField() const { return height_; }
    QCheckBox* lockBox() const { return lock_; }

public slots:
    void accept() override;

private:
    // With the lock ticked, the other field follows the one the user set.
    void widthSet(int width);
    void heightSet(int height);

    int currentWidth_ = 1;
    int currentHeight_ = 1;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QCheckBox* lock_ = nullptr;
};

// Runs the dialog over `parent`. True when OK resized the image; false
// without an image (no dialog), after Cancel, or when the resize failed.
bool RunResizeDialog(QWidget* parent);
