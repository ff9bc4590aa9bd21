/*
 * Builds two toolbars, this one for the file and edit buttons, the tools and lock mode, and a
 * second row for display tools, rotation, flips, the colour box and the numeric fields. Every
 * button made by addToolButton is kept in toolActions_ under its command id and emits
 * commandRequested with that id when triggered. The fields write the document or emit
 * zoomRequested and displayAdjusted. refresh reads the document back into all widgets, setting
 * refreshing_ meanwhile so that the value-changed handlers do not write those values back.
 */
#include "shell/ui/tool_strip_widget.h"

#include "measure/drawing_palette.h"
#include "measure/object_operations.h"
#include "measure/tool_interaction.h"
#include "model/document.h"
#include "model/document_events.h"
#include "model/settings.h"
#include "model/tool_names.h"
#include "model/tool_type.h"
#include "shell/command_table.h"
#include "utilkit/utilkit.h"
#include "widgets/theme_icons.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QStyle>

namespace {
// Short names for the view and command ids that the tooltip switch and the display-range test
// below use.
constexpr int ZoomInTool = view_tool::ZoomIn;
constexpr int ZoomOutTool = view_tool::ZoomOut;
constexpr int PanTool = view_tool::Pan;
constexpr int ZoomToFitButton = command::ZoomToFitButton;
constexpr int LockModeButton = command::LockModeButton;
constexpr int MagicContourTool = view_tool::MagicContour;

// Red is the low byte, green the next and blue the third: 0x00FF8000 gives red 0, green 0x80 and
// blue 0xFF.
QColor FromColorRef(ColorRef color) {
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

// The border is drawn at 31 x 15 so that the one-pixel pen stays inside the 32 x 16 pixmap.
QIcon ColorSwatch(const QColor& color) {
    QPixmap pixmap(32, 16);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 31, 15);
    return QIcon(pixmap);
}
} // namespace

QString ToolStripTooltip(int id) {
    switch (id) {
    case command::RotateLeftButton:
        return QStringLiteral("Rotate left");
    case command::RotateRightButton:
        return QStringLiteral("Rotate right");
    case command::FlipHorizontalButton:
        return QStringLiteral("Flip horizontal");
    case command::FlipVerticalButton:
        return QStringLiteral("Flip vertical");
    case ZoomInTool:
        return QStringLiteral("Zoom in");
    case ZoomOutTool:
        return QStringLiteral("Zoom out");
    case PanTool:
        return QStringLiteral("Pan image");
    case ZoomToFitButton:
        return QStringLiteral("Zoom to fit");
    case tool::Selection:
        return QStringLiteral("Select");
    case tool::StraightenLine:
        return QStringLiteral("Straighten image");
    case LockModeButton:
        return QStringLiteral("Lock/Unlock mode");
    case MagicContourTool:
        return QStringLiteral("Magic Contour tool");
    case tool::CropRectangle:
        return QStringLiteral("Crop");
    default:
        break;
    }
    // Ids without a fixed text here use the shared tool tooltip, or the tool's name when that is
    // empty.
    const QString tip = ToolTooltip(id);
    return tip.isEmpty() ? ToolName(id) : tip;
}

