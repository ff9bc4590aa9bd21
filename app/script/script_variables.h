// Script variables: created by their first assignment, kept for the whole
// process (one run's results feed the next), names case-sensitive.
#pragma once

#include "script/script_value.h"

#include <QString>

struct ScriptVariable {
    QString name;
    ScriptValue value;
};

// The variable of exactly this name, or null.
const ScriptValue* FindScriptVariable(const QString& name);
// Creates the variable when missing (number 0, empty text, not a number),
// without giving it a value: what an assignment met while skipping does.
void DeclareScriptVariable(const QString& name);
void SetScriptVariable(const QString& name, const ScriptValue& value);
// Makes the variable a number: its old number (0 for a text or a new
// variable) plus the amount.
void AddToScriptVariable(const QString& name, double amount);
// Forgets every variable (tests; the program never does).
void ResetScriptVariables();
