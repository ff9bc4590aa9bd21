// Long pixel work on a worker thread: the window's events go on (timers,
// painting) while the user's clicks and keys made meanwhile are dropped, and
// what the work throws reaches the caller.
#include "test_main_window_support.h"

#include "imaging/image_commit.h"
#include "widgets/busy_compute.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

namespace {

TEST(BusyCompute, KeepsTheEventLoopGoingAndDropsInputMadeMeanwhile) {
    QPushButton button(QStringLiteral("Preview"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    std::atomic<bool> timerRan = false;
    bool runningSeen = false;
    QTimer::singleShot(5, [&] {
        runningSeen = BusyWorkRunning();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        timerRan = true;
    });
    bool workerThread = false;
    const std::thread::id caller = std::this_thread::get_id();
    RunBusy([&] {
        workerThread = std::this_thread::get_id() != caller;
        // Waits for the timer, which only an event loop running meanwhile can fire.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!timerRan && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_TRUE(workerThread);
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(runningSeen);
    EXPECT_FALSE(BusyWorkRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);

    // Afterwards input works again.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// A button pressed before the work and let go during it is clicked once the
// work is over; one pressed and let go during the work is not clicked at all.
TEST(BusyCompute, AReleaseOfAButtonHeldBeforeTheWorkArrivesAfterIt) {
    QPushButton button(QStringLiteral("Apply"));
    int clicks = 0;
    bool clickedDuringWork = false;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        clickedDuringWork = BusyWorkRunning();
    });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QWindow* window = button.windowHandle();
    const QPoint centre = button.rect().center();

    struct Case {
        const char* name;
        bool pressedBefore;
        int clicks;
    };
    const Case cases[] = {{"held before the work", true, 1}, {"clicked during the work", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        if (c.pressedBefore)
            QTest::mousePress(window, Qt::LeftButton, {}, centre);
        std::atomic<bool> timerRan = false;
        QTimer::singleShot(5, [&] {
            if (!c.pressedBefore)
                QTest::mousePress(window, Qt::LeftButton, {}, centre);
            QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
            timerRan = true;
        });
        RunBusy([&] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!timerRan && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ASSERT_TRUE(timerRan);
        EXPECT_EQ(clicks, 0) << "nothing is clicked while the work runs";
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(clickedDuringWork);
        EXPECT_FALSE(button.isDown());
    }
}

TEST(BusyCompute, WhatTheWorkThrowsReachesTheCaller) {
    EXPECT_THROW(RunBusy([] { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_FALSE(BusyWorkRunning());
    // Work started from within work runs directly.
    int depth = 0;
    RunBusy([&] {
        ++depth;
        RunBusy([&] { ++depth; });
    });
    EXPECT_EQ(depth, 2);
}

class BusyWindowTest : public ShownMainWindowTest {};

TEST_F(BusyWindowTest, TheWindowsImageCommandsComputeOffItsThreadWithTheWaitCursor) {
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id worker;
    bool waitCursorShown = false;
    {
        WaitCursor wait;
        RunCompute([&] { worker = std::this_thread::get_id(); });
        waitCursorShown = QApplication::overrideCursor() &&
                          QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }
    EXPECT_NE(worker, caller);
    EXPECT_TRUE(waitCursorShown);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
