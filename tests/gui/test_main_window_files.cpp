// The main window and files: closing the image leaves nothing to save,
// files dropped on the window open as Open opens them, and Import Binary
// Layer asks for documents only.
#include "test_main_window_support.h"

#include "model/document.h"
#include "document/document_file.h"
#include "measure/ui/image_view.h"
#include "lists/list_file.h"
#include "lists/ui/measurements_list_panel.h"
#include "shell/command_table.h"
#include "shell/ui/main_window.h"
#include "shell/ui/status_bar_widget.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

class MainWindowFilesTest : public ShownMainWindowTest {
protected:
    // A saved document of the sample image, and a saved list of one row.
    QString savedDocument() {
        openSample("cell-scale-bar.png");
        const QString path = temporaryPath(QStringLiteral("cells.orz"));
        EXPECT_TRUE(SaveDocumentFile(path));
        ResetDocument(false);
        return path;
    }
    QString savedList() { return SavedOneRowList(QStringLiteral("dropped row"), "results.orl"); }

    // Drags the file over `target` (a widget inside the window) and drops it
    // there, through the window as the platform delivers a drag: the
    // widget under the pointer or the first parent that takes drops gets it.
    bool dropFile(const QString& path, QWidget* target) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = target->mapTo(window_.get(), target->rect().center());
        QWindow* handle = window_->windowHandle();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &enter);
        if (!enter.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(handle, &leave);
            return false;
        }
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &drop);
        QApplication::processEvents(); // the open may wait for the drop to finish
        return drop.isAccepted();
    }
};

// After File > Close there is no image and so nothing to save: neither the
// next Open nor Exit asks "Save changes to image?", whatever the closed
// image had been through.
TEST_F(MainWindowFilesTest, AfterCloseNothingIsLeftToSave) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int questionsOnClose;
    };
    const Case cases[] = {
        {"an opened image", [] {}, 0},
        {"a saved document",
         [this] {
             const QString path = temporaryPath(QStringLiteral("saved.orz"));
             ASSERT_TRUE(SaveDocumentFile(path));
             TheDocument().fileName = path;
             TheDocument().fileType = FileType::Document;
         },
         0},
        // Deleting the objects on the way out marks the document changed.
        {"an image with objects, saved",
         [this] {
             MeasureObject object;
             object.toolType = tool::Length;
             object.guid = QUuid::createUuid();
             object.points = {QPointF(10, 10), QPointF(60, 40)};
             TheDocument().objects.push_front(object);
             ASSERT_TRUE(SaveDocumentFile(temporaryPath(QStringLiteral("objects.orz"))));
         },
         0},
        {"an image with unsaved objects, not kept",
         [] {
             MeasureObject object;
             object.toolType = tool::Length;
             object.guid = QUuid::createUuid();
             object.points = {QPointF(10, 10), QPointF(60, 40)};
             TheDocument().objects.push_front(object);
             TheDocument().modified = true;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveQuestions_ = 0;
        openSample("ihc-micrograph.jpg");
        c.prepare();
        const auto recent = TheSettings().recentImageFiles;
        ASSERT_TRUE(window_->runCommand(command::Close));
        EXPECT_EQ(saveQuestions_, c.questionsOnClose);
        EXPECT_FALSE(TheDocument().hasImage());
        EXPECT_FALSE(TheDocument().modified);

        // Exit and the next Open ask nothing and save nothing.
        EXPECT_TRUE(window_->closeCheck());
        openSample("cell-scale-bar.png");
        EXPECT_EQ(saveQuestions_, c.questionsOnClose);
        EXPECT_EQ(TheSettings().recentImageFiles[1], recent[0]);
        ResetDocument(false);
        TheDocument().modified = false;
    }
}

// Even when the answer would be Yes, a document without an image is not
// saved: without an image nothing is asked, nothing written, and the recent
// files stay as they were.
TEST_F(MainWindowFilesTest, WithoutAnImageNothingIsAskedOrWritten) {
    openSample("ihc-micrograph.jpg");
    TheDocument().objects.emplace_front();
    ResetDocument(false); // leaves `modified` set for the deleted object
    ASSERT_FALSE(TheDocument().hasImage());
    TheProgramPrompts().askSaveChanges = [this] {
        ++saveQuestions_;
        return DiscardAnswer::Yes;
    };
    // A save would ask for a file: any dialog that opens is counted and
    // cancelled.
    int dialogs = 0;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->reject();
        }
    });
    cancel.start(20);
    const auto recent = TheSettings().recentImageFiles;
    EXPECT_TRUE(window_->closeCheck());
    EXPECT_EQ(saveQuestions_, 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(TheSettings().recentImageFiles, recent);
}

