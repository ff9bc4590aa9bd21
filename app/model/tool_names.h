// The names and tooltips of the tools. A tool's name is the default label of
// its objects, so these texts are part of documents and exports.
#pragma once

#include "model/tool_type.h"

#include <QString>

// The name of a tool (string ids 3000-3014, 3209, 3214); empty for other ids.
QString ToolName(ToolType type);

// The tooltip of a tool's toolbar button; empty for other ids.
QString ToolTooltip(ToolType type);
