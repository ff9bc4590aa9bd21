// The histogram of the Histogram dialogs (Stretch Histogram and Binarization)
// with the two labels that name the levels of its red lines. While a line is
// dragged only the drawing and the labels change; the dialog hears of the
// levels when the mouse lets go.
#pragma once

#include "imaging/level_operations.h"

#include <QString>
#include <QWidget>

class HistogramWidget;
class QLabel;

// "Lower threshold: 40", "Upper threshold: 200".
QString LowerThresholdText(int level);
QString UpperThresholdText(int level);

class HistogramLevelsPanel : public QWidget {
    Q_OBJECT
public:
    HistogramLevelsPanel(const Histogram& histogram, Levels levels, QWidget* parent = nullptr);

    Levels levels() const;

    HistogramWidget* histogramWidget() const { return histogram_; }
    QLabel* lowerLabel() const { return lower_; }
    QLabel* upperLabel() const { return upper_; }

signals:
    // A line was let go (moved or not): the levels it left.
    void levelsReleased(Levels levels);

private:
    void showLevels(Levels levels);

    HistogramWidget* histogram_ = nullptr;
    QLabel* lower_ = nullptr;
    QLabel* upper_ = nullptr;
};