ToolStripWidget::ToolStripWidget(const QHash<int, QAction*>& commandActions, QWidget* parent)
    : QToolBar(QStringLiteral("Toolbar"), parent) {
    setObjectName(QStringLiteral("toolStrip"));
    setMovable(false);
    setIconSize(QSize(22, 22));
    // The file and edit buttons share the menus' actions; without a theme
    // picture they show a short word.
    struct FileButton {
        int id;
        const char* word;
        const char* tip;
    };
    static constexpr FileButton FileButtons[] = {
        {command::OpenImage, "Open", "Open Image (Ctrl+O)"},
        {command::SaveImage, "Save", "Save Image (Ctrl+S)"},
        {command::Print, "Print", "Print (Ctrl+P)"},
        {0, nullptr, nullptr},
        {command::Cut, "Cut", "Cut (Ctrl+X)"},
        {command::Copy, "Copy", "Copy (Ctrl+C)"},
        {command::Paste, "Paste", "Paste (Ctrl+V)"},
        {command::Undo, "Undo", "Undo (Ctrl+Z)"},
        {0, nullptr, nullptr},
    };
    for (const FileButton& button : FileButtons) {
        QAction* action = commandActions.value(button.id);
        // Entries with id 0 are separators; an id whose action was not passed in is skipped
        // without a button.
        if (!button.id) {
            addSeparator();
        } else if (action) {
            action->setIconText(QString::fromLatin1(button.word));
            action->setToolTip(QString::fromLatin1(button.tip));
            addAction(action);
        }
    }

    // Drawn glyphs use the palette's text colour so they match the toolbar's text.
    const QColor ink = palette().color(QPalette::WindowText);
    // The theme's picture where the desktop has one, else our drawing.
    auto icon = [&](int id, const char* themeName) {
        const QIcon themed = themeName ? ThemeIcon(themeName) : QIcon();
        return themed.isNull() ? GlyphIcon(id, ink) : themed;
    };
    // One exclusive group holds the tools of both rows, zoom and pan included, so checking any of
    // them unchecks the rest; lock mode and the plain buttons stay outside it.
    tools_ = new QActionGroup(this);
    tools_->setExclusive(true);
    auto addTool = [&](QToolBar* bar, int id, const char* themeName) {
        QAction* action = addToolButton(bar, id, icon(id, themeName), true);
        tools_->addAction(action);
    };
    addTool(this, tool::Selection, nullptr);
    for (int id = tool::FirstMeasuring; id <= tool::LastMeasuring; ++id)
        addTool(this, id, nullptr);
    addTool(this, MagicContourTool, nullptr);
    addTool(this, tool::StraightenLine, nullptr);
    addTool(this, tool::CropRectangle, "transform-crop");
    addToolButton(this, LockModeButton, icon(LockModeButton, nullptr), true);

    // The second row: view tools, rotation and flips, colour and the fields.
    displayBar_ = new QToolBar(QStringLiteral("Display"), parent);
    // Given the parent rather than this toolbar, so the main window can place it as a toolbar of
    // its own.
    displayBar_->setObjectName(QStringLiteral("displayStrip"));
    displayBar_->setMovable(false);
    displayBar_->setIconSize(iconSize());
    addTool(displayBar_, ZoomInTool, "zoom-in");
    addTool(displayBar_, ZoomOutTool, "zoom-out");
    addTool(displayBar_, PanTool, "transform-move");
    addToolButton(displayBar_, ZoomToFitButton, icon(ZoomToFitButton, "zoom-fit-best"), false);
    displayBar_->addSeparator();
    addToolButton(displayBar_, command::RotateLeftButton,
                  icon(command::RotateLeftButton, "object-rotate-left"), false);
    addToolButton(displayBar_, command::RotateRightButton,
                  icon(command::RotateRightButton, "object-rotate-right"), false);
    addToolButton(displayBar_, command::FlipHorizontalButton,
                  icon(command::FlipHorizontalButton, "object-flip-horizontal"), false);
    addToolButton(displayBar_, command::FlipVerticalButton,
                  icon(command::FlipVerticalButton, "object-flip-vertical"), false);
    displayBar_->addSeparator();

    color_ = new QComboBox;
    color_->setToolTip(QStringLiteral("Color"));
    color_->setAccessibleName(QStringLiteral("Drawing color"));
    // Each item carries its ColorRef as data, which refresh and showColor look up with findData,
    // and shows the colour's name as its tooltip.
    for (int index = 0; index < PaletteSize; ++index) {
        const QColor color = FromColorRef(DrawingPalette[index]);
        color_->addItem(ColorSwatch(color), QString(), QVariant::fromValue(DrawingPalette[index]));
        color_->setItemData(index, color.name(), Qt::ToolTipRole);
        color_->setItemData(index, color.name(), Qt::AccessibleTextRole);
    }
    color_->setIconSize(QSize(32, 16));
    displayBar_->addWidget(color_);

    auto addField = [&](const QString& label, QSpinBox* field, int low, int high,
                        const QString& tip) {
        auto* caption = new QLabel(label);
        caption->setBuddy(field);
        field->setRange(low, high);
        field->setToolTip(tip);
        field->setAccessibleName(tip);
        // Without keyboard tracking, typing 150 in the zoom field sends one change on Enter or
        // focus loss instead of zooming to 1, 15 and 150 in turn.
        field->setKeyboardTracking(false);
        displayBar_->addWidget(caption);
        displayBar_->addWidget(field);
    };
    zoom_ = new QSpinBox;
    zoom_->setSuffix(QStringLiteral(" %"));
    addField(QStringLiteral(" Zoom:"), zoom_, 1, 2000, QStringLiteral("Zoom"));
    brightness_ = new QSpinBox;
    addField(QStringLiteral(" Brightness:"), brightness_, -100, 100, QStringLiteral("Brightness"));
    contrast_ = new QSpinBox;
    addField(QStringLiteral(" Contrast:"), contrast_, -100, 100, QStringLiteral("Contrast"));
    tolerance_ = new QSpinBox;
    addField(QStringLiteral(" Tolerance:"), tolerance_, 1, 32,
             QStringLiteral("Magic Wand tool Tolerance"));

    connect(zoom_, &QSpinBox::valueChanged, this, &ToolStripWidget::zoomEdited);
    connect(brightness_, &QSpinBox::valueChanged, this, &ToolStripWidget::brightnessEdited);
    connect(contrast_, &QSpinBox::valueChanged, this, &ToolStripWidget::contrastEdited);
    // The tolerance is stored straight in the settings; refresh writes the field from there, so
    // the guard keeps that from being written back.
    connect(tolerance_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!refreshing_)
            TheSettings().magicContourTolerance = value;
    });
    // activated fires only for the user's choice, not for setCurrentIndex, so refresh and
    // showColor never change the drawing colour.
    connect(color_, &QComboBox::activated, this, &ToolStripWidget::colorChosen);
    refresh(false);
}

