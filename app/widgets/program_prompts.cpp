/*
 * Keeps one process-wide ProgramPrompts table, which starts as Qt message boxes and can be reset
 * to them. It also keeps the widget those boxes are parented to and the text of the latest field
 * alert. Each box first pops every override cursor, so it shows with the arrow. Because callers
 * reach the prompts only through TheProgramPrompts(), replacing its members redirects every
 * prompt.
 */
#include "widgets/program_prompts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>

namespace {
// A QPointer reads as null once the owner is destroyed, so the boxes then open without a parent
// instead of using a dangling pointer.
QPointer<QWidget> promptOwner;
QString lastFieldAlert;

void RestoreArrowCursor() {
    // Override cursors stack, and each restore undoes only one level, so the loop pops them until
    // none is left.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void WarningBox(const QString& text) {
    RestoreArrowCursor();
    QMessageBox::warning(promptOwner, QStringLiteral("Orvalis"), text);
}

DiscardAnswer SaveChangesBox() {
    RestoreArrowCursor();
    // Yes is the default button, so Enter saves.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        promptOwner, QStringLiteral("Orvalis"), QStringLiteral("Save changes to image?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return DiscardAnswer::Yes;
    if (answer == QMessageBox::No)
        return DiscardAnswer::No;
    return DiscardAnswer::Cancel;
}

bool YesNoBox(const QString& question) {
    RestoreArrowCursor();
    // No is the default, and any answer other than Yes, including closing the box, gives false.
    return QMessageBox::warning(promptOwner, QStringLiteral("Orvalis"), question,
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

SaveAnswer SaveListBox(bool unnamed, bool& doNotAsk) {
    RestoreArrowCursor();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orvalis"),
                    QString::fromLatin1(SaveListQuestion),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, promptOwner);
    QCheckBox* check = nullptr;
    // The check box is shown only for an unnamed list. setCheckBox hands it to the box, which
    // deletes it.
    if (unnamed) {
        check = new QCheckBox(QString::fromLatin1(DoNotAskCheckBox) + QLatin1Char('\n') +
                              QString::fromLatin1(DoNotAskSecondLine));
        check->setChecked(doNotAsk);
        box.setCheckBox(check);
    }
    const int answer = box.exec();
    // doNotAsk is written back only when the check box was shown; otherwise the caller's value
    // stays untouched.
    if (check)
        doNotAsk = check->isChecked();
    if (answer == QMessageBox::Yes)
        return SaveAnswer::Yes;
    if (answer == QMessageBox::No)
        return SaveAnswer::No;
    return SaveAnswer::Cancel;
}

ProgramPrompts MessageBoxPrompts() {
    return {WarningBox, SaveChangesBox, YesNoBox, SaveListBox};
}
} // namespace

ProgramPrompts& TheProgramPrompts() {
    // The table is built on the first call, and later calls return the same instance.
    static ProgramPrompts prompts = MessageBoxPrompts();
    return prompts;
}

void UseMessageBoxPrompts() {
    TheProgramPrompts() = MessageBoxPrompts();
}

void SetPromptOwner(QWidget* owner) {
    promptOwner = owner;
}

void ShowFieldAlert(QWidget* field, const QString& text) {
    // The text is recorded even for a null field, so tests can read an alert that had no widget.
    lastFieldAlert = text;
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    // The balloon appears just below the field, a quarter of the way across, with surrounding
    // whitespace trimmed.
    QToolTip::showText(field->mapToGlobal(QPoint(field->width() / 4, field->height())),
                       text.trimmed(), field);
}

QString LastFieldAlert() {
    return lastFieldAlert;
}

void ClearFieldAlert() {
    lastFieldAlert.clear();
}
