/*
 * Keeps every script variable in one process-wide hash, keyed by the name cut to
 * MaxScriptNameLength characters, so two names that agree in their first 255 characters share one
 * variable.
 */
#include "script/script_variables.h"

#include <QHash>

namespace {

QHash<QString, ScriptValue>& Variables() {
    static QHash<QString, ScriptValue> variables;
    return variables;
}

QString StoredName(const QString& name) {
    return name.left(MaxScriptNameLength);
}

} // namespace

const ScriptValue* FindScriptVariable(const QString& name) {
    const auto found = Variables().constFind(StoredName(name));
    return found == Variables().cend() ? nullptr : &found.value();
}

void DeclareScriptVariable(const QString& name) {
    const QString stored = StoredName(name);
    if (!Variables().contains(stored))
        Variables().insert(stored, ScriptValue{});
}

void SetScriptVariable(const QString& name, const ScriptValue& value) {
    ScriptValue stored = value;
    if (!stored.isNumber)
        stored.text.truncate(MaxScriptTextLength);
    Variables().insert(StoredName(name), stored);
}

void AddToScriptVariable(const QString& name, double amount) {
    // For a missing name, operator[] first inserts a default value that is not a number, so old is
    // 0: adding 2.5 to a new or text variable leaves the number 2.5.
    ScriptValue& variable = Variables()[StoredName(name)];
    const double old = variable.isNumber ? variable.number : 0.0;
    variable = ScriptValue::Number(old + amount);
}

void ResetScriptVariables() {
    Variables().clear();
}
