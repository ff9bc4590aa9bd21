// F1 in a dialog: its help topic (shell/help_topics.h).
#pragma once

class QWidget;

// F1 anywhere in `dialog` shows `topic`.
void SetDialogHelpTopic(QWidget* dialog, int topic);
