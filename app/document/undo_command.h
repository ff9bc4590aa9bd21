// Undo as the user runs it: the newest entry of the undo stack restored,
// then the display image rebuilt, every object recomputed and the windows
// told. The stack itself lives with the document (model/undo_stack.h).
#pragma once

#include <cstdint>

// What Undo changed, and so what the caller must refresh.
enum class UndoResult : int32_t {
    Nothing = 0,
    ObjectsChanged = 1,
    ImageStateChanged = 2,
};

// Restores the newest entry and pops it, then recomputes every object and
// tells the windows. Nothing happens with an empty stack or without an image
// window.
UndoResult Undo();

// True when there is something to undo and undo can run now. An image window
// that is gone clears the stack.
bool CanUndo();
