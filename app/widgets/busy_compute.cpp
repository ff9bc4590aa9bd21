#include "widgets/busy_compute.h"

#include "imaging/image_commit.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::atomic<bool> running = false;

// Drops the user's input for as long as it is installed. A mouse button
// held when the work began is the exception: its release is kept and handed
// to its window once the work is over, so that whatever the press started
// (a drag, a button going down) ends as the user ended it, never while the
// work still runs.
class InputHold : public QObject {
public:
    InputHold() : held_(QGuiApplication::mouseButtons()) { qApp->installEventFilter(this); }
    ~InputHold() override {
        qApp->removeEventFilter(this);
        for (auto& [window, release] : releases_)
            if (window)
                QCoreApplication::postEvent(window, release.release());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (watched->isWindowType()) {
                const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
                if (held_ & button) {
                    held_ &= ~button;
                    releases_.emplace_back(watched, event->clone());
                }
            }
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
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

private:
    Qt::MouseButtons held_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> releases_;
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
