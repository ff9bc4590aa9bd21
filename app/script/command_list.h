// Command-list scripts: one command per line with up to three parameters
// separated by spaces ("Rotate right", "MedianFilter 5", "Binarize 0 120"),
// run in turn on the open image. No variables, expressions or control flow.
#pragma once

#include <QString>

#include <functional>

// Runs the lines of a command list on the open image (the caller has checked
// that there is one, and holds the run's undo entry and options). Messages go
// to `report` when it is set; without it an error stops the list silently.
// False when an error stopped the list.
bool RunCommandListLines(const QString& text, const std::function<void(const QString&)>& report);
