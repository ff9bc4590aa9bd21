// The object, image and tool-type properties scripts read and write.
#pragma once

#include <optional>

class QString;

// The measure slot of a numeric object property ("OBJ.AREA" ...), by name
// ignoring case.
std::optional<int> ObjectPropertySlot(const QString& name);
// The value of a tool-type constant ("T.CIRCLE" is 9), by name ignoring case.
std::optional<int> ToolTypeConstant(const QString& name);
