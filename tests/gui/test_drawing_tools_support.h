// The main window with the 512 x 512 sample micrograph at zoom 100 and no
// scroll, so client pixels of the image view are image pixels, and helpers
// that send the mouse and key events a user makes.
#pragma once

#include "measure/calibration_operations.h"
#include "measure/object_operations.h"
#include "measure/tool_interaction.h"
#include "measure/ui/image_view.h"
#include "model/document.h"
#include "model/undo_stack.h"
#include "shell/ui/main_window.h"
#include "test_main_window_support.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <memory>

// The events a user's hand makes, sent to the image view's viewport.
namespace user_input {
inline void Click(QWidget* viewport, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(viewport, Qt::LeftButton, modifiers, at);
}
// A double-click as the window system delivers it: a click, then the
// double-click event in place of the second press, then its release.
inline void DoubleClick(QWidget* viewport, QPoint at) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}
// A move with these buttons and keys held (QTest moves without a button only
// set the cursor position).
inline void Move(QWidget* viewport, QPoint at, Qt::MouseButtons buttons = Qt::NoButton,
                 Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                      Qt::NoButton, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}
} // namespace user_input

class DrawingToolsTest : public ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        window_ = std::make_unique<MainWindow>();
        window_->resize(1300, 900);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        window_->openCommandLine({QStringLiteral("orvalis"), SampleImage("ihc-micrograph.jpg")});
        ASSERT_TRUE(TheDocument().hasImage());
        view().setZoomPercent(100);
        view().scrollTo(QPoint(0, 0));
        QApplication::processEvents();
        ASSERT_GE(viewport()->width(), 512);
        ASSERT_GE(viewport()->height(), 512);
        ASSERT_EQ(TheDocument().view.scrollX, 0);
        ASSERT_EQ(TheDocument().view.scrollY, 0);
    }
    void TearDown() override {
        window_.reset();
        SetUnitDialogHookForTests(nullptr);
        ProgramStateTest::TearDown();
    }

    ImageView& view() const { return *window_->imageView(); }
    QWidget* viewport() const { return view().viewport(); }

    // The toolbar's tool button, as the user presses it.
    void choose(ToolType tool) { ASSERT_TRUE(window_->runCommand(tool)); }

    void click(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        user_input::Click(viewport(), at, modifiers);
    }
    void doubleClick(QPoint at) { user_input::DoubleClick(viewport(), at); }
    void move(QPoint at, Qt::MouseButtons buttons = Qt::NoButton,
              Qt::KeyboardModifiers modifiers = {}) {
        user_input::Move(viewport(), at, buttons, modifiers);
    }
    // Press, move in steps, release.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}, int steps = 4) {
        QTest::mousePress(viewport(), Qt::LeftButton, modifiers, from);
        for (int step = 1; step <= steps; ++step)
            move(from + (to - from) * step / steps, Qt::LeftButton, modifiers);
        QTest::mouseRelease(viewport(), Qt::LeftButton, modifiers, to);
    }
    // A right-click: the object context menu opens (not modal).
    QMenu* rightClick(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(viewport(), Qt::RightButton, modifiers, at);
        QTest::mouseRelease(viewport(), Qt::RightButton, modifiers, at);
        return view().contextMenu();
    }
    QAction* menuAction(int id) const {
        QMenu* menu = view().contextMenu();
        return menu ? menu->findChild<QAction*>(QStringLiteral("contextCommand%1").arg(id))
                    : nullptr;
    }
    // Chooses an entry of the open context menu as a click on it would.
    void chooseFromMenu(int id) {
        QAction* action = menuAction(id);
        ASSERT_TRUE(action) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        view().contextMenu()->close();
    }

    // A finished object as the tools make it, without events.
    static MeasureObject& addObject(ToolType type, std::vector<QPointF> points) {
        Document& document = TheDocument();
        const ToolType tool = document.currentTool;
        document.currentTool = type;
        MeasureObject object = CreateObject(PointsToFinish(type));
        object.points = std::move(points);
        document.objectUnderConstruction = std::move(object);
        MeasureObject* listed = FinaliseObject(false);
        document.currentTool = tool;
        return *listed;
    }
    static MeasureObject& addLength(QPointF from, QPointF to) {
        return addObject(tool::Length, {from, to});
    }

    static void SetUnitDialogHookForTests(UnitDialogHook hook) {
        SetUnitDialogHook(std::move(hook));
    }

    std::unique_ptr<MainWindow> window_;
};
