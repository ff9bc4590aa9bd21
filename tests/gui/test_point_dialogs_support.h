// What the tests of the Image menu's dialogs and the Binarization dialog
// share: the main window with the sample micrograph, dialogs driven once they
// are open and modal, and the red lines of a histogram dragged with the mouse.
#pragma once

#include "test_image_dialogs_support.h"
#include "test_main_window_support.h"

#include "document/undo_command.h"
#include "imaging/display_image.h"
#include "model/document.h"
#include "model/undo_stack.h"
#include "shell/help_topics.h"
#include "widgets/histogram_widget.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace point_dialogs {

using image_dialogs::Click;
using image_dialogs::SaveScreenshot;
using image_dialogs::WhenOpen;

inline QPushButton* StandardButton(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(which) : nullptr;
}

// The first column whose press points at `level`: the pointed level of
// column x is ((x - left - 1) x 256) / inner width.
inline int LevelColumn(const HistogramWidget& histogram, int level) {
    const QRect inner = histogram.innerRect();
    return inner.left() + 1 + (level * inner.width() + 255) / 256;
}

inline QPoint AtColumn(const HistogramWidget& histogram, int x) {
    return {x, histogram.innerRect().center().y()};
}

// Presses at column `fromX` and moves in a few steps to column `toX`,
// holding the button.
inline void DragFromTo(HistogramWidget& histogram, int fromX, int toX) {
    const QPoint from = AtColumn(histogram, fromX);
    const QPoint to = AtColumn(histogram, toX);
    QTest::mousePress(&histogram, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 3; ++step) {
        const QPoint at = from + (to - from) * step / 3;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), histogram.mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&histogram, &move);
    }
}

inline void ReleaseAt(HistogramWidget& histogram, int x) {
    QTest::mouseRelease(&histogram, Qt::LeftButton, {}, AtColumn(histogram, x));
}

// Drags the line at `fromLevel` to `toLevel` and lets go. A line is grabbed
// within a level of its own; in a drawing narrower than 512 pixels level 255
// starts at its right edge, where level 254 is pointed at.
inline void DragLine(HistogramWidget& histogram, int fromLevel, int toLevel) {
    const int to = LevelColumn(histogram, toLevel);
    DragFromTo(histogram,
               std::min(LevelColumn(histogram, fromLevel), histogram.innerRect().right()), to);
    ReleaseAt(histogram, to);
}

// The main window with the sample micrograph open; F1 only notes its topic.
class ImageDialogWindowTest : public ShownMainWindowTest {
protected:
    void SetUp() override {
        ShownMainWindowTest::SetUp();
        openSample("ihc-micrograph.jpg");
        SetHelpTopicViewer([](int, const QString&) {});
        ResetLastHelpTopic();
        original_ = TheDocument().image.copy();
    }
    void TearDown() override {
        SetHelpTopicViewer(nullptr);
        ShownMainWindowTest::TearDown();
    }

    // Runs the command as its menu item does.
    void trigger(CommandId id) {
        QAction* action = window_->commandAction(id);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }

    static QByteArray ImageBytes() { return Pixels(TheDocument().image); }

    // Undo as the menu runs it must bring back the image from before.
    void expectUndoRestoresTheOriginal() {
        ASSERT_EQ(UndoDepth(), 1);
        trigger(command::Undo);
        EXPECT_EQ(ImageBytes(), Pixels(original_));
        EXPECT_EQ(UndoDepth(), 0);
    }

    QImage original_;
};

} // namespace point_dialogs
