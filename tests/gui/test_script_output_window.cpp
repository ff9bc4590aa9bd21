// The script output window and Escape during a run.
#include "script/script_variables.h"
#include "script/ui/script_output_window.h"

#include "model/document.h"
#include "model/settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace {

// Each test starts from a reset process document, settings and script variables, and has a visible
// owner widget that is passed as the parent for script runs.
class ScriptOutputWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ResetProcessDocument();
        ResetProcessSettings();
        ResetScriptVariables();
        owner.resize(200, 100);
        owner.show();
    }
    void TearDown() override {
        // The output window is process-wide state reached through CurrentScriptOutputWindow.
        // Deleting it here keeps it from reaching the next test, whose first check expects no
        // window.
        delete CurrentScriptOutputWindow();
        ResetScriptVariables();
        ResetProcessDocument();
    }

    QWidget owner;
};

TEST_F(ScriptOutputWindowTest, OutputIsAppendedUntilTheWindowIsClosed) {
    ASSERT_EQ(CurrentScriptOutputWindow(), nullptr);
    RunScriptInWindow(QStringLiteral("{ ECHO('a\\nb', 1:1) }"), &owner, false);
    ScriptOutputWindow* window = CurrentScriptOutputWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Script output"));
    EXPECT_TRUE(window->isReadOnly());
    EXPECT_TRUE(window->isVisible());
    // ECHO writes its arguments with no separator and no trailing newline. The escaped newline in
    // the script text becomes a real line break, and the 1:1 argument appears as "1.0".
    EXPECT_EQ(window->toPlainText(), QStringLiteral("a\nb1.0"));

    // A later run reuses the window.
    RunScriptInWindow(QStringLiteral("{ ECHO(' more') }"), &owner, false);
    EXPECT_EQ(CurrentScriptOutputWindow(), window);
    EXPECT_EQ(window->toPlainText(), QStringLiteral("a\nb1.0 more"));

    // Closing discards the text; the next output opens a new, empty window.
    window->close();
    // close() alone does not clear the current window. Only after the posted deferred deletes are
    // delivered does the lookup below return null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CurrentScriptOutputWindow(), nullptr);
    RunScriptInWindow(QStringLiteral("{ ECHO('new') }"), &owner, false);
    ASSERT_NE(CurrentScriptOutputWindow(), nullptr);
    EXPECT_EQ(CurrentScriptOutputWindow()->toPlainText(), QStringLiteral("new"));
}

TEST_F(ScriptOutputWindowTest, EscapeHaltsAnEndlessLoop) {
    // The key waits in the queue; the run's polling finds it.
    QCoreApplication::postEvent(&owner,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // The script loops forever, so it can only end through the Escape posted above. A halted run
    // still reports Finished, and n above 0 shows the loop body ran before the key was seen.
    const ScriptRunResult result =
        RunScriptInWindow(QStringLiteral("{ n = 0; WHILE (1) { n++ } }"), &owner, false);
    EXPECT_EQ(result.outcome, ScriptRunOutcome::Finished);
    ASSERT_NE(FindScriptVariable(QStringLiteral("n")), nullptr);
    EXPECT_GT(FindScriptVariable(QStringLiteral("n"))->number, 0);
    EXPECT_EQ(CurrentScriptOutputWindow(), nullptr); // no output, no window
}

} // namespace
