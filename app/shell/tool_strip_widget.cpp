/*
 * Builds the main toolbar and keeps it in step with the open document. The constructor adds the
 * shared command actions, then its own tool buttons, a palette combo and four spin boxes. Each
 * button it makes emits commandRequested with its id rather than acting itself. refresh() pushes
 * document state into the widgets while the refreshing_ flag is set. The edit slots turn user
 * changes back into document values or zoom and display signals, and ignore anything raised during
 * a refresh.
 */
#include "shell/tool_strip_widget.h"

#include "document/document.h"
#include "document/document_events.h"
#include "measure/drawing_palette.h"
#include "measure/object_operations.h"
#include "measure/tool_names.h"
#include "shell/settings.h"
#include "utilkit/utilkit.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QStyle>

namespace {
constexpr int ZoomInTool = 3204;
constexpr int ZoomOutTool = 3205;
constexpr int PanTool = 3206;
constexpr int ZoomToFitButton = 3207;
constexpr int LockModeButton = 3210;
constexpr int MagicContourTool = 3211;

// ColorRef keeps red in the low byte, then green, then blue: 0x00336699 gives red 0x99, green 0x66
// and blue 0x33.
QColor FromColorRef(ColorRef color) {
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

// A small drawing of what a tool makes, in the text colour, for tools the
// icon theme has no picture for.
QIcon ToolGlyph(int id, const QColor& ink) {
    // The glyph is drawn large with a thick pen on a transparent background, so it stays legible
    // when scaled to the 22-pixel icon size.
    const int size = 64;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const QRectF box(12, 12, 40, 40);
    switch (id) {
    case 3000: // unit line with end ticks
        painter.drawLine(QPointF(10, 44), QPointF(54, 20));
        painter.drawLine(QPointF(6, 36), QPointF(14, 52));
        painter.drawLine(QPointF(50, 12), QPointF(58, 28));
        break;
    case 3001:
        painter.drawLine(QPointF(10, 50), QPointF(54, 14));
        break;
    case 3002:
        painter.drawLine(QPointF(10, 50), QPointF(54, 14));
        painter.drawEllipse(QPointF(32, 32), 5, 5);
        break;
    case 3003:
        painter.drawPolyline(QPolygonF({{54, 14}, {12, 50}, {56, 50}}));
        break;
    case 3004:
        painter.drawLine(QPointF(8, 50), QPointF(56, 50));
        painter.drawLine(QPointF(32, 50), QPointF(32, 10));
        break;
    case 3005:
        painter.drawPolyline(QPolygonF({{8, 50}, {22, 18}, {40, 40}, {56, 12}}));
        break;
    case 3006:
        painter.drawPolygon(QPolygonF({{10, 48}, {18, 12}, {52, 18}, {46, 54}}));
        break;
    case 3007:
        // Qt arc angles are in sixteenths of a degree: this arc starts at 30 degrees and spans
        // 240, which leaves a gap on the right.
        painter.drawArc(box, 30 * 16, 240 * 16);
        painter.drawPoint(QPointF(32, 32));
        break;
    case 3008:
        painter.drawEllipse(box);
        break;
    case 3009:
        painter.drawRect(QRectF(10, 16, 44, 32));
        break;
    case 3010:
        painter.drawLine(QPointF(20, 20), QPointF(44, 44));
        painter.drawLine(QPointF(44, 20), QPointF(20, 44));
        break;
    case 3011:
        painter.drawLine(QPointF(32, 14), QPointF(32, 50));
        painter.drawLine(QPointF(14, 32), QPointF(50, 32));
        break;
    case 3012:
        for (int x = 12; x <= 52; x += 8)
            painter.drawLine(QPointF(x, 14), QPointF(x, 50));
        break;
    case 3013:
        painter.drawEllipse(QRectF(6, 18, 52, 28));
        break;
    case 3014:
        // Start 0 and span 180 degrees draw the upper half of the circle.
        painter.drawArc(box, 0, 180 * 16);
        break;
    case 3209: // straighten: a tilted line over a level one
        painter.drawLine(QPointF(8, 40), QPointF(56, 24));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawLine(QPointF(8, 50), QPointF(56, 50));
        break;
    case MagicContourTool: {
        QPainterPath path;
        path.moveTo(12, 52);
        path.lineTo(40, 24);
        painter.drawPath(path);
        painter.drawLine(QPointF(44, 8), QPointF(44, 16));
        painter.drawLine(QPointF(52, 20), QPointF(60, 20));
        painter.drawLine(QPointF(50, 12), QPointF(56, 6));
        break;
    }
    case 3214:
        painter.drawPolyline(QPolygonF({{18, 6}, {18, 46}, {58, 46}}));
        painter.drawPolyline(QPolygonF({{6, 18}, {46, 18}, {46, 58}}));
        break;
    case LockModeButton:
        painter.drawRoundedRect(QRectF(14, 30, 36, 26), 4, 4);
        painter.drawArc(QRectF(20, 10, 24, 32), 0, 180 * 16);
        break;
    // Any id without its own case gets a plain square.
    default:
        painter.drawRect(box);
        break;
    }
    return QIcon(pixmap);
}

QIcon ColorSwatch(const QColor& color) {
    QPixmap pixmap(32, 16);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    // The outline is drawn at 31 by 15 because a rectangle drawn with a one-pixel pen covers one
    // pixel beyond its width and height.
    painter.drawRect(0, 0, 31, 15);
    return QIcon(pixmap);
}
} // namespace

// Fixed texts cover the ids the strip defines itself; any other id asks ToolTooltip and falls back
// to ToolName when that is empty.
QString ToolStripTooltip(int id) {
    switch (id) {
    case 3200:
        return QStringLiteral("Rotate left");
    case 3201:
        return QStringLiteral("Rotate right");
    case 3202:
        return QStringLiteral("Flip horizontal");
    case 3203:
        return QStringLiteral("Flip vertical");
    case ZoomInTool:
        return QStringLiteral("Zoom in");
    case ZoomOutTool:
        return QStringLiteral("Zoom out");
    case PanTool:
        return QStringLiteral("Pan image");
    case ZoomToFitButton:
        return QStringLiteral("Zoom to fit");
    case 3208:
        return QStringLiteral("Select");
    case 3209:
        return QStringLiteral("Straighten image");
    case LockModeButton:
        return QStringLiteral("Lock/Unlock mode");
    case MagicContourTool:
        return QStringLiteral("Magic Contour tool");
    case 3214:
        return QStringLiteral("Crop");
    default:
        break;
    }
    const QString tip = ToolTooltip(id);
    return tip.isEmpty() ? ToolName(id) : tip;
}

ToolStripWidget::ToolStripWidget(const QHash<int, QAction*>& commandActions, QWidget* parent)
    : QToolBar(QStringLiteral("Toolbar"), parent) {
    setObjectName(QStringLiteral("toolStrip"));
    setMovable(false);
    setIconSize(QSize(22, 22));
    // A negative entry stands for a separator; ids missing from commandActions are skipped, so the
    // strip simply lacks those buttons.
    for (const int id : {1204, 1241, 1258, -1, 1229, 1227, 1228, 1245, -1}) {
        if (id < 0)
            addSeparator();
        else if (QAction* action = commandActions.value(id))
            addAction(action);
    }

    // The glyphs take the palette's text colour at construction, so they match the widget theme.
    const QColor ink = palette().color(QPalette::WindowText);
    tools_ = new QActionGroup(this);
    // The group is exclusive: checking one tool unchecks the others, so at most one tool shows as
    // checked.
    tools_->setExclusive(true);
    auto addTool = [&](int id, const QIcon& icon) {
        QAction* action = addToolButton(id, icon, ToolStripTooltip(id), true);
        tools_->addAction(action);
    };
    addTool(3208, QIcon::fromTheme(QStringLiteral("edit-select"),
                                   style()->standardIcon(QStyle::SP_ArrowUp)));
    for (int id = 3000; id <= 3014; ++id)
        addTool(id, ToolGlyph(id, ink));
    addTool(MagicContourTool, ToolGlyph(MagicContourTool, ink));
    addTool(3209, ToolGlyph(3209, ink));
    addTool(3214, QIcon::fromTheme(QStringLiteral("transform-crop"), ToolGlyph(3214, ink)));
    // The lock button stays outside the group, so toggling it never unchecks the current tool.
    QAction* lock = addToolButton(LockModeButton, ToolGlyph(LockModeButton, ink),
                                  ToolStripTooltip(LockModeButton), true);
    // The theme's icon is used when present; the drawn lock remains the fallback.
    lock->setIcon(QIcon::fromTheme(QStringLiteral("object-locked"), lock->icon()));
    addSeparator();
    addTool(ZoomInTool, QIcon::fromTheme(QStringLiteral("zoom-in")));
    addTool(ZoomOutTool, QIcon::fromTheme(QStringLiteral("zoom-out")));
    addTool(PanTool, QIcon::fromTheme(QStringLiteral("transform-move"),
                                      QIcon::fromTheme(QStringLiteral("hand"))));
    // Zoom to fit and the rotate and flip buttons are not checkable, because each is a one-shot
    // command.
    addToolButton(ZoomToFitButton, QIcon::fromTheme(QStringLiteral("zoom-fit-best")),
                  ToolStripTooltip(ZoomToFitButton), false);
    addSeparator();
    addToolButton(3200, QIcon::fromTheme(QStringLiteral("object-rotate-left")),
                  ToolStripTooltip(3200), false);
    addToolButton(3201, QIcon::fromTheme(QStringLiteral("object-rotate-right")),
                  ToolStripTooltip(3201), false);
    addToolButton(3202, QIcon::fromTheme(QStringLiteral("object-flip-horizontal")),
                  ToolStripTooltip(3202), false);
    addToolButton(3203, QIcon::fromTheme(QStringLiteral("object-flip-vertical")),
                  ToolStripTooltip(3203), false);
    addSeparator();

    color_ = new QComboBox;
    color_->setToolTip(QStringLiteral("Color"));
    color_->setAccessibleName(QStringLiteral("Drawing color"));
    for (int index = 0; index < PaletteSize; ++index) {
        const QColor color = FromColorRef(DrawingPalette[index]);
        // The ColorRef is stored as item data so refresh() can find the document's colour with
        // findData.
        color_->addItem(ColorSwatch(color), QString(), QVariant::fromValue(DrawingPalette[index]));
        color_->setItemData(index, color.name(), Qt::ToolTipRole);
        color_->setItemData(index, color.name(), Qt::AccessibleTextRole);
    }
    color_->setIconSize(QSize(32, 16));
    addWidget(color_);

    auto addField = [&](const QString& label, QSpinBox* field, int low, int high,
                        const QString& tip) {
        auto* caption = new QLabel(label);
        caption->setBuddy(field);
        field->setRange(low, high);
        field->setToolTip(tip);
        field->setAccessibleName(tip);
        // Without keyboard tracking a spin box emits valueChanged only when editing ends or the
        // arrows step it, not on every typed digit, so typing 150 does not first zoom to 1 and
        // then 15.
        field->setKeyboardTracking(false);
        addWidget(caption);
        addWidget(field);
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
    // The tolerance is a setting rather than document state, so it is stored directly instead of
    // being sent through a signal.
    connect(tolerance_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!refreshing_)
            TheSettings().magicContourTolerance = value;
    });
    connect(color_, &QComboBox::activated, this, &ToolStripWidget::colorChosen);
    // Sets the initial enabled, checked and value states from the document.
    refresh(false);
}

