/*
 * Runs script text straight from the reader's cursor, statement by statement, with no separate
 * parse step. Code that must not run is still read through with flags.skipping set, so the cursor
 * passes it, and each statement checks skipping before any side effect. Loops run again by moving
 * the cursor back to a saved position. The flags halt, breaking, skipping, inLoop and inForeach,
 * together with currentObject, are shared state that each construct saves and restores around its
 * body. Statements change document objects, image pixels and calibration, notify document
 * observers, and send ECHO text to the output callback.
 */
#include "script/script_interpreter.h"

#include "imaging/display_image.h"
#include "measure/object_operations.h"
#include "model/document.h"
#include "model/document_events.h"
#include "script/script_errors.h"
#include "script/script_properties.h"
#include "script/script_variables.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

// ECHO turns the first \n, \r and \t of a text (backslash and letter) into a
// line break, a carriage return and a tab; later ones stay as they are.
QString EchoText(QString text) {
    static const std::pair<const char*, const char*> escapes[] = {
        {"\\n", "\r\n"}, {"\\r", "\r"}, {"\\t", "\t"}};
    for (const auto& [sequence, replacement] : escapes) {
        const qsizetype at = text.indexOf(QLatin1String(sequence));
        if (at >= 0)
            text.replace(at, 2, QLatin1String(replacement));
    }
    return text;
}

// The low 8 bits of a value truncated to an integer: 256 is 0, -1 is 255.
uint8_t LowByte(double value) {
    // NaN and infinities have no integer part, so they store 0.
    if (!std::isfinite(value))
        return 0;
    double remainder = std::fmod(std::trunc(value), 256.0);
    if (remainder < 0)
        remainder += 256.0;
    return static_cast<uint8_t>(remainder);
}

// Compares the whole name, ignoring case; a prefix does not match.
bool IsName(const QString& name, const char* property) {
    return name.compare(QLatin1String(property), Qt::CaseInsensitive) == 0;
}

} // namespace

ScriptInterpreter::ScriptInterpreter(QString text, Output output, EscapePoll escapePressed)
    : ScriptReader(std::move(text)), output_(std::move(output)),
      escapePressed_(std::move(escapePressed)) {}

// The script is one body: a braced block, or else only its first statement.
void ScriptInterpreter::Run() {
    SkipBlanks();
    ExecuteBody();
}

// Setting all three flags makes every enclosing If, While, Foreach and block pass over the rest
// without running it.
void ScriptInterpreter::SetHalt() {
    flags.halt = true;
    flags.skipping = true;
    flags.breaking = true;
}

// Pixel writes only set pixelsWritten_, so any number of writes costs one display refresh when
// this is called.
void ScriptInterpreter::RefreshDisplayIfPixelsWritten() {
    if (!pixelsWritten_)
        return;
    pixelsWritten_ = false;
    RefreshDisplayImage();
}

// Without an escapePressed_ callback, Escape can never halt a script.
void ScriptInterpreter::PumpMessages() {
    // Asking the window system on every statement would slow tight loops
    // down for nothing; every 32nd statement keeps Escape responsive.
    if (++pumpCalls_ % 32 != 0 || !escapePressed_)
        return;
    if (escapePressed_())
        SetHalt();
}

void ScriptInterpreter::ExecuteBody() {
    const Nesting nesting(*this);
    SkipBlanks();
    if (failed() || flags.halt)
        return;
    if (peek() == u'{') {
        ExecuteBlock();
        return;
    }
    PumpMessages();
    // halt is tested again after the poll, so Escape stops a statement before it starts.
    if (!flags.halt)
        ExecuteStatement();
}

