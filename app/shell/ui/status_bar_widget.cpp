#include "shell/ui/status_bar_widget.h"

#include <QLabel>
#include <QResizeEvent>

int ScreenScalePercent(const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return dpi > 0 ? dpi * 100 / 96 : 100;
}

StatusBarWidget::StatusBarWidget(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    for (int part = 0; part < StatusBarPartCount; ++part) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("statusPart%1").arg(part + 1));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(0);
        parts_[part] = label;
        // A permanent widget is never covered by temporary messages.
        addPermanentWidget(label, part == StatusBarPartCount - 1 ? 1 : 0);
    }
    layoutParts();
}

void StatusBarWidget::setPartText(int part, const QString& text) {
    if (part >= 0 && part < StatusBarPartCount)
        parts_[part]->setText(text);
}

QString StatusBarWidget::partText(int part) const {
    return part >= 0 && part < StatusBarPartCount ? parts_[part]->text() : QString();
}

void StatusBarWidget::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    layoutParts();
}

void StatusBarWidget::layoutParts() {
    edges_ = StatusBarPartEdges(width(), ScreenScalePercent(this));
    int left = 0;
    for (int part = 0; part < StatusBarPartCount - 1; ++part) {
        const int partWidth = std::max(0, edges_[part] - std::max(left, 0));
        parts_[part]->setFixedWidth(partWidth);
        parts_[part]->setVisible(edges_[part] > 0);
        left = edges_[part];
    }
}
