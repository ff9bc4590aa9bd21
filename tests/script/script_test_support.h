// Runs scripts against a fresh document and collects what they print.
#pragma once

#include "core/document_fixture.h"
#include "script/script_run.h"
#include "script/script_variables.h"

#include <QString>
#include <QStringList>

class ScriptTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ResetScriptVariables();
    }
    void TearDown() override {
        ResetScriptVariables();
        DocumentTest::TearDown();
    }

    // Runs a script; the output is what the output window would hold.
    ScriptRunResult Run(const QString& text) {
        output.clear();
        messages.clear();
        ScriptRunHooks hooks;
        hooks.output = [this](const QString& piece) { output += piece; };
        hooks.message = [this](const QString& message) { messages << message; };
        hooks.escapePressed = escapePressed;
        return RunScript(text, hooks, true);
    }

    QString output;
    QStringList messages;
    std::function<bool()> escapePressed;
};