// Reaching the end of the text before the closing '}' reports UnknownCommand. Escape is polled
// before each statement.
void ScriptInterpreter::ExecuteBlock() {
    setPosition(position() + 1); // "{"
    for (;;) {
        SkipBlanks();
        if (failed() || flags.halt)
            return;
        if (peek() == u'}') {
            setPosition(position() + 1);
            return;
        }
        if (atEnd()) {
            Fail(script_error::UnknownCommand);
            return;
        }
        PumpMessages();
        if (flags.halt)
            return;
        ExecuteStatement();
    }
}

// The fixed keywords come before ExecuteCommand, and assignment comes last, because anything left
// is read as a name. A statement that consumed nothing is unknown. A trailing ';' is optional.
void ScriptInterpreter::ExecuteStatement() {
    SkipBlanks();
    const int start = position();
    // A comment runs to the end of its line and counts as a statement.
    if (Match("//")) {
        while (!atEnd() && peek() != u'\r' && peek() != u'\n')
            setPosition(position() + 1);
    } else if (MatchKeyword("BREAK")) {
        // Inside skipped code BREAK does nothing. Otherwise it sets breaking and skipping, so the
        // rest of the loop body is read but not run.
        if (!flags.skipping) {
            if (!flags.inLoop) {
                // The cursor goes back to BREAK so the error position points at it.
                setPosition(start);
                Fail(script_error::BreakNotAllowed);
            } else {
                flags.breaking = true;
                flags.skipping = true;
            }
        }
    } else if (MatchKeyword("IF")) {
        ExecuteIf();
    } else if (MatchKeyword("WHILE")) {
        ExecuteWhile();
    } else if (MatchKeyword("FOREACH")) {
        ExecuteForeach();
    } else if (MatchKeyword("HALT")) {
        if (!flags.skipping)
            SetHalt();
    } else if (Match("ECHO(")) {
        ExecuteEcho();
    } else if (MatchKeyword("ECHOOFF()")) {
        if (!flags.skipping)
            flags.echo = false;
    } else if (MatchKeyword("ECHOON()")) {
        if (!flags.skipping)
            flags.echo = true;
    } else if (MatchKeyword("OBJ.DELETE()")) {
        ExecuteObjectDelete();
    } else if (MatchKeyword("SELECTALL()")) {
        ExecuteSelectAll();
    } else if (ExecuteCommand()) {
    } else if (Match("IMG.PX[")) {
        // Match consumed the '[' as well, and ReadPixelReference expects to start on it.
        setPosition(position() - 1); // the pixel reference starts at "["
        ExecutePixelWrite();
    } else {
        ExecuteAssignment();
    }
    if (failed())
        return;
    if (position() == start) {
        Fail(script_error::UnknownCommand);
        return;
    }
    SkipBlanks();
    Match(";");
}

// Example: for if (0) outside skipped code, the then-branch is read with skipping on, skipping
// returns to false, and ELSE runs with skipping off. A condition that is not a number goes to
// FailUnlessSkipping and counts as false.
void ScriptInterpreter::ExecuteIf() {
    SkipBlanks();
    if (!Match("(")) {
        Fail(script_error::ExpectedOpenParenthesis);
        return;
    }
    const ScriptValue condition = Evaluate();
    if (failed())
        return;
    if (!condition.isNumber)
        FailUnlessSkipping(script_error::ExpectedNumber);
    SkipBlanks();
    if (!failed() && !Match(")"))
        Fail(script_error::ExpectedCloseParenthesis);
    if (failed())
        return;
    const bool taken = condition.isNumber && condition.number != 0.0;
    const bool saved = flags.skipping;
    // A BREAK or HALT inside a branch keeps the rest of the enclosing body
    // skipped; otherwise each branch leaves the state as it found it.
    flags.skipping = saved || !taken;
    ExecuteBody();
    flags.skipping = saved || flags.breaking || flags.halt;
    if (failed() || flags.halt)
        return;
    SkipBlanks();
    if (MatchKeyword("ELSE")) {
        // The else-branch runs only if the if-branch was not taken and no BREAK fired inside it.
        flags.skipping = saved || taken || flags.breaking;
        ExecuteBody();
        flags.skipping = saved || flags.breaking || flags.halt;
    }
}

