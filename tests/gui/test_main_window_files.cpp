// The main window and files: closing the image leaves nothing to save.
#include "test_main_window_support.h"

#include "document/document.h"
#include "document/document_file.h"
#include "shell/command_table.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

class MainWindowFilesTest : public ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        window_ = std::make_unique<MainWindow>();
        window_->resize(1200, 800);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        ProgramStateTest::TearDown();
    }

    void openSample(const char* name) {
        window_->openCommandLine({QStringLiteral("orvalis"), SampleImage(name)});
        ASSERT_TRUE(TheDocument().hasImage()) << warnings_.join(QLatin1Char('\n')).toStdString();
    }

    std::unique_ptr<MainWindow> window_;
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

} // namespace
