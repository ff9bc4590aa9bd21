// The program's message boxes: caption "Orvalis", warning icon, shown with the
// arrow cursor. The main window and the start-up use these; tests replace the
// members to answer without a window.
#pragma once

#include "document/document_operations.h"
#include "lists/list_save_question.h"

#include <QString>

#include <functional>

class QWidget;

struct ProgramPrompts {
    std::function<void(const QString& text)> warning;
    std::function<DiscardAnswer()> askSaveChanges; // "Save changes to image?"
    std::function<bool(const QString& question)> askYesNo;
    // "Save measurements list?"; for an unnamed list with the "Do not ask"
    // check box, whose state comes back in doNotAsk.
    std::function<SaveAnswer(bool unnamed, bool& doNotAsk)> askSaveList;
};

// Starts with the message boxes (program_prompts.cpp).
ProgramPrompts& TheProgramPrompts();
// Resets the members to the message boxes.
void UseMessageBoxPrompts();

// The owner of the boxes; null: none (start-up).
void SetPromptOwner(QWidget* owner);

// A warning near a dialog field that keeps the dialog open: a balloon at the
// field, the field focused and its text selected.
void ShowFieldAlert(QWidget* field, const QString& text);
// The text of the last field alert, for tests; empty after ClearFieldAlert().
QString LastFieldAlert();
void ClearFieldAlert();
