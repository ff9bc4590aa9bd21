// Whole scripts: control flow, ECHO, assignments and the errors of each,
// run as the program runs them.
#include "script/script_errors.h"
#include "script/script_variables.h"
#include "script_cases.h"
#include "script_test_support.h"

#include <gtest/gtest.h>

namespace {

class ScriptStatementTest : public ScriptTest {
protected:
    // Variables are reset for each case because they otherwise live across runs. A failing case
    // must show one message naming the error and its line, and a finished case none.
    void Check(const ScriptCase& c) {
        SCOPED_TRACE(c.script);
        ResetScriptVariables();
        const ScriptRunResult result = Run(QString::fromUtf8(c.script));
        EXPECT_EQ(result.errorCode, c.error) << ScriptErrorMessage(result.errorCode).toStdString();
        EXPECT_EQ(output, QString::fromUtf8(c.output));
        if (c.error) {
            EXPECT_EQ(result.outcome, ScriptRunOutcome::Failed);
            EXPECT_EQ(result.errorLine, c.line);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], QStringLiteral("Error in script:\n") +
                                       ScriptErrorMessage(c.error) +
                                       QStringLiteral("\non line %1").arg(c.line));
        } else {
            EXPECT_EQ(result.outcome, ScriptRunOutcome::Finished);
            EXPECT_TRUE(messages.isEmpty());
        }
    }
};

TEST_F(ScriptStatementTest, ControlFlow) {
    for (const ScriptCase& c : ControlFlowCases)
        Check(c);
}

TEST_F(ScriptStatementTest, EchoFormatsNumbersAndTexts) {
    for (const ScriptCase& c : EchoCases)
        Check(c);
}

TEST_F(ScriptStatementTest, VariablesLiveAcrossRuns) {
    Run(QStringLiteral("{ count = 1; name = 'cell' }"));
    // count goes 1, 2, 3, and name++ on the text 'cell' leaves a value that prints as 1 with ":0".
    Run(QStringLiteral("{ count++; count++; name++ ; ECHO(count:0, ' ', name:0) }"));
    EXPECT_EQ(output, QStringLiteral("3 1"));

    // A variable assigned only in an untaken branch exists afterwards as an
    // empty text; one never assigned cannot even stand in an untaken branch.
    Check({"{ IF (0) { y = 5 } ECHO(\"[\", y, \"]\") }", "[]", 0, 0});
    Check({"{ IF (0) ECHO(never) }", "", script_error::UnknownIdentifier, 1});
}

TEST_F(ScriptStatementTest, EmptyScriptsAndCommandLists) {
    // Blanks and line breaks alone make an empty script, and the "Script is empty." message is
    // checked after the second of these runs.
    EXPECT_EQ(Run(QStringLiteral(" \r\n ")).outcome, ScriptRunOutcome::Empty);
    EXPECT_EQ(Run(QStringLiteral("\t\n")).outcome, ScriptRunOutcome::Empty); // not a command
    EXPECT_EQ(messages, QStringList{QStringLiteral("Script is empty.")});
    // A command list needs an image; without one it does nothing, silently.
    EXPECT_EQ(Run(QStringLiteral("Invert\nRotate")).outcome, ScriptRunOutcome::NoImage);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ScriptStatementTest, EscapeStopsAnEndlessLoop) {
    int polls = 0;
    // The third poll reports Escape. The run then counts as finished rather than failed, and the
    // ECHO after the loop never runs. A loop with an empty body is polled in the same way.
    escapePressed = [&polls] { return ++polls == 3; };
    const ScriptRunResult result = Run(QStringLiteral("{ WHILE (1) { x = 1 } ECHO('never') }"));
    EXPECT_EQ(result.outcome, ScriptRunOutcome::Finished);
    EXPECT_EQ(polls, 3);
    EXPECT_TRUE(output.isEmpty());

    polls = 0;
    EXPECT_EQ(Run(QStringLiteral("{ x = 1; WHILE (x < 5) { } ECHO('never') }")).outcome,
              ScriptRunOutcome::Finished);
    EXPECT_EQ(polls, 3);
    EXPECT_TRUE(output.isEmpty());
}

TEST_F(ScriptStatementTest, EditorCaretStandsAtTheEndOfTheOffendingText) {
    const QString text = QStringLiteral("{ x = 1 ;\n  y = }");
    const ScriptRunResult result = Run(text);
    ASSERT_EQ(result.errorCode, script_error::MissingElement);
    // The caret lands just after the second "=", where the missing element was expected.
    EXPECT_EQ(ScriptEditorCaret(text, result.errorPosition), text.indexOf(u'=', 10) + 1);
}

TEST_F(ScriptStatementTest, HostileScriptsFailCleanly) {
    // Nesting as deep as people write works; deeper nesting is refused
    // before it exhausts the stack.
    const auto nested = [](int depth) {
        return QStringLiteral("{ x = ") + QString(depth, u'(') + u'1' + QString(depth, u')') +
               QStringLiteral(" ECHO(x:0) }");
    };
    // 200 levels of parentheses work, while 100000 stop with NestedTooDeep. The error's message
    // states a limit of 256.
    EXPECT_EQ(Run(nested(200)).errorCode, 0);
    EXPECT_EQ(output, QStringLiteral("1"));
    EXPECT_EQ(Run(nested(100000)).errorCode, script_error::NestedTooDeep);
    EXPECT_EQ(ScriptErrorMessage(script_error::NestedTooDeep),
              QStringLiteral("Nested too deeply: more than 256 levels of parentheses, blocks or "
                             "statements."));
    QString blocks = QString(100000, u'{') + QString(100000, u'}');
    // 100000 nested braces report UnknownCommand, while 100000 chained IFs report NestedTooDeep.
    EXPECT_EQ(Run(blocks).errorCode, script_error::UnknownCommand);
    QString ifs = QStringLiteral("{ ");
    for (int i = 0; i < 100000; ++i)
        ifs += QStringLiteral("IF (1) ");
    ifs += QStringLiteral("x = 1 }");
    EXPECT_EQ(Run(ifs).errorCode, script_error::NestedTooDeep);

    const ScriptRunResult literal =
        Run(QStringLiteral("{ ECHO(\"") + QString(100000, u'a') + QStringLiteral("\") }"));
    // A 100000-character literal fails as too long, and a 300-character variable name works.
    EXPECT_EQ(literal.errorCode, script_error::LiteralTooLong);

    const QString longName = QString(300, u'v');
    Run(QStringLiteral("{ ") + longName + QStringLiteral(" = 2; ECHO(") + longName +
        QStringLiteral(":0) }"));
    EXPECT_EQ(output, QStringLiteral("2"));
}

} // namespace