QAction* ToolStripWidget::addToolButton(int id, const QIcon& icon, const QString& tip,
                                        bool checkable) {
    QAction* action = addAction(icon, tip);
    action->setData(id);
    action->setToolTip(tip);
    action->setCheckable(checkable);
    // The object name tool<id>, for example tool3208, lets each button be found by its id.
    action->setObjectName(QStringLiteral("tool%1").arg(id));
    connect(action, &QAction::triggered, this, [this, id] { emit commandRequested(id); });
    // refresh() walks this map to enable and check every button made here.
    toolActions_.insert(id, action);
    return action;
}

void ToolStripWidget::refresh(bool repeatAvailable) {
    Q_UNUSED(repeatAvailable);
    // The setValue calls below fire valueChanged; the slots see refreshing_ and return, so showing
    // a value never writes it back or emits a request.
    refreshing_ = true;
    const Document& document = TheDocument();
    const bool image = document.hasImage();
    const bool toolsEnabled = image && !document.view.modalOperation;
    for (auto it = toolActions_.cbegin(); it != toolActions_.cend(); ++it) {
        const int id = it.key();
        // The zoom in, zoom out, pan and zoom-to-fit ids need only an image; every other button
        // also needs no modal operation to be running.
        const bool display = id >= ZoomInTool && id <= ZoomToFitButton;
        it.value()->setEnabled(display ? image : toolsEnabled);
        // The lock button's checked state follows lockMode, not the current tool.
        if (it.value()->isCheckable() && id != LockModeButton)
            it.value()->setChecked(id == document.currentTool);
    }
    toolActions_.value(LockModeButton)->setChecked(document.lockMode);

    for (QWidget* field : {static_cast<QWidget*>(zoom_), static_cast<QWidget*>(brightness_),
                           static_cast<QWidget*>(contrast_), static_cast<QWidget*>(color_)})
        field->setEnabled(image);
    // A zoom of zero or less is shown as 100 %.
    zoom_->setValue(document.zoomPercent > 0 ? int(document.zoomPercent) : 100);
    // Brightness is stored as the shown value times 1.2, so a stored 60 shows as 50.
    brightness_->setValue(Int(document.brightness / 1.2));
    // Contrast is stored as (shown + 108) / 108, so a stored 1.0 shows as 0 and 1.5 shows as 54.
    contrast_->setValue(Int(document.contrast * 108.0 - 108.0));
    const bool wand = toolsEnabled && document.currentTool == MagicContourTool;
    tolerance_->setEnabled(wand);
    // The setting is shown even while the field is disabled.
    tolerance_->setValue(TheSettings().magicContourTolerance);
    // findData yields -1 for a colour outside the palette, and the combo then keeps its previous
    // choice.
    const int colorIndex = color_->findData(QVariant::fromValue(document.drawingColor));
    if (colorIndex >= 0)
        color_->setCurrentIndex(colorIndex);
    refreshing_ = false;
}

