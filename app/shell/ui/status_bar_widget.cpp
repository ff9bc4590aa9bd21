#include "shell/ui/status_bar_widget.h"

#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

int ScreenScalePercent(const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return dpi > 0 ? dpi * 100 / 96 : 100;
}

// A part that asks for its planned width but takes less, down to nothing,
// when the bar is short of room. Fixed or minimum widths would make the bar
// demand its planned width from the window: on a desktop the window manager
// then widens the window, the plan grows with it, and the window runs away.
class StatusPartLabel : public QLabel {
public:
    explicit StatusPartLabel(QWidget* parent) : QLabel(parent) {}

    void setPreferredWidth(int width) {
        if (width == preferredWidth_)
            return;
        preferredWidth_ = width;
        updateGeometry();
    }
    QSize sizeHint() const override { return {preferredWidth_, QLabel::sizeHint().height()}; }
    // Long texts are cut rather than widening the bar.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int preferredWidth_ = 0;
};

StatusBarWidget::StatusBarWidget(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    for (int part = 0; part < StatusBarPartCount; ++part) {
        auto* label = new StatusPartLabel(this);
        label->setObjectName(QStringLiteral("statusPart%1").arg(part + 1));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        parts_[part] = label;
        // A permanent widget is never covered by temporary messages. Part 1
        // stretches: it is the part whose planned width is the rest of the
        // bar, so Qt's spacing and the size grip come out of it.
        addPermanentWidget(label, part == 0 ? 1 : 0);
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
    // The plan's widths of parts 2 to 8 do not depend on the bar's width
    // (the last one runs from part 7's edge to the end); part 1 asks for
    // nothing and stretches into the rest.
    parts_[0]->setPreferredWidth(0);
    for (int part = 1; part < StatusBarPartCount; ++part) {
        const int right = part == StatusBarPartCount - 1 ? width() : edges_[part];
        parts_[part]->setPreferredWidth(std::max(0, right - edges_[part - 1]));
    }
}
