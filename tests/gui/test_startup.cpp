/*
 * Tests the start-up paths of the program. It covers classifying and dispatching the first
 * command-line argument by its extension, and opening images, measurement lists and recovery files
 * through MainWindow::openCommandLine. It also covers the keypad decimal filter, reading options
 * with a Shift reset, restoring a saved window placement, splash sizing and copying the sample
 * images. Most tests run in the ProgramStateTest fixture and check the process-wide document,
 * measurements list, settings and collected warnings_ after each call.
 */
#include "test_main_window_support.h"

#include "lists/list_file.h"
#include "shell/command_line.h"
#include "shell/keypad_decimal.h"
#include "shell/options_file.h"
#include "shell/recovery_file.h"
#include "shell/startup.h"
#include "shell/ui/main_window.h"
#include "shell/ui/panel_container_widget.h"
#include "shell/ui/splash_window.h"
#include "support/environment_locale.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The extension is compared without regard to case and is taken after the last dot of the whole
// path, not just the file name. So "lists.tmp/x.orl" is a list and "/data/run.orl/image" opens as
// an image.
TEST(CommandLine, TheExtensionOfTheFirstArgumentChoosesHowItOpens) {
    struct Case {
        const char* argument;
        CommandLineTarget target;
    };
    const Case cases[] = {
        {"", CommandLineTarget::Nothing},
        {"/work/cells.orz", CommandLineTarget::ImageOrDocument},
        {"picture.orl", CommandLineTarget::MeasurementsList},
        {"PICTURE.Orl", CommandLineTarget::MeasurementsList},
        {"/tmp/SMab12cd.tmp", CommandLineTarget::RecoveryDocument},
        {"parked.TMP", CommandLineTarget::RecoveryDocument},
        // No dot: the whole argument is the extension, so it opens as an image.
        {"orl", CommandLineTarget::ImageOrDocument},
        {"tmp", CommandLineTarget::ImageOrDocument},
        // Only the last dot counts, even inside a folder name.
        {"/data/run.orl/image", CommandLineTarget::ImageOrDocument},
        {"lists.tmp/x.orl", CommandLineTarget::MeasurementsList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(ClassifyCommandLineArgument(QString::fromUtf8(c.argument)), c.target);
    }
    // The extension keeps its dot and original case, and only the part after the last dot counts:
    // "a.b.JPG" gives ".JPG".
    EXPECT_EQ(CommandLineExtension(QStringLiteral("a.b.JPG")), QStringLiteral(".JPG"));

    // Only the first argument after the program is used.
    QStringList opened;
    CommandLineActions actions;
    actions.openImageOrDocument = [&](const QString& path) { opened << path; };
    actions.openMeasurementsList = [&](const QString& path) { opened << path; };
    // With the arguments program, "a.png", "b.orl", only "a.png" reaches a callback and "b.orl" is
    // ignored. The return value is the target that was chosen.
    EXPECT_EQ(
        DispatchCommandLine(
            {QStringLiteral("orvalis"), QStringLiteral("a.png"), QStringLiteral("b.orl")}, actions),
        CommandLineTarget::ImageOrDocument);
    EXPECT_EQ(opened, QStringList{QStringLiteral("a.png")});
    // With only the program name nothing is dispatched, so the list of opened paths keeps its
    // single entry.
    EXPECT_EQ(DispatchCommandLine({QStringLiteral("orvalis")}, actions),
              CommandLineTarget::Nothing);
    EXPECT_EQ(opened.size(), 1);
}

class StartupTest : public ProgramStateTest {
protected:
    // The window is returned as an owning pointer so that a test can destroy it partway through,
    // as the recovery test does to end a session.
    std::unique_ptr<MainWindow> makeWindow() {
        auto window = std::make_unique<MainWindow>();
        window->resize(1000, 700);
        window->show();
        return window;
    }
};

TEST_F(StartupTest, ADocumentNamedOnTheCommandLineOpensInTheImagePanel) {
    // The image panel starts hidden to show that opening a document from the command line makes it
    // visible again.
    TheSettings().imagePanelVisible = false;
    auto window = makeWindow();
    const QString path = SampleImage("ihc-micrograph.jpg");
    window->openCommandLine({QStringLiteral("orvalis"), path});

    ASSERT_TRUE(TheDocument().hasImage());
    EXPECT_EQ(TheDocument().width, 512);
    EXPECT_EQ(TheDocument().height, 512);
    EXPECT_FALSE(TheDocument().modified);
    EXPECT_TRUE(TheSettings().imagePanelVisible);
    EXPECT_EQ(window->panels()->panelTitle(PanelKind::Image), TheDocument().fileName);
    EXPECT_EQ(window->panels()->activePanel(), PanelKind::Image);
    // The opened path is put at the front of the recent image files.
    EXPECT_EQ(TheSettings().recentImageFiles[0], path);
    EXPECT_TRUE(warnings_.isEmpty());

    // A file that cannot be opened reports through the open path; the window
    // goes on with the document it had.
    window->openCommandLine({QStringLiteral("orvalis"), SampleImage("SOURCES.md")});
    EXPECT_EQ(TheDocument().fileName, path);
    EXPECT_EQ(TheDocument().width, 512);
    EXPECT_EQ(window->panels()->panelTitle(PanelKind::Image), path);
    EXPECT_EQ(warnings_.size(), 1);
}

TEST_F(StartupTest, AMeasurementsListOnTheCommandLineOpensInTheListPanel) {
    ListEntry entry;
    entry.identifier = QUuid::createUuid();
    entry.toolType = tool::Length;
    entry.label = QStringLiteral("scale bar");
    TheMeasurementsList().addOrUpdate(entry);
    // The uppercase ".ORL" extension still classifies as a measurements list. The list is saved
    // and then reset, so the command-line open has to read it back from the file.
    const QString path = temporaryPath(QStringLiteral("Results.ORL"));
    ASSERT_TRUE(SaveListFile(path));
    ResetProcessList();

    TheSettings().listPanelVisible = false;
    auto window = makeWindow();
    window->openCommandLine({QStringLiteral("orvalis"), path});
    EXPECT_TRUE(TheSettings().listPanelVisible);
    EXPECT_TRUE(window->panels()->panelWidget(PanelKind::List)->isVisibleTo(window->panels()));
    ASSERT_EQ(TheMeasurementsList().entryCount(), 1);
    EXPECT_EQ(TheMeasurementsList().entries().front().label, QStringLiteral("scale bar"));
    EXPECT_EQ(TheMeasurementsList().fileName, path);
    EXPECT_EQ(TheSettings().recentListFiles[0], path);
    // Opening a list does not load an image.
    EXPECT_FALSE(TheDocument().hasImage());
    EXPECT_TRUE(warnings_.isEmpty());
}

// The session ends with an unsaved, calibrated document; the program started
// again with the recovery file gets it back as it was.
TEST_F(StartupTest, TheRecoveryFileBringsBackTheParkedDocument) {
    auto window = makeWindow();
    window->openCommandLine({QStringLiteral("orvalis"), SampleImage("cell-scale-bar.png")});
    ASSERT_TRUE(TheDocument().hasImage());
    Document& document = TheDocument();
    document.fileName = QStringLiteral("/home/ann/slides/cells.orz");
    document.modified = true;
    document.calibration.pixelsPerUnit = 2.5;
    document.calibration.unitName = QStringLiteral("millimeter (mm)");
    document.calibration.unitAbbreviation = QStringLiteral(" mm");
    // The pixel bytes are captured before the recovery file is written, so the restored image can
    // be compared byte for byte.
    const QByteArray pixels = Pixels(document.image);
    ListEntry entry;
    entry.identifier = QUuid::createUuid();
    entry.toolType = tool::Area;
    entry.label = QStringLiteral("nucleus 1");
    TheMeasurementsList().addOrUpdate(entry);
    TheMeasurementsList().fileName = QStringLiteral("/home/ann/slides/cells.orl");

    const QString recovery = WriteRecoveryFile();
    ASSERT_FALSE(recovery.isEmpty());
    // The ".tmp" ending is what makes the command-line classifier treat this file as a recovery
    // document.
    EXPECT_TRUE(recovery.endsWith(QLatin1String(".tmp")));
    // Destroying the window and resetting the document and list stand in for the end of the
    // session. Everything checked below must therefore come from the recovery file.
    window.reset();
    ResetProcessDocument();
    ResetProcessList();

    auto restarted = makeWindow();
    restarted->openCommandLine({QStringLiteral("orvalis"), recovery});
    ASSERT_TRUE(TheDocument().hasImage());
    EXPECT_EQ(Pixels(TheDocument().image), pixels);
    EXPECT_EQ(TheDocument().fileName, QStringLiteral("/home/ann/slides/cells.orz"));
    // The modified flag comes back set, so the recovered document still counts as unsaved.
    EXPECT_TRUE(TheDocument().modified);
    EXPECT_DOUBLE_EQ(TheDocument().calibration.pixelsPerUnit, 2.5);
    EXPECT_EQ(TheDocument().calibration.unitAbbreviation, QStringLiteral(" mm"));
    EXPECT_EQ(restarted->panels()->panelTitle(PanelKind::Image),
              QStringLiteral("/home/ann/slides/cells.orz"));
    // The list comes back with its name, its entry and its modified flag.
    ASSERT_EQ(TheMeasurementsList().entryCount(), 1);
    EXPECT_EQ(TheMeasurementsList().entries().front().identifier, entry.identifier);
    EXPECT_EQ(TheMeasurementsList().entries().front().label, QStringLiteral("nucleus 1"));
    EXPECT_EQ(TheMeasurementsList().fileName, QStringLiteral("/home/ann/slides/cells.orl"));
    EXPECT_TRUE(TheMeasurementsList().modified);
    EXPECT_TRUE(warnings_.isEmpty());
    QFile::remove(recovery);

    // A ".tmp" that is no compound file changes nothing and says nothing.
    const QString stray = temporaryPath(QStringLiteral("stray.tmp"));
    QFile file(stray);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a compound file");
    file.close();
    // The stray file is classified as a recovery document but fails to load. The image opened
    // earlier stays and no warning is collected.
    restarted->openCommandLine({QStringLiteral("orvalis"), stray});
    EXPECT_TRUE(TheDocument().hasImage());
    EXPECT_TRUE(warnings_.isEmpty());
}

// The keypad's decimal key types the locale's separator in the main window
// and in modal dialogs; while a script runs only modal dialogs keep the rule.
TEST_F(StartupTest, TheKeypadDecimalKeyTypesTheLocaleSeparator) {
    KeypadDecimalFilter filter;
    // The filter is installed on the application so it sees key events for every widget. It is
    // removed before it goes out of scope at the end of the test.
    qApp->installEventFilter(&filter);
    auto window = makeWindow();
    auto* edit = new QLineEdit(window.get());
    edit->show();
    // Key clicks are sent only after the window is exposed, so they reach a shown, focusable
    // field.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // The field is cleared and focused, then Period is clicked with the keypad modifier. The
    // returned text is whatever the filter let through or substituted.
    auto typeIn = [](QLineEdit* field) {
        field->clear();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Period, Qt::KeypadModifier, -1);
        return field->text();
    };
    {
        // The locale only lasts for this block. Under it the keypad decimal key becomes a comma.
        const EnvironmentLocale german("de_DE.UTF-8");
        EXPECT_EQ(typeIn(edit), QStringLiteral(","));
        // While a script runs, the main window's field gets the plain "." from the key. A modal
        // dialog opened below still gets the locale's ",".
        TheSettings().scriptRunning = true;
        EXPECT_EQ(typeIn(edit), QStringLiteral(".")); // the layout's own character

        QDialog dialog(window.get());
        auto* dialogEdit = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(dialogEdit);
        dialog.setModal(true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(typeIn(dialogEdit), QStringLiteral(","));
        TheSettings().scriptRunning = false;
        EXPECT_EQ(typeIn(dialogEdit), QStringLiteral(","));
        dialog.close();
    }
    // The C locale's separator is ".", so the substitution gives the same character the key
    // already types.
    const EnvironmentLocale plain("C.UTF-8");
    EXPECT_EQ(typeIn(edit), QStringLiteral("."));
    // Keys other than the keypad's decimal key pass untouched.
    edit->clear();
    // Period and comma without the keypad modifier reach the field unchanged.
    QTest::keyClick(edit, Qt::Key_Period, Qt::NoModifier);
    QTest::keyClick(edit, Qt::Key_Comma, Qt::NoModifier);
    EXPECT_EQ(edit->text(), QStringLiteral(".,"));
    qApp->removeEventFilter(&filter);
}

// Holding Shift at start and answering Yes keeps every option at its default
// (a first run); answering No, or not holding Shift, reads the file.
TEST_F(StartupTest, ShiftAtStartOffersToResetTheOptions) {
    // The options are saved with values that differ from the defaults asserted below (grid hidden,
    // zoom 100). Each case can then tell whether the file was read.
    TheSettings().gridShown = true;
    TheSettings().defaultZoomPercent = 640;
    ASSERT_TRUE(SaveOptions());
    struct Case {
        const char* name;
        bool shift;
        bool answer;
        bool read;
    };
    const Case cases[] = {{"no shift", false, true, true},
                          {"shift, No", true, false, true},
                          {"shift, Yes", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProcessSettings();
        int questions = 0;
        // The callback stands for the question to the user. Counting its calls shows it is asked
        // only when Shift is held.
        const bool firstRun = ReadOptionsAtStart(c.shift, [&] {
            ++questions;
            return c.answer;
        });
        EXPECT_EQ(questions, c.shift ? 1 : 0);
        // A first run is reported only when the file was skipped, that is, when Shift was held and
        // the answer was Yes.
        EXPECT_EQ(firstRun, !c.read);
        EXPECT_EQ(TheSettings().gridShown, c.read);
        EXPECT_EQ(TheSettings().defaultZoomPercent, c.read ? 640 : 100);
    }
}

// The placement kept at exit reopens maximised when it was, never minimised,
// and a window left on a screen that is gone comes back onto this one with
// its size.
TEST_F(StartupTest, TheSavedPlacementReopensOnTheVisibleScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        Qt::WindowState state;
        QRect rectangle;
    };
    const Case cases[] = {
        {"maximised", Qt::WindowMaximized, {40, 40, 500, 300}},
        {"minimised", Qt::WindowMinimized, {40, 40, 500, 300}},
        {"on a monitor that is gone",
         Qt::WindowNoState,
         {screen.right() + 3000, screen.bottom() + 2000, 500, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray placement;
        {
            // The closing window lives in its own scope, so it is destroyed before the next one is
            // created, as at program exit.
            MainWindow closing;
            closing.setGeometry(c.rectangle);
            closing.setWindowState(c.state);
            closing.show();
            placement = closing.saveGeometry();
        }
        MainWindow next;
        ASSERT_TRUE(next.restoreGeometry(placement));
        next.show();
        EXPECT_FALSE(next.isMinimized());
        // The maximised state comes back. A minimised window never reopens minimised.
        EXPECT_EQ(next.isMaximized(), c.state == Qt::WindowMaximized);
        if (c.state == Qt::WindowNoState) {
            // An off-screen window keeps its size but is moved so its frame overlaps the available
            // screen area.
            EXPECT_EQ(next.size(), c.rectangle.size());
            EXPECT_TRUE(screen.intersects(next.frameGeometry()));
        }
    }
}

// A placement saved while the window was larger than the screen (the
// status bar once drove it to thousands of pixels) heals at the next start:
// the window comes back inside the screen's free area.
TEST_F(StartupTest, ASavedPlacementLargerThanTheScreenIsShrunkToFitIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QSize size;
    };
    const Case cases[] = {
        {"too wide", {4380, screen.height() / 2}},
        {"too tall", {screen.width() / 2 + 300, 3 * screen.height()}},
        {"both, at the widget limit", {32767, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray placement;
        {
            MainWindow closing;
            closing.setGeometry(QRect(screen.topLeft() + QPoint(20, 30), c.size));
            closing.show();
            // This checks that the oversized geometry was really accepted before saving. Otherwise
            // the case would not test any shrinking.
            ASSERT_EQ(closing.size(), c.size);
            placement = closing.saveGeometry();
        }
        MainWindow next;
        // Unlike restoreGeometry in the previous test, restorePlacement is expected to fit the
        // saved rectangle inside the screen's available area.
        ASSERT_TRUE(next.restorePlacement(placement));
        next.show();
        // Pending events are processed so the geometry set during show is applied before the frame
        // is read.
        QApplication::processEvents();
        EXPECT_TRUE(screen.contains(next.frameGeometry()))
            << next.frameGeometry().width() << " x " << next.frameGeometry().height() << " at "
            << next.frameGeometry().x() << ", " << next.frameGeometry().y();
    }
    // A placement that fits is restored as it was.
    QByteArray placement;
    const QRect fitting(screen.topLeft() + QPoint(20, 30), QSize(640, 400));
    {
        MainWindow closing;
        closing.setGeometry(fitting);
        closing.show();
        placement = closing.saveGeometry();
    }
    MainWindow next;
    ASSERT_TRUE(next.restorePlacement(placement));
    // A placement that already fits comes back exactly, even before the window is shown.
    EXPECT_EQ(next.geometry(), fitting);
}

TEST(Splash, StaysUpForMoreThanOneSecondAndTakesItsSizeFromTheScale) {
    struct Case {
        int scale;
        QSize size;
    };
    // The splash size depends only on the scale band. Scales up to 120 give the smallest size, 121
    // to 170 the middle one, and 171 and above, up to at least 300, the largest.
    const Case cases[] = {{100, {414, 245}}, {120, {414, 245}}, {121, {622, 368}},
                          {170, {622, 368}}, {171, {829, 490}}, {300, {829, 490}}};
    for (const Case& c : cases)
        EXPECT_EQ(SplashWindow::SizeForScale(c.scale), c.size) << c.scale;

    ShowSplash(100);
    CloseSplash();
    // The splash is closed right after it is shown, yet the recorded duration is above 1000. The
    // close therefore keeps it up for more than a second.
    EXPECT_GT(LastSplashDuration(), 1000);
}

TEST_F(StartupTest, AFirstRunCopiesTheSampleImagesIntoTheDocumentsFolder) {
    const QString samples = QStringLiteral(ORVALIS_SOURCE_DIR "/app/resources/sample-images");
    // From a build tree the samples are found above the program.
    EXPECT_EQ(FindSampleImagesFolder(QStringLiteral(ORVALIS_SOURCE_DIR "/tests/gui")),
              QDir(samples).canonicalPath());
    EXPECT_EQ(FindSampleImagesFolder(QString()), QString());

    const QString documents = temporaryPath(QStringLiteral("Documents"));
    ASSERT_TRUE(CopySampleImages(samples, documents));
    // The copies land in a fixed subfolder under the given documents folder, not directly in it.
    const QDir copied(documents + QStringLiteral("/Orvalis/Sample Images"));
    const QStringList names = QDir(samples).entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    // The copied folder holds the same file names in the same order, and the loop below checks
    // that each copy matches its original byte for byte.
    EXPECT_EQ(copied.entryList(QDir::Files), names);
    for (const QString& name : names) {
        QFile original(QDir(samples).filePath(name));
        QFile copy(copied.filePath(name));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), copy.readAll()) << name.toStdString();
    }
}

} // namespace
