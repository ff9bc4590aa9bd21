// The Set Coordinates dialog: the calibrated x and y a clicked point is to
// have. OK needs a number in each field (a balloon at the first wrong one
// keeps the dialog open).
#pragma once

#include <QDialog>
#include <QPointF>

class QLineEdit;

inline constexpr char EnterXCoordinateText[] = "Enter the x-coordinate of the selected point.";
inline constexpr char EnterYCoordinateText[] = "Enter the y-coordinate of the selected point.";

class SetCoordinatesDialog : public QDialog {
    Q_OBJECT
public:
    // Starts from the point's current calibrated coordinates.
    explicit SetCoordinatesDialog(QPointF start, QWidget* parent = nullptr);

    // The typed coordinates; meaningful after OK.
    QPointF coordinates() const { return coordinates_; }

    QLineEdit* xField() const { return x_; }
    QLineEdit* yField() const { return y_; }

public slots:
    void accept() override;

private:
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
    QPointF coordinates_;
};
