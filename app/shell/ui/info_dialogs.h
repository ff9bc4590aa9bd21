// The two dialogs that only show facts: Image Properties (the image's size
// and origin in pixels and in the calibrated unit) and About.
#pragma once

#include <QDialog>
#include <QIcon>

class ImagePropertiesDialog : public QDialog {
public:
    // Reads the document as it is now; nothing in it can be changed.
    explicit ImagePropertiesDialog(QWidget* parent = nullptr);
    // The text of a value field by its label ("&Width:", "X:"...) and the
    // calibrated value beside it, for tests.
    QString pixelText(const QString& label) const;
    QString calibratedText(const QString& label) const;
};

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

// The program's icon for its windows and the About box: the desktop
// theme's "orvalis" where one is installed, otherwise the picture compiled
// into the program (app/resources/orvalis.qrc), otherwise, without an SVG
// plugin, the same picture drawn by ProgramIcon.
QIcon ProgramWindowIcon();

inline constexpr char ProgramVersionWord[] = "6";
inline constexpr char ProgramWebAddress[] = "https://orvalis.statmora.example/";
