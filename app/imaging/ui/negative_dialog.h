// The Negative dialog: which colour channels to invert, ticked as they were
// last time. OK without any tick says so at the Red box and stays open;
// otherwise it inverts the ticked channels (one undo entry) and closes.
#pragma once

#include "imaging/pixel_access.h"

#include <QDialog>

class QCheckBox;

class NegativeDialog : public QDialog {
    Q_OBJECT
public:
    explicit NegativeDialog(QWidget* parent = nullptr);

    // The ticked channels as a ChannelMask (red 4, green 2, blue 1).
    ChannelMask mask() const;

    QCheckBox* redBox() const { return red_; }
    QCheckBox* greenBox() const { return green_; }
    QCheckBox* blueBox() const { return blue_; }

public slots:
    void accept() override;

private:
    QCheckBox* red_ = nullptr;
    QCheckBox* green_ = nullptr;
    QCheckBox* blue_ = nullptr;
};
