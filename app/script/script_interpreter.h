// Executes the statements of a script: control flow (IF, ELSE, WHILE,
// FOREACH OBJECT, BREAK, HALT), assignments to variables and properties,
// pixel writes, ECHO output and the image, filter, binary and analysis
// commands.
#pragma once

#include "script/script_reader.h"

#include <QString>

#include <functional>

class ScriptInterpreter : public ScriptReader {
public:
    // Receives each piece of ECHO output, as the output window appends it.
    using Output = std::function<void(const QString& piece)>;
    // Called before every 32nd statement; true when the user pressed Escape.
    using EscapePoll = std::function<bool()>;

    ScriptInterpreter(QString text, Output output, EscapePoll escapePressed);

    // Executes the first block of the text (it starts with "{"); whatever
    // follows its "}" is ignored.
    void Run();

    // One statement at the cursor, then blanks and one optional ";".
    void ExecuteStatement();
    // A "{ ... }" block, or one statement.
    void ExecuteBody();

private:
    void PumpMessages();
    void ExecuteBlock();
    void ExecuteIf();
    void ExecuteWhile();
    void ExecuteForeach();
    void ExecuteEcho();
    void ExecuteAssignment();
    void ExecutePixelWrite();
    void WriteProperty(const QString& name, const ScriptValue& value);
    void ExecuteObjectDelete();
    void ExecuteSelectAll();
    // The image and binary-layer commands; false when none starts here.
    bool ExecuteCommand();
    // Error 35 or 36 (true) when the command's input is missing; skipped
    // code never misses anything.
    bool ImageMissing();
    bool BinaryLayerMissing();
    // Up to `most` number arguments separated by "," and ended by ")";
    // returns how many were read. An immediate ")" reads none.
    int ReadNumberList(double* values, int most);
    // Nothing or exactly two numbers ("()" keeps `values` as they are);
    // false after an error.
    bool ReadOptionalPair(double* values);
    void SetHalt();
    // Pixel writes change the image without rebuilding the display image;
    // commands that read the display image call this first.
    void RefreshDisplayIfPixelsWritten();

    Output output_;
    EscapePoll escapePressed_;
    int pumpCalls_ = 0;
    bool pixelsWritten_ = false;
};
