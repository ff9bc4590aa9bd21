// What the tests of the Image and Format menus' dialogs share: acting on a
// modal dialog once it is open, typing into its fields, pressing its
// buttons, and a picture of a dialog over the main window.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace image_dialogs {

// Makes the window the active one, as the window manager does for a window
// that opens: keys reach shortcuts such as F1, and Tab moves the focus, only
// there. (QWindow::isActive also holds while the parent window is active.)
inline bool Activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Runs `act` on the modal dialog of type D once the command has opened it.
// A dialog the action leaves open is cancelled, so a failing test never
// hangs. Counts the dialogs seen in `opened` when given.
template <typename D> void WhenOpen(std::function<void(D&)> act, int* opened = nullptr) {
    QTimer::singleShot(0, [act, opened] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "the dialog did not open";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        if (opened)
            ++*opened;
        EXPECT_TRUE(Activate(dialog));
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Replaces the field's text by typing, as a user selecting it all would.
inline void Type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}
inline void Type(QAbstractSpinBox* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

inline void Click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}
inline QPushButton* Button(const QDialog& dialog, QDialogButtonBox::StandardButton which) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(which) : nullptr;
}

// The window with the dialog painted where it stands on the screen.
inline QImage DialogOverWindow(QWidget& window, QWidget& dialog) {
    QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&picture);
    const QPoint at = dialog.mapToGlobal(QPoint()) - window.mapToGlobal(QPoint());
    painter.drawImage(at, dialog.grab().toImage());
    painter.setPen(QColor(90, 90, 90));
    painter.drawRect(QRect(at, dialog.size()).adjusted(-1, -1, 0, 0));
    return picture;
}

// Writes a picture into the screenshots folder and reads it back: it must
// come back whole.
inline void SaveScreenshot(const QImage& picture, const char* name) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVALIS_SCREENSHOT_DIR)));
    const QString path = QStringLiteral(ORVALIS_SCREENSHOT_DIR "/") + QLatin1String(name);
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32))
        << path.toStdString();
}

} // namespace image_dialogs
