// Whether and how the measurements list asks to be saved before New,
// closing the panel or leaving the program (opening another list does not
// ask).
#pragma once

#include "lists/list_entries.h"

#include <functional>

enum class SaveAnswer { Yes, No, Cancel };

// The question's texts: the dialog, and for an unnamed list the check box
// with its second line.
inline constexpr const char* SaveListQuestion = "Save measurements list?";
inline constexpr const char* DoNotAskCheckBox = "&Do not ask to save unnamed";
inline constexpr const char* DoNotAskSecondLine = "measurements lists in the future.";

struct SaveQuestionHooks {
    // Shows "Save measurements list?". unnamed: with the check box, whose
    // state comes back in doNotAsk (its initial state is the option's
    // negation).
    std::function<SaveAnswer(bool unnamed, bool& doNotAsk)> ask;
    // Save (named list) or Save As (unnamed); true when the list was saved.
    std::function<bool()> save;
};

// A modified list asks when it has a file name or the ask-to-save-unnamed
// option is on.
bool ListNeedsSaveQuestion(const MeasurementsList& list, bool askToSaveUnnamed);

// Runs the question when it is needed; true when the caller may go on. Yes
// goes on only when the save worked; for an unnamed list the check box's
// state, on Yes or No, sets the ask-to-save-unnamed option. Without an ask
// hook the answer counts as No; Yes without a save hook as a failed save.
bool ConfirmListDiscard(const SaveQuestionHooks& hooks);

// New list: asks first (false when the user cancelled), then frees every
// entry and row, empties the file name, clears the modified flag and
// recomputes the statistics of every tool type.
bool NewList(const SaveQuestionHooks& hooks);
