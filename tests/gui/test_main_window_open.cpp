// The window's open flows with a file that fails: the command line and New
// Image from Clipboard keep the document on screen and its undo history.
#include "test_main_window_support.h"

#include "measure/object_operations.h"
#include "shell/command_table.h"
#include "shell/ui/main_window.h"
#include "shell/ui/panel_container_widget.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// A shown main window over the program state, for driving the window's open flows directly.
class WindowOpenTest : public ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        window_ = std::make_unique<MainWindow>();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        // The window goes first, so it is destroyed before the base class tears down the program
        // state.
        window_.reset();
        ProgramStateTest::TearDown();
    }

    // Builds a length object from two points and finalises it as if drawn. Each call adds one
    // object and, as the depth check after two calls shows, one undo step.
    static void DrawLength(QPointF from, QPointF to) {
        TheDocument().currentTool = tool::Length;
        MeasureObject object = CreateObject(PointsToFinish(tool::Length));
        object.points = {from, to};
        TheDocument().objectUnderConstruction = std::move(object);
        ASSERT_NE(FinaliseObject(true), nullptr);
    }

    QString writeFile(const char* name, const QByteArray& bytes) const {
        const QString path = temporaryPath(QString::fromLatin1(name));
        QFile file(path);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The QFile closes when the function returns, so the bytes are on disk before the caller
        // opens the path.
        return path;
    }

    std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowOpenTest, AFileThatFailsToOpenKeepsTheDocumentAndItsHistory) {
    const QString sample = SampleImage("cell-scale-bar.png");
    window_->openCommandLine({QStringLiteral("orvalis"), sample});
    ASSERT_TRUE(TheDocument().hasImage()) << warnings_.join(u'\n').toStdString();
    DrawLength(QPointF(10, 10), QPointF(200, 40));
    DrawLength(QPointF(30, 300), QPointF(60, 500));
    ASSERT_EQ(UndoDepth(), 2);
    // Snapshots of the pixels and the panel title, taken before any failing open, so each attempt
    // can be compared against them.
    const QByteArray pixels = Pixels(TheDocument().image);
    const QString title = window_->panels()->panelTitle(PanelKind::Image);

    QFile jpeg(SampleImage("ihc-micrograph.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    // Three unreadable files: the first 200 bytes of a real JPEG, a text file named as a document,
    // and 300 'x' bytes.
    const QString files[] = {
        writeFile("truncated.jpg", jpeg.read(200)),
        writeFile("notes.orz", "not a document\n"),
        writeFile("scan.dcm", QByteArray(300, 'x')),
    };
    const struct {
        const char* name;
        std::function<void(const QString& file)> open;
    } routes[] = {
        {"command line",
         [this](const QString& file) {
             window_->openCommandLine({QStringLiteral("orvalis"), file});
         }},
        {"clipboard",
         [this](const QString& file) {
             auto copied = new QMimeData; // the clipboard takes it
             copied->setUrls({QUrl::fromLocalFile(file)});
             QGuiApplication::clipboard()->setMimeData(copied);
             window_->runCommand(command::NewImageFromClipboard);
         }},
    };
    // Each file goes through both routes: three files by two routes makes six attempts, all
    // against the same open document.
    for (const QString& file : files) {
        for (const auto& route : routes) {
            SCOPED_TRACE((file + QStringLiteral(" from the ") + route.name).toStdString());
            warnings_.clear();
            route.open(file);
            // Each failing open reports exactly one warning; warnings_ is cleared before every
            // attempt so one count cannot leak into the next.
            EXPECT_EQ(warnings_.size(), 1);
            EXPECT_EQ(TheDocument().fileName, sample);
            EXPECT_EQ(Pixels(TheDocument().image), pixels);
            EXPECT_EQ(TheDocument().objects.size(), 2u);
            // Still set by the two drawn lengths, since a failed open must not reset it.
            EXPECT_TRUE(TheDocument().modified);
            EXPECT_EQ(UndoDepth(), 2);
            EXPECT_EQ(window_->panels()->panelTitle(PanelKind::Image), title);
        }
    }
    // The history still works on the document it was made on.
    EXPECT_TRUE(window_->runCommand(command::Undo));
    // Undo drops the second length, leaving one of the two objects.
    EXPECT_EQ(TheDocument().objects.size(), 1u);
}

} // namespace