// A file dropped anywhere on the window opens as Open opens it: images and
// documents into the image panel after the unsaved-changes question,
// measurements lists into the list panel.
TEST_F(MainWindowFilesTest, DroppedFilesOpenAsTheOpenCommandOpensThem) {
    const QString document = savedDocument();
    const QString list = savedList();
    const QString image = SampleImage("ihc-micrograph.jpg");
    struct Case {
        const char* name;
        QString path;
        QWidget* target;
        bool opensImage;
    };
    const Case cases[] = {
        {"an image onto the image panel", image, window_->imageView(), true},
        {"a document onto the list panel", document, window_->listPanel(), true},
        {"a list onto the status bar", list, window_->statusBarWidget(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetDocument(false);
        ResetProcessList();
        TheSettings().listPanelVisible = false;
        TheSettings().imagePanelVisible = false;
        window_->panels()->relayout();
        ASSERT_TRUE(dropFile(c.path, c.target));
        if (c.opensImage) {
            ASSERT_TRUE(TheDocument().hasImage());
            EXPECT_EQ(TheDocument().fileName, c.path);
            EXPECT_TRUE(TheSettings().imagePanelVisible);
            EXPECT_EQ(TheSettings().recentImageFiles[0], c.path);
            EXPECT_FALSE(TheDocument().modified);
        } else {
            ASSERT_EQ(TheMeasurementsList().entryCount(), 1);
            EXPECT_EQ(TheMeasurementsList().entries().front().label,
                      QStringLiteral("dropped row"));
            EXPECT_TRUE(TheSettings().listPanelVisible);
            EXPECT_EQ(TheSettings().recentListFiles[0], c.path);
        }
        EXPECT_TRUE(warnings_.isEmpty());
    }

    // Unsaved changes are asked about first; Cancel keeps the open document.
    ASSERT_TRUE(dropFile(image, window_->imageView()));
    TheDocument().modified = true;
    DiscardAnswer answer = DiscardAnswer::Cancel;
    TheProgramPrompts().askSaveChanges = [&] {
        ++saveQuestions_;
        return answer;
    };
    saveQuestions_ = 0;
    dropFile(document, window_->imageView());
    EXPECT_EQ(saveQuestions_, 1);
    EXPECT_EQ(TheDocument().fileName, image);
    EXPECT_TRUE(TheDocument().modified);
    answer = DiscardAnswer::No;
    ASSERT_TRUE(dropFile(document, window_->imageView()));
    EXPECT_EQ(saveQuestions_, 2);
    EXPECT_EQ(TheDocument().fileName, document);

    // Only files can be dropped: a web address is refused.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/cells.png"))});
    const QPoint at = window_->imageView()->mapTo(window_.get(), QPoint(20, 20));
    QDragEnterEvent enter(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_->windowHandle(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(window_->windowHandle(), &leave);
}

// Import Binary Layer takes the layer of another document, so its dialog
// offers document files only.
TEST_F(MainWindowFilesTest, ImportBinaryLayerOffersOnlyDocumentFiles) {
    openSample("ihc-micrograph.jpg");
    QStringList filters;
    QString title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        dialog->reject();
        poll.stop();
    });
    poll.start(20);
    ASSERT_TRUE(window_->runCommand(command::ImportBinaryLayer));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Orvalis image file (*.orz)")});
    EXPECT_EQ(title.toStdString(), "Open orvalis image file");
    EXPECT_TRUE(TheDocument().binaryLayer.pixels.empty());
}

} // namespace
