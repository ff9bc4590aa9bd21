// The Set Coordinates dialog: the calibrated x and y a clicked point is to
// have. OK needs a number in each field that the calibration can turn into
// an origin (a balloon at the first wrong one keeps the dialog open), so that
// OK always moves the origin.
#pragma once

#include "measure/calibration_operations.h"

#include <QDialog>
#include <QPointF>

class QLineEdit;

inline constexpr char EnterXCoordinateText[] = "Enter the x-coordinate of the selected point.";
inline constexpr char EnterYCoordinateText[] = "Enter the y-coordinate of the selected point.";
// A coordinate so far from 0 that the origin would overflow.
inline constexpr char XCoordinateOutOfRangeText[] = "The x-coordinate is out of range.";
inline constexpr char YCoordinateOutOfRangeText[] = "The y-coordinate is out of range.";

class SetCoordinatesDialog : public QDialog {
    Q_OBJECT
public:
    // Starts from the point's current calibrated coordinates.
    explicit SetCoordinatesDialog(const PointCoordinatesRequest& request,
                                  QWidget* parent = nullptr);

    // The typed coordinates; meaningful after OK.
    QPointF coordinates() const { return coordinates_; }

    QLineEdit* xField() const { return x_; }
    QLineEdit* yField() const { return y_; }

public slots:
    void accept() override;

private:
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
    QPointF imagePoint_;
    double pixelsPerUnit_ = 1.0;
    QPointF coordinates_;
};
