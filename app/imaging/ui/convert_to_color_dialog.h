// The Convert to Color dialog: a drop-down list "Scheme:" whose entries are
// the colour schemes drawn as strips with the current shift, and a slider
// "Shift:" from 0 to 1000. Both start at the remembered settings, which are
// previewed at once; every change previews; Reset goes back to the
// remembered settings and the image as the dialog found it; OK remembers the
// scheme and shift and commits what the view shows.
#pragma once

#include "imaging/previewing_commands.h"
#include "imaging/ui/live_preview.h"

#include <QComboBox>
#include <QDialog>

#include <memory>

class QPushButton;

// The scheme list: entry s is scheme s drawn as its strip, column i of an
// entry w device pixels wide showing position (shift + i x 1000 / w) modulo
// 1000; the closed list shows the chosen scheme the same way.
class SchemeComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SchemeComboBox(QWidget* parent = nullptr);

    int shift() const { return shift_; }
    void setShift(int shift);
    // Where the closed list draws the chosen scheme.
    QRect swatchRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int shift_ = 0;
};

// Draws `scheme` with `shift` into `target` (logical pixels) at the painter's
// device pixel ratio, one strip column per device pixel.
void PaintSchemeSwatch(QPainter& painter, const QRect& target, int scheme, int shift);

class ConvertToColorDialog : public QDialog {
    Q_OBJECT
public:
    // `command` is open (ConvertToColorCommand::open, which previews the
    // remembered settings); the dialog accepts or cancels it when it closes.
    explicit ConvertToColorDialog(ConvertToColorCommand& command, QWidget* parent = nullptr);

    SchemeComboBox* schemeBox() const { return scheme_; }
    PreviewSlider* shiftSlider() const { return shift_; }
    QPushButton* resetButton() const { return reset_; }

public slots:
    void accept() override;
    void reject() override;

private:
    void reset();

    ConvertToColorCommand& command_;
    SchemeComboBox* scheme_ = nullptr;
    PreviewSlider* shift_ = nullptr;
    QPushButton* reset_ = nullptr;
    std::unique_ptr<LivePreview> preview_;
};