void ToolStripWidget::zoomEdited(int percent) {
    if (refreshing_)
        return;
    const Document& document = TheDocument();
    // No request is sent when the shown value already matches the document.
    if (document.zoomPercent > 0 && int(document.zoomPercent) == percent)
        return;
    // The clamp repeats the spin box's range of 1 to 2000.
    emit zoomRequested(std::clamp(percent, 1, 2000));
}

void ToolStripWidget::brightnessEdited(int value) {
    if (refreshing_ || !TheDocument().hasImage())
        return;
    // This is the inverse of refresh(): a shown 50 becomes 60.0.
    TheDocument().brightness = float(value * 1.2);
    emit displayAdjusted();
}

void ToolStripWidget::contrastEdited(int value) {
    if (refreshing_ || !TheDocument().hasImage())
        return;
    // This is the inverse of refresh(): over the field's range of -100 to 100, contrast runs from
    // 8/108 (about 0.07) to 208/108 (about 1.93), and 0 gives 1.0.
    TheDocument().contrast = float((value + 108) / 108.0);
    emit displayAdjusted();
}

void ToolStripWidget::colorChosen(int index) {
    // Only indices inside the palette are used; an item index equals its palette index because the
    // combo was filled in palette order.
    if (index < 0 || index >= PaletteSize)
        return;
    TheDocument().drawingColor = DrawingPalette[index];
    // The chosen colour becomes the document's drawing colour and is also applied to the selected
    // objects.
    ApplyColorToSelected();
}