// A second button with the same id replaces the first in toolActions_, and its object name
// "tool<id>" lets tests find it.
QAction* ToolStripWidget::addToolButton(QToolBar* bar, int id, const QIcon& icon, bool checkable) {
    const QString tip = ToolStripTooltip(id);
    QAction* action = bar->addAction(icon, tip);
    action->setData(id);
    action->setToolTip(tip);
    action->setCheckable(checkable);
    action->setObjectName(QStringLiteral("tool%1").arg(id));
    connect(action, &QAction::triggered, this, [this, id] { emit commandRequested(id); });
    toolActions_.insert(id, action);
    return action;
}

void ToolStripWidget::refresh(bool repeatAvailable) {
    Q_UNUSED(repeatAvailable);
    refreshing_ = true;
    const Document& document = TheDocument();
    const bool image = document.hasImage();
    // Tool buttons need an image and no modal operation; display buttons need only an image.
    const bool toolsEnabled = image && !document.view.modalOperation;
    for (auto it = toolActions_.cbegin(); it != toolActions_.cend(); ++it) {
        const int id = it.key();
        const bool display = id >= ZoomInTool && id <= ZoomToFitButton;
        // Without an availability filter every id counts as available.
        const bool available = !available_ || available_(id);
        it.value()->setEnabled(available && (display ? image : toolsEnabled));
        // Checks only the button of the current tool; lock mode is left to the next line, which
        // follows the document's lock state.
        if (it.value()->isCheckable() && id != LockModeButton)
            it.value()->setChecked(id == document.currentTool);
    }
    // The constructor always adds the lock button, so the lookup finds it.
    toolActions_.value(LockModeButton)->setChecked(document.lockMode);

    for (QWidget* field : {static_cast<QWidget*>(zoom_), static_cast<QWidget*>(brightness_),
                           static_cast<QWidget*>(contrast_), static_cast<QWidget*>(color_)})
        field->setEnabled(image);
    // A zoom of 0 or less is shown as 100 %.
    zoom_->setValue(document.zoomPercent > 0 ? int(document.zoomPercent) : 100);
    // Inverse of brightnessEdited, which stores field × 1.2: a stored 60 shows as 50.
    brightness_->setValue(Int(document.brightness / 1.2));
    // Inverse of contrastEdited: a contrast of 1.0 shows as 0 and 1.5 shows as 54.
    contrast_->setValue(Int(document.contrast * 108.0 - 108.0));
    // The tolerance field is usable only while the magic contour tool is chosen and tools are
    // enabled.
    const bool wand = toolsEnabled && document.currentTool == MagicContourTool;
    tolerance_->setEnabled(wand);
    tolerance_->setValue(TheSettings().magicContourTolerance);
    const int colorIndex = color_->findData(QVariant::fromValue(document.drawingColor));
    // A drawing colour not in the palette leaves the box on its last item.
    if (colorIndex >= 0)
        color_->setCurrentIndex(colorIndex);
    refreshing_ = false;
}

void ToolStripWidget::showColor(uint32_t color) {
    const int index = color_->findData(QVariant::fromValue(ColorRef(color)));
    // A colour not in the palette leaves the box unchanged.
    if (index < 0)
        return;
    refreshing_ = true;
    color_->setCurrentIndex(index);
    refreshing_ = false;
}

void ToolStripWidget::zoomEdited(int percent) {
    if (refreshing_)
        return;
    const Document& document = TheDocument();
    // Re-entering the document's own zoom sends no request.
    if (document.zoomPercent > 0 && int(document.zoomPercent) == percent)
        return;
    emit zoomRequested(std::clamp(percent, 1, 2000));
}

void ToolStripWidget::brightnessEdited(int value) {
    if (refreshing_ || !TheDocument().hasImage())
        return;
    // Field 50 stores a brightness of 60.0.
    TheDocument().brightness = float(value * 1.2);
    emit displayAdjusted();
}

void ToolStripWidget::contrastEdited(int value) {
    if (refreshing_ || !TheDocument().hasImage())
        return;
    // Field 0 stores a contrast of 1.0, field 54 stores 1.5, and field -100 stores about 0.074.
    TheDocument().contrast = float((value + 108) / 108.0);
    emit displayAdjusted();
}

void ToolStripWidget::colorChosen(int index) {
    // The items were added in palette order, so the box index is the palette index.
    if (index < 0 || index >= PaletteSize)
        return;
    TheDocument().drawingColor = DrawingPalette[index];
    // Besides setting the colour for new objects, the choice recolours the selected objects.
    ApplyColorToSelected();
}
