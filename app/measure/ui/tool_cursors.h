// The mouse pointers of the measuring tools that have no standard shape:
// magnifiers with a plus and a minus for the zoom tools, a cross-hair with
// the marker's look for the two marker tools and a wand for Magic Contour,
// drawn in code (as the toolbar's pictures are) so they need no files.
#pragma once

#include "measure/tool_interaction.h"

#include <QCursor>

// The pointer of a tool cursor: a standard shape (arrow, cross, open and
// closed hand) or one of the pictures above. Needs a QGuiApplication.
QCursor ToolCursorOf(ToolCursor cursor);
