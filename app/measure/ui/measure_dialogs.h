// Connects the measuring commands to their dialogs: Unit, Set Coordinates
// and Set intensity.
#pragma once

class QWidget;

// Sets the three dialog hooks. The dialogs open centred on `parent`, or on
// the active window when `parent` is null or gone.
void InstallMeasureDialogs(QWidget* parent);
