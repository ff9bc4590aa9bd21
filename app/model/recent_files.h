// How the recent-file menus show their entries.
#pragma once

#include <QString>

// "&<position> <path>" for positions 1 to 8; a path longer than 32 characters
// shows only its file name (after a drive letter and colon when it starts
// with one).
QString RecentFileMenuText(int position, const QString& path);
