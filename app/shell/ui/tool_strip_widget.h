// The toolbar strip: file and edit buttons, the tools, the display buttons,
// rotation and flips, lock mode, the colour box with the 40 drawing colours,
// the zoom field and the brightness, contrast and tolerance fields. Buttons
// report their command ids; the main window routes them.
#pragma once

#include <QHash>
#include <QToolBar>

#include <cstdint>
#include <functional>

class QAction;
class QComboBox;
class QSpinBox;
class QActionGroup;

class ToolStripWidget : public QToolBar {
    Q_OBJECT
public:
    // `commandActions` are the main window's actions for the file and edit
    // buttons (Open, Save, Print, Cut, Copy, Paste, Undo), shared with the menus.
    ToolStripWidget(const QHash<int, QAction*>& commandActions, QWidget* parent = nullptr);

    // Reads the document: enabled states, pressed tool, zoom, brightness,
    // contrast, colour, lock mode. `repeatAvailable`: a last command exists.
    void refresh(bool repeatAvailable);
    // Which command ids have a handler: buttons of commands still to come
    // (Crop) are greyed instead of looking usable and doing nothing.
    void setCommandAvailability(std::function<bool(int id)> available) {
        available_ = std::move(available);
    }
    // Shows a colour in the colour box without making it the drawing colour
    // (the colour of a clicked object).
    void showColor(uint32_t color);

    // The second row (display tools, rotation, colour and fields); the main
    // window puts it under the first.
    QToolBar* displayBar() const { return displayBar_; }
    QAction* toolAction(int id) const { return toolActions_.value(id); }
    QSpinBox* zoomField() const { return zoom_; }
    QSpinBox* brightnessField() const { return brightness_; }
    QSpinBox* contrastField() const { return contrast_; }
    QSpinBox* toleranceField() const { return tolerance_; }
    QComboBox* colorBox() const { return color_; }

signals:
    // A tool, display, rotation or lock button (ids 3000-3014, 3200-3214).
    void commandRequested(int id);
    void zoomRequested(double percent);
    // The display adjustments changed the document; the view must rebuild.
    void displayAdjusted();

private:
    QAction* addToolButton(QToolBar* bar, int id, const QIcon& icon, bool checkable);
    void zoomEdited(int percent);
    void brightnessEdited(int value);
    void contrastEdited(int value);
    void colorChosen(int index);

    QHash<int, QAction*> toolActions_;
    QActionGroup* tools_ = nullptr;
    QToolBar* displayBar_ = nullptr;
    QComboBox* color_ = nullptr;
    QSpinBox* zoom_ = nullptr;
    QSpinBox* brightness_ = nullptr;
    QSpinBox* contrast_ = nullptr;
    QSpinBox* tolerance_ = nullptr;
    bool refreshing_ = false;
    std::function<bool(int id)> available_;
};

// The tooltip of a toolbar button id.
QString ToolStripTooltip(int id);