// Each turn evaluates the condition again from the saved position. A false condition sets skipping
// and reads the body once, only to move the cursor past it, then leaves. A body entered under an
// enclosing skip leaves the same way. On exit, breaking and skipping return to their saved values,
// so BREAK ends only the innermost loop, while halt stays set.
void ScriptInterpreter::ExecuteWhile() {
    SkipBlanks();
    if (!Match("(")) {
        Fail(script_error::ExpectedOpenParenthesis);
        return;
    }
    const bool savedLoop = flags.inLoop;
    const bool savedBreak = flags.breaking;
    const bool savedSkipping = flags.skipping;
    flags.inLoop = true;
    const int condition = position();
    for (;;) {
        const ScriptValue value = Evaluate();
        if (failed())
            break;
        if (!value.isNumber)
            FailUnlessSkipping(script_error::ExpectedNumber);
        SkipBlanks();
        if (!failed() && !Match(")"))
            Fail(script_error::ExpectedCloseParenthesis);
        if (failed())
            break;
        if (!(value.isNumber && value.number != 0.0))
            flags.skipping = true;
        ExecuteBody();
        if (failed() || flags.breaking || flags.skipping || flags.halt)
            break;
        // A loop with an empty body runs no statement, but Escape must
        // still stop it.
        PumpMessages();
        if (flags.halt)
            break;
        setPosition(condition);
    }
    flags.inLoop = savedLoop;
    flags.breaking = savedBreak || flags.halt;
    flags.skipping = savedSkipping || flags.halt;
}

// Runs the body once for each listed object not marked deleted. currentObject points at that
// object, and the cursor returns to the body start each time. If no object is visited, because the
// list is empty, every object is deleted or the statement is skipped, the body is read once in
// skip mode.
void ScriptInterpreter::ExecuteForeach() {
    SkipBlanks();
    if (!MatchKeyword("OBJECT")) {
        Fail(script_error::MissingObjectKeyword);
        return;
    }
    if (flags.inForeach) {
        Fail(script_error::NestedForeach);
        return;
    }
    flags.inForeach = true;
    const bool savedLoop = flags.inLoop;
    const bool savedBreak = flags.breaking;
    const int body = position();
    bool visited = false;
    if (!flags.breaking && !flags.skipping && !flags.halt) {
        ObjectList& objects = TheDocument().objects;
        for (auto object = objects.begin(); object != objects.end();) {
            // The next object is noted first: the body may delete this one.
            const auto next = std::next(object);
            if (object->deleted) {
                object = next;
                continue;
            }
            visited = true;
            currentObject = &*object;
            setPosition(body);
            ExecuteBody();
            if (failed())
                break;
            // Observers hear only of objects whose body finished normally. A BREAK, skip or halt
            // leaves that row unreported.
            if (!flags.breaking && !flags.skipping && !flags.halt)
                NotifyDocumentObservers(&DocumentObserver::objectRowChanged,
                                        std::as_const(*object));
            if (flags.breaking || flags.halt)
                break;
            object = next;
        }
    }
    if (!visited && !failed()) {
        // The body is only read, so that the cursor passes it.
        const bool saved = flags.skipping;
        flags.skipping = true;
        setPosition(body);
        ExecuteBody();
        flags.skipping = saved;
    }
    // currentObject is cleared so that OBJ properties and OBJ.DELETE() after the loop find no
    // object.
    currentObject = nullptr;
    flags.inForeach = false;
    flags.inLoop = savedLoop;
    flags.breaking = savedBreak || flags.halt;
}

