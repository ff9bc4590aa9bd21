// Previews that follow a slider. Each preview computes with the user's input
// held off (widgets/busy_compute.h) while timers still run, which brings two
// hazards this file takes care of:
// - a slider's page-step repeat (a timer) may move the slider during a
//   preview; the preview asked for then runs after the current one, with the
//   newest values, never nested inside it;
// - a mouse button let go during a preview never reaches the slider, which
//   would go on following the pointer, or stepping pages, with no button
//   down; once the event that asked for a preview is over, a slider still
//   held by the mouse while the button is up hears of the release it missed.
#pragma once

#include <QPointer>
#include <QSlider>

#include <functional>
#include <vector>

// A horizontal slider that can tell whether the mouse holds it: its handle
// pressed, or a page-step repeat running while the groove is pressed.
class PreviewSlider : public QSlider {
    Q_OBJECT
public:
    PreviewSlider(int minimum, int maximum, int value, QWidget* parent = nullptr);
    bool heldByMouse() const;
};

class LivePreview {
public:
    LivePreview(std::vector<PreviewSlider*> sliders, std::function<void()> compute);

    // Computes now, or after the computation running now.
    void request();

private:
    void releaseMissedPresses();

    std::vector<QPointer<PreviewSlider>> sliders_;
    std::function<void()> compute_;
    bool computing_ = false;
    bool pending_ = false;
};
