// The splash window shown while the program starts: a borderless picture
// centred on the primary screen, sized for the screen scale. It stays at
// least one second unless clicked away.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(int screenScalePercent);

    // 829 x 490 from scale 171, 414 x 245 below 121, otherwise 622 x 368.
    static QSize SizeForScale(int screenScalePercent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// Shows the splash and remembers when.
void ShowSplash(int screenScalePercent);
// Waits until the splash has been up for more than 1000 ms, then closes it.
// Nothing happens when no splash is showing (never shown or clicked away).
void CloseSplash();
// Milliseconds the last splash was visible (for tests); -1 before any.
qint64 LastSplashDuration();