// Prints each comma-separated argument. A number may carry :n for its decimals, and that count
// carries over to later numbers in the same call: ECHO(x:2, y) shows both with 2 decimals. A
// negative count becomes -1. Arguments are evaluated even when echo is off or skipping.
void ScriptInterpreter::ExecuteEcho() {
    int decimals = 4;
    for (;;) {
        const ScriptValue value = Evaluate();
        if (failed())
            return;
        SkipBlanks();
        QString piece;
        if (value.isNumber) {
            if (Match(":")) {
                const ScriptValue count = Evaluate();
                if (failed())
                    return;
                SkipBlanks();
                if (!count.isNumber) {
                    FailUnlessSkipping(script_error::ExpectedNumber);
                    if (failed())
                        return;
                } else {
                    // More decimals than a double holds only pads zeros.
                    decimals =
                        count.number < 0 ? -1 : static_cast<int>(std::min(count.number, 340.0));
                }
            }
            piece = ScriptNumberText(value.number, decimals);
        } else {
            piece = EchoText(value.text);
        }
        if (flags.echo && !flags.skipping && output_)
            output_(piece);
        if (Match(","))
            continue;
        if (Match(")"))
            return;
        Fail(script_error::ExpectedCommaOrParenthesis);
        return;
    }
}

// Objects are only marked deleted, never erased, so Foreach's iterators stay valid and later turns
// pass over them. Outside Foreach, currentObject is null and nothing happens.
void ScriptInterpreter::ExecuteObjectDelete() {
    if (flags.skipping || !currentObject || currentObject->deleted)
        return;
    currentObject->deleted = true;
    NotifyDocumentObservers(&DocumentObserver::objectRowRemoved, currentObject->guid);
    NotifyDocumentObservers(&DocumentObserver::viewInvalidated, QRectF());
}

void ScriptInterpreter::ExecuteSelectAll() {
    if (!flags.skipping && TheDocument().hasImage())
        SelectAll();
}

// The reference and value are read even while skipping so the cursor passes them, but store then
// writes nothing. With pixel.channel below 0 all three bytes are set; otherwise only that one is.
// ++ and -- wrap in 8 bits, so 255 ++ gives 0.
void ScriptInterpreter::ExecutePixelWrite() {
    PixelReference pixel;
    if (!ReadPixelReference(pixel))
        return;
    SkipBlanks();
    Document& document = TheDocument();
    const auto store = [&](auto change) {
        if (flags.skipping || !document.hasImage())
            return;
        pixelsWritten_ = true;
        // Each pixel takes three bytes: pixel x starts 3 * x bytes into row y.
        uchar* bytes = document.image.scanLine(pixel.y) + 3 * pixel.x;
        for (int channel = 0; channel < 3; ++channel) {
            if (pixel.channel < 0 || pixel.channel == channel)
                bytes[channel] = change(bytes[channel]);
        }
    };
    if (Match("++")) {
        store([](uint8_t old) { return static_cast<uint8_t>(old + 1); });
    } else if (Match("--")) {
        store([](uint8_t old) { return static_cast<uint8_t>(old - 1); });
    } else if (Match("=")) {
        const ScriptValue value = Evaluate();
        if (failed())
            return;
        if (!value.isNumber) {
            FailUnlessSkipping(script_error::ExpectedNumber);
            return;
        }
        const uint8_t byte = LowByte(value.number);
        store([byte](uint8_t) { return byte; });
    } else {
        Fail(script_error::UnknownCommandOrOperator);
    }
}

