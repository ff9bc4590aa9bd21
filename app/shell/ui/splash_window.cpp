/*
 * Shows one frameless, always-on-top splash window centred on the primary screen, drawn entirely
 * in paintEvent at a size picked from the screen scale. ShowSplash creates it at most once and
 * keeps it in a QPointer, which reads null once the window deletes itself on close. CloseSplash
 * then waits until the window has been up for more than a second, pumping events so that a left
 * click can close it early. Whichever way it closes, the time it was visible is kept for
 * LastSplashDuration.
 */
#include "shell/ui/splash_window.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>

namespace {
// Null before the first ShowSplash and again once the window has been deleted, so a later
// ShowSplash can create a fresh one.
QPointer<SplashWindow> splash;
QElapsedTimer shownAt;
// Stays -1 until a splash has been closed by a click or by CloseSplash.
qint64 lastDuration = -1;
} // namespace

SplashWindow::SplashWindow(int screenScalePercent)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::BusyCursor);
    setFixedSize(SizeForScale(screenScalePercent));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

// A scale of 150 passes neither test and gets the middle size of 622 x 368.
QSize SplashWindow::SizeForScale(int screenScalePercent) {
    if (screenScalePercent >= 171)
        return {829, 490};
    if (screenScalePercent < 121)
        return {414, 245};
    return {622, 368};
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(24, 48, 92));
    sky.setColorAt(1, QColor(8, 16, 36));
    painter.fillRect(rect(), sky);
    // A measuring line across a round specimen.
    const double unit = height() / 245.0;
    // All lengths are in units of the smallest splash's height of 245; at 490 pixels high a unit
    // is 2, so the 44-pixel title becomes 88 pixels.
    painter.setPen(QPen(QColor(255, 255, 0), 2 * unit));
    painter.setBrush(QColor(190, 120, 150, 90));
    painter.drawEllipse(QPointF(width() * 0.72, height() * 0.45), 70 * unit, 60 * unit);
    painter.drawLine(QPointF(width() * 0.72 - 70 * unit, height() * 0.45),
                     QPointF(width() * 0.72 + 70 * unit, height() * 0.45));
    painter.setPen(Qt::white);
    QFont title = font();
    title.setPixelSize(int(44 * unit));
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRectF(24 * unit, 60 * unit, width(), 60 * unit), Qt::AlignLeft,
                     QStringLiteral("Orvalis 6"));
    QFont line = font();
    line.setPixelSize(int(14 * unit));
    painter.setFont(line);
    painter.drawText(QRectF(26 * unit, 120 * unit, width(), 30 * unit), Qt::AlignLeft,
                     QStringLiteral("Image measurement and analysis"));
    painter.setPen(QColor(255, 255, 255, 60));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SplashWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The time is taken before close() so that a click-away is measured too.
        lastDuration = shownAt.elapsed();
        close();
    }
}

void ShowSplash(int screenScalePercent) {
    // A second call while a splash exists does nothing.
    if (splash)
        return;
    splash = new SplashWindow(screenScalePercent);
    splash->show();
    // repaint() paints at once, and processEvents lets the window appear before the caller goes on
    // with work that may hold up the event loop.
    splash->repaint();
    QCoreApplication::processEvents();
    // Started only after the window is on screen, so the one second counts from when it became
    // visible.
    shownAt.start();
}

void CloseSplash() {
    if (!splash)
        return;
    // Keep the window responsive (a click closes it early) while waiting.
    while (splash && shownAt.elapsed() <= 1000) {
        // Handles events for up to 20 ms, then sleeps 10 ms so the wait does not spin; the loop
        // ends when more than 1000 ms have passed or when a click has removed the window.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    if (splash) {
        lastDuration = shownAt.elapsed();
        splash->close();
    }
}

qint64 LastSplashDuration() {
    return lastDuration;
}
