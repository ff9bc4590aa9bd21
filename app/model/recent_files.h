// The recent-file lists (images and documents, measurements lists) and how
// their menus show the entries.
#pragma once

#include <QString>

#include <array>

// "&<position> <path>" for positions 1 to 8; a path longer than 32 characters
// shows only its file name (after a drive letter and colon when it starts
// with one).
QString RecentFileMenuText(int position, const QString& path);

// Puts `path` first in a most-recent-first list, without duplicates
// (compared without regard to case); the oldest entry drops out when full.
void AddRecentFile(const QString& path, std::array<QString, 8>& list);