// A plain name is a script variable; while skipping it is only declared and no value is stored. A
// dotted name is a property. For a property, ++ and -- first read the current value, with text
// counting as 0, and then write that value plus the step through WriteProperty.
void ScriptInterpreter::ExecuteAssignment() {
    QString name;
    bool dotted = false;
    if (!ReadName(name, dotted))
        return; // nothing consumed: the caller reports an unknown command
    SkipBlanks();
    double step = 0.0;
    ScriptValue value;
    if (Match("++")) {
        step = 1.0;
    } else if (Match("--")) {
        step = -1.0;
    } else if (Match("=")) {
        value = Evaluate();
        if (failed())
            return;
    } else {
        Fail(script_error::UnknownCommandOrOperator);
        return;
    }
    if (!dotted) {
        if (flags.skipping)
            DeclareScriptVariable(name);
        else if (step != 0.0)
            AddToScriptVariable(name, step);
        else
            SetScriptVariable(name, value);
        return;
    }
    if (step != 0.0) {
        // OBJ.TYPE is refused before any read, so the error is always ObjectTypeReadOnly.
        if (IsName(name, "OBJ.TYPE")) {
            Fail(script_error::ObjectTypeReadOnly);
            return;
        }
        ScriptValue old;
        if (!ReadProperty(name, old)) {
            Fail(script_error::UnknownIdentifier);
            return;
        }
        if (failed())
            return;
        value = ScriptValue::Number((old.isNumber ? old.number : 0.0) + step);
    }
    WriteProperty(name, value);
}

// The name checks come before the skipping test, so an unknown property is reported even in code
// that does not run. Text object properties are cut to length and silently ignored when there is
// no current object. Numeric ones need an object and go to the measures slot that
// ObjectPropertySlot gives.
void ScriptInterpreter::WriteProperty(const QString& name, const ScriptValue& value) {
    if (IsName(name, "OBJ.TYPE")) {
        Fail(script_error::ObjectTypeReadOnly);
        return;
    }
    if (name.startsWith(QLatin1String("OBJ."), Qt::CaseInsensitive)) {
        const bool label = IsName(name, "OBJ.LABEL");
        const bool info = IsName(name, "OBJ.INFO");
        const bool unit = IsName(name, "OBJ.UNITSTR");
        const std::optional<int> slot = ObjectPropertySlot(name);
        if (!label && !info && !unit && !slot) {
            Fail(script_error::UnknownIdentifier);
            return;
        }
        if (flags.skipping)
            return;
        MeasureObject* object = currentObject;
        if (label || info || unit) {
            if (!object || object->deleted)
                return;
            const QString text = ScriptValueText(value);
            if (label)
                object->label = text.left(LabelCapacity - 1);
            else if (info)
                object->infoText = text.left(InfoTextCapacity - 1);
            else
                object->unit = text.left(15);
            return;
        }
        if (!object) {
            Fail(script_error::NoCurrentObject);
            return;
        }
        if (object->deleted)
            return;
        if (!value.isNumber) {
            Fail(script_error::ExpectedNumber);
            return;
        }
        object->measures[static_cast<size_t>(*slot)] = value.number;
        return;
    }
    if (name.startsWith(QLatin1String("IMG."), Qt::CaseInsensitive)) {
        const bool unitValue = IsName(name, "IMG.UNIT");
        const bool unitName = IsName(name, "IMG.UNITSTR");
        const bool unitShort = IsName(name, "IMG.UNITSHORT");
        if (!unitValue && !unitName && !unitShort) {
            Fail(script_error::UnknownIdentifier);
            return;
        }
        if (flags.skipping)
            return;
        // IMG.UNIT and IMG.UNITSHORT are followed by RecomputeAll; IMG.UNITSTR changes only the
        // stored unit name.
        Document& document = TheDocument();
        if (!document.hasImage()) {
            Fail(script_error::NoImageForProperty);
            return;
        }
        if (unitValue) {
            if (!value.isNumber) {
                Fail(script_error::ExpectedNumber);
                return;
            }
            // Every calibrated measure divides by it.
            if (!(value.number > 0.0) || !std::isfinite(value.number)) {
                Fail(script_error::ValueOutOfRange);
                return;
            }
            document.calibration.pixelsPerUnit = value.number;
            RecomputeAll(false);
        } else if (unitName) {
            document.calibration.unitName = ScriptValueText(value).left(31);
        } else {
            document.calibration.unitAbbreviation = ScriptValueText(value).left(6);
            RecomputeAll(false);
        }
        return;
    }
    Fail(script_error::UnknownIdentifier);
}
