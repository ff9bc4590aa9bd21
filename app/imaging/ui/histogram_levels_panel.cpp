#include "imaging/ui/histogram_levels_panel.h"

#include "widgets/histogram_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QString LowerThresholdText(int level) {
    return QStringLiteral("Lower threshold: %1").arg(level);
}

QString UpperThresholdText(int level) {
    return QStringLiteral("Upper threshold: %1").arg(level);
}

HistogramLevelsPanel::HistogramLevelsPanel(const Histogram& histogram, Levels levels,
                                           QWidget* parent)
    : QWidget(parent) {
    histogram_ = new HistogramWidget;
    // Two pixels a level at least: narrower, a press on the lower line (drawn
    // a pixel left of its level) can point two levels below it and miss it.
    const int inset = histogram_->width() - histogram_->innerRect().width();
    histogram_->setMinimumWidth(2 * 256 + inset);
    histogram_->setHistogram(histogram);
    histogram_->setLevels(levels);
    lower_ = new QLabel;
    upper_ = new QLabel;
    // Wide enough for three digits, so the labels do not jump while a line
    // is dragged across 99 or 9.
    const QFontMetrics metrics = lower_->fontMetrics();
    lower_->setMinimumWidth(metrics.horizontalAdvance(LowerThresholdText(888)));
    upper_->setMinimumWidth(metrics.horizontalAdvance(UpperThresholdText(888)));
    upper_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showLevels(levels);

    connect(histogram_, &HistogramWidget::levelsDragged, this, &HistogramLevelsPanel::showLevels);
    connect(histogram_, &HistogramWidget::dragFinished, this, [this](Levels released) {
        showLevels(released);
        emit levelsReleased(released);
    });

    auto* labels = new QHBoxLayout;
    labels->addWidget(lower_);
    labels->addStretch(1);
    labels->addWidget(upper_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(histogram_, 1);
    layout->addLayout(labels);
}

Levels HistogramLevelsPanel::levels() const {
    return histogram_->levels();
}

void HistogramLevelsPanel::showLevels(Levels levels) {
    lower_->setText(LowerThresholdText(levels.lower));
    upper_->setText(UpperThresholdText(levels.upper));
}
