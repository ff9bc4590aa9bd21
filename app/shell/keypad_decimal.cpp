/*
 * Replaces a press of the keypad's decimal key with a new key press whose text is the separator
 * from GetsDecimal(). The new press is sent straight to the same widget, and the original press is
 * swallowed.
 */
#include "shell/keypad_decimal.h"

#include "model/settings.h"
#include "utilkit/utilkit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

bool IsKeypadDecimalKey(const QKeyEvent& event) {
    if (!(event.modifiers() & Qt::KeypadModifier))
        return false;
    const int key = event.key();
    return key == Qt::Key_Period || key == Qt::Key_Comma;
}

bool KeypadDecimalFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!IsKeypadDecimalKey(*key))
        return false;
    const bool inModalDialog = QGuiApplication::modalWindow() != nullptr;
    if (TheSettings().scriptRunning && !inModalDialog)
        return false;
    // The replacement keeps the original's modifiers, keypad flag included, so it comes back
    // through this filter. Its text already equals the separator, so it passes on here instead of
    // being replaced again and again.
    const QString separator{QChar(GetsDecimal())};
    if (key->text() == separator)
        return false; // already the separator (or our own replacement)
    const int replacementKey = separator == QLatin1String(",") ? Qt::Key_Comma : Qt::Key_Period;
    QKeyEvent replacement(QEvent::KeyPress, replacementKey, key->modifiers(), separator,
                          key->isAutoRepeat(), ushort(key->count()));
    QCoreApplication::sendEvent(watched, &replacement);
    return true;
}
