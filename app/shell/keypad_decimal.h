// The keypad's decimal key types the user's decimal separator, so that a
// comma locale gets "," in number fields whatever the keyboard layout sends.
// Installed once on the application object. Outside modal dialogs the rule is
// off while a script runs (the key then types what the layout says); inside
// modal dialogs it always holds.
#pragma once

#include <QObject>

class QKeyEvent;

class KeypadDecimalFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// True for the keypad's decimal key with Num Lock on ("." or "," from the
// keypad); with Num Lock off the key is Delete and keeps that meaning.
bool IsKeypadDecimalKey(const QKeyEvent& event);
