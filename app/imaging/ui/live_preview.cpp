#include "imaging/ui/live_preview.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>

PreviewSlider::PreviewSlider(int minimum, int maximum, int value, QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    setRange(minimum, maximum);
    setValue(value);
}

bool PreviewSlider::heldByMouse() const {
    return isSliderDown() || repeatAction() != SliderNoAction;
}

LivePreview::LivePreview(std::vector<PreviewSlider*> sliders, std::function<void()> compute)
    : compute_(std::move(compute)) {
    for (PreviewSlider* slider : sliders)
        sliders_.emplace_back(slider);
}

void LivePreview::request() {
    if (computing_) {
        pending_ = true;
        return;
    }
    computing_ = true;
    do {
        pending_ = false;
        compute_();
    } while (pending_);
    computing_ = false;
    releaseMissedPresses();
}

void LivePreview::releaseMissedPresses() {
    // Looked at once the event that moved the slider is over: a press on
    // the groove steps first and starts its repeat only afterwards.
    for (const QPointer<PreviewSlider>& slider : sliders_) {
        if (!slider)
            continue;
        QTimer::singleShot(0, slider, [slider = slider.data()] {
            if (!slider->heldByMouse() || (QGuiApplication::mouseButtons() & Qt::LeftButton))
                return; // not pressed, or still held: right to follow the mouse
            const QPointF global = QCursor::pos();
            QMouseEvent release(QEvent::MouseButtonRelease, slider->mapFromGlobal(global), global,
                                Qt::LeftButton, Qt::NoButton, QGuiApplication::keyboardModifiers());
            QCoreApplication::sendEvent(slider, &release);
        });
    }
}
