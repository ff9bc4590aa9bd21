// Where the image open and save commands show their warnings. The GUI
// installs a message box (caption "Orvalis", warning icon, after the arrow
// cursor is back); tests install a collector.
#pragma once

#include <QString>

#include <functional>

using ImageMessageSink = std::function<void(const QString& text)>;

// Installs the sink; null drops the messages.
void SetImageMessageSink(ImageMessageSink sink);
void ShowImageMessage(const QString& text);
