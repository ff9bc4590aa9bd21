#include "widgets/busy_compute.h"

#include "imaging/image_commit.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

#include <atomic>
#include <exception>
#include <thread>

namespace {

std::atomic<bool> running = false;

// Drops the user's input for as long as it is installed.
class InputHold : public QObject {
public:
    InputHold() { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close:
            event->ignore();
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void RunBusy(const std::function<void()>& work) {
    if (running || !qApp) {
        work();
        return;
    }
    running = true;
    std::exception_ptr error;
    {
        InputHold hold;
        QEventLoop loop;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            // Queued: runs inside loop.exec() even when the work ends first.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
    }
    running = false;
    if (error)
        std::rethrow_exception(error);
}

bool BusyWorkRunning() {
    return running;
}

void InstallBusyCompute() {
    SetComputeRunner(RunBusy);
}
