// Icons: the desktop theme's picture when it has one (also its "-symbolic"
// variant), otherwise a small drawing of our own in the given ink, so that
// every button shows a picture on any desktop.
#pragma once

#include <QColor>
#include <QIcon>

// The theme's icon for `name` (or `name`-symbolic); null when the theme has
// neither.
QIcon ThemeIcon(const char* name);

// A drawing for toolbar ids 3000-3014 and 3200-3214 and for the program.
QIcon GlyphIcon(int id, const QColor& ink);

// The program's own icon, drawn at the common sizes.
QIcon ProgramIcon();
