// The image view's input: mouse buttons, moves, double-clicks and keys go to
// the tools' interaction; the view closes info boxes by their close box,
// scrolls with the Pan tool's keys, draws the rubber band over the picture,
// shows the tool's cursor, flashes an info box and opens the object context
// menu.
#include "measure/ui/image_view.h"

#include "measure/context_menu_rules.h"
#include "measure/object_drawing.h"
#include "measure/object_operations.h"
#include "measure/rubber_band_overlay.h"
#include "measure/tool_interaction.h"
#include "measure/ui/tool_cursors.h"
#include "measure/view_geometry.h"
#include "model/document.h"
#include "model/settings.h"
#include "shell/command_table.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <optional>

namespace {

// The object context menu: its commands in order, 0 for a separator.
constexpr CommandId ContextMenuCommands[] = {
    // point and path edits
    command::AddPoint, command::DeletePoint, command::BreakPath, command::ClosePath,
    command::CombinePaths, 0,
    // fit, intensity, calibration, export
    command::FitLine, command::SetAverageIntensity, command::SetUnit, command::SetPointCoordinates,
    command::ExportObjectCoordinates, 0,
    // edit
    command::Cut, command::Copy, command::Paste, command::Delete, command::Duplicate,
    command::SelectAll, 0,
    // info boxes and grid
    command::ShowAllInfoBoxes, command::HideAllInfoBoxes, command::Grid};

// An info box flashes this many times, each inversion shown for this long.
constexpr int InfoBoxFlashes = 10;
// flashInfoBox sets twice InfoBoxFlashes steps, one per change of inversion, so 20 steps of 30 ms
// make a sequence last about 600 ms.
constexpr int FlashMilliseconds = 30;

// Home and the four arrows. Other keys give nothing, so keyPressEvent ignores them.
std::optional<PanKey> PanKeyOf(int key) {
    switch (key) {
    case Qt::Key_Home:
        return PanKey::Home;
    case Qt::Key_Left:
        return PanKey::Left;
    case Qt::Key_Right:
        return PanKey::Right;
    case Qt::Key_Up:
        return PanKey::Up;
    case Qt::Key_Down:
        return PanKey::Down;
    default:
        return std::nullopt;
    }
}

PointerInput InputOf(const QMouseEvent* event) {
    PointerInput input;
    // position() is fractional; toPoint rounds it to the nearest pixel.
    input.client = event->position().toPoint();
    input.shift = event->modifiers() & Qt::ShiftModifier;
    input.ctrl = event->modifiers() & Qt::ControlModifier;
    // buttons() lists the buttons held after the event, so on the left button's release this is
    // false.
    input.leftButton = event->buttons() & Qt::LeftButton;
    return input;
}

} // namespace

// What the tools' interaction asks of this view.
class ImageView::ToolPort : public ToolViewPort {
public:
    // The port keeps a reference to the view, which holds both the port and the interaction.
    explicit ToolPort(ImageView& view) : view_(view) {}

    QSize clientSize() const override { return view_.viewport()->size(); }
    void repaint(const QRect& clientArea) override {
        // An empty rectangle stands for the whole viewport, as the interface asks.
        if (clientArea.isEmpty())
            view_.viewport()->update();
        else
            view_.viewport()->update(clientArea);
    }
    void scrollTo(QPoint scroll) override { view_.scrollTo(scroll); }
    void zoomAt(QPoint client, double delta) override { view_.zoomAt(client, delta); }
    void zoomToRectangle(const QRect& rectangle) override { view_.zoomToRectangle(rectangle); }
    // QApplication override cursors stack, so each busy call must be paired with a non-busy one.
    void setBusy(bool busy) override {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void showReadouts(const ReadoutTexts& texts) override {
        // The four texts go out in part order, 3 to 6.
        emit view_.readoutsChanged(QStringList(texts.begin(), texts.end()));
    }
    void flashInfoBox(const MeasureObject& object) override { view_.flashInfoBox(object); }
    void takeFocus() override { view_.setFocus(Qt::MouseFocusReason); }
    const QImage& shownImage() override {
        // Rebuilds the composite if a command dropped it, before handing out the reference to the
        // document's image.
        ImageView::EnsureComposite();
        return TheDocument().compositeImage;
    }

private:
    ImageView& view_;
};

void ImageView::createInteraction() {
    // The port is made first because the interaction keeps a reference to it. The cursor can be
    // chosen only once the interaction exists.
    toolPort_ = std::make_unique<ToolPort>(*this);
    interaction_ = std::make_unique<ToolInteraction>(*toolPort_);
    updateToolCursor();
}

void ImageView::updateToolCursor() {
    // Without an image, every tool shows the arrow.
    const ToolCursor cursor = TheDocument().hasImage() ? interaction_->cursor() : ToolCursor::Arrow;
    // Pictures are made once per change of tool, not on every move.
    if (int(cursor) == shownCursor_)
        return;
    shownCursor_ = int(cursor);
    viewport()->setCursor(ToolCursorOf(cursor));
}

bool ImageView::closeInfoBoxAt(QPoint at) {
    Document& document = TheDocument();
    const ViewMapping mapping{zoom(), document.view.scrollX, document.view.scrollY};
    const int closeBoxSize = ScreenDrawResources().closeBoxSize;
    // Older objects are drawn over newer ones: the oldest box on top wins.
    for (auto object = document.objects.rbegin(); object != document.objects.rend(); ++object) {
        // Hidden or deleted objects and objects without points have no close box to hit, and
        // InfoBoxClientRect may also give none.
        if (!object->infoBoxVisible || object->deleted || object->points.empty())
            continue;
        const auto box = InfoBoxClientRect(*object, mapping);
        if (box && InsideCloseBox(*box, at, closeBoxSize)) {
            invalidateObject(*object);
            object->infoBoxVisible = false;
            emit infoBoxClosed();
            return true;
        }
    }
    return false;
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        event->accept();
        // A click on a close box is consumed here, so the tools never see that press.
        if (closeInfoBoxAt(at))
            return;
        interaction_->leftButtonDown(InputOf(event));
        updateToolCursor();
        return;
    }
    if (event->button() == Qt::RightButton) {
        event->accept();
        // The right button never reaches the base class; the interaction decides whether a menu
        // opens.
        openContextMenu(at, event->modifiers());
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const Document& document = TheDocument();
    if (document.hasImage()) {
        const QPointF at = event->position();
        const QSize content = contentSize();
        const QPoint scroll = scrollPosition();
        // Inside means on the viewport and over the zoomed image: with scroll x 100 and content
        // width 800, client x 750 gives 850, which is outside.
        const bool inside = viewport()->rect().contains(at.toPoint()) && at.x() + scroll.x() >= 0 &&
                            at.y() + scroll.y() >= 0 && at.x() + scroll.x() < content.width() &&
                            at.y() + scroll.y() < content.height();
        // Emitted for every move over an image, with inside false when the pointer is off the
        // picture.
        emit cursorMoved(ClientToImage(at, zoom(), scroll), inside);
        interaction_->mouseMove(InputOf(event));
        updateToolCursor();
    }
    event->accept();
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        interaction_->leftButtonUp(InputOf(event));
        updateToolCursor();
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The double-click stands in for the second press: it finishes an object
    // or shows an info box, but adds no point.
    if (event->button() == Qt::LeftButton) {
        interaction_->doubleClick(InputOf(event));
        updateToolCursor();
    }
    event->accept();
}

bool ImageView::viewportEvent(QEvent* event) {
    // Leaving the viewport sends an empty point marked as outside.
    if (event->type() == QEvent::Leave)
        emit cursorMoved(QPointF(), false);
    return QAbstractScrollArea::viewportEvent(event);
}

void ImageView::keyPressEvent(QKeyEvent* event) {
    const Document& document = TheDocument();
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (!document.hasImage()) {
        // Ignored keys go on to the parent widget.
        event->ignore();
        return;
    }
    // Escape is consumed only when the interaction removed something; otherwise it ends up ignored
    // below.
    if (key == Qt::Key_Escape && interaction_->escape()) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete) {
        // Delete removes the selection whatever the tool.
        DeleteSelected();
        event->accept();
        return;
    }
    const auto panKey = PanKeyOf(key);
    if (panKey && document.currentTool == view_tool::Pan) {
        // With the Pan tool the keys scroll, and PanKeyScroll also receives Ctrl.
        scrollTo(PanKeyScroll(scrollPosition(), *panKey, ctrl));
        event->accept();
        return;
    }
    if (panKey && *panKey != PanKey::Home) {
        // Other tools nudge the selection: Ctrl+Left gives (-5, 0) and Down alone gives (0, 1).
        // Home does nothing here.
        const int step = ctrl ? 5 : 1;
        const int dx = *panKey == PanKey::Left ? -step : *panKey == PanKey::Right ? step : 0;
        const int dy = *panKey == PanKey::Up ? -step : *panKey == PanKey::Down ? step : 0;
        // arrowKey returns false unless the Select tool is current, and the key is then ignored.
        if (interaction_->arrowKey(dx, dy)) {
            event->accept();
            return;
        }
    }
    // The arrow keys never scroll the area by themselves.
    event->ignore();
}

void ImageView::openContextMenu(QPoint at, Qt::KeyboardModifiers modifiers) {
    PointerInput input;
    input.client = at;
    input.shift = modifiers & Qt::ShiftModifier;
    input.ctrl = modifiers & Qt::ControlModifier;
    // No menu opens during a drag or in crop mode, and the cursor is left as it is.
    if (!interaction_->rightButtonDown(input))
        return;
    updateToolCursor();
    // The menu is built once and reused; each opening only refreshes its enabled and checked
    // states.
    if (!contextMenu_) {
        contextMenu_ = new QMenu(this);
        contextMenu_->setObjectName(QStringLiteral("menu101"));
        for (const CommandId id : ContextMenuCommands) {
            // A zero id, and an id that FindCommand does not know, become a separator.
            const CommandInfo* info = id ? FindCommand(id) : nullptr;
            if (!info) {
                contextMenu_->addSeparator();
                continue;
            }
            QAction* action = contextMenu_->addAction(QString::fromUtf8(info->text));
            action->setObjectName(QStringLiteral("contextCommand%1").arg(id));
            action->setData(id);
            action->setCheckable(info->checkable);
            // id is captured by value, and with this as context the connection goes away when the
            // view does.
            connect(action, &QAction::triggered, this, [this, id] { emit commandRequested(id); });
        }
    }
    // The object commands by what was hit and what is selected; the others
    // as the main window's menus show them.
    const ContextMenuEntries rules =
        ContextMenuRules(TheDocument().objects, interaction_->lastHit());
    // Only these eight object commands have rules; nullopt leaves the decision to the command
    // state alone.
    const auto ruleFor = [&rules](int id) -> std::optional<bool> {
        switch (id) {
        case command::AddPoint:
            return rules.addPoint;
        case command::DeletePoint:
            return rules.deletePoint;
        case command::BreakPath:
            return rules.breakPath;
        case command::ClosePath:
            return rules.closePath;
        case command::CombinePaths:
            return rules.combinePaths;
        case command::FitLine:
            return rules.fitLine;
        case command::SetAverageIntensity:
            return rules.setAverageIntensity;
        case command::SetUnit:
            return rules.setUnit;
        default:
            return std::nullopt;
        }
    };
    for (QAction* action : contextMenu_->actions()) {
        if (action->isSeparator())
            continue;
        const int id = action->data().toInt();
        // Without a commandState_ callback, every command counts as available.
        const bool available = commandState_ ? commandState_(id) : true;
        action->setEnabled(available && ruleFor(id).value_or(true));
        if (id == command::Grid)
            action->setChecked(TheSettings().gridShown);
    }
    // popup does not block: a chosen command arrives later through commandRequested, while the
    // interaction keeps the remembered hit for it.
    contextMenu_->popup(viewport()->mapToGlobal(at));
}

void ImageView::paintOverlay(QPainter& painter) {
    // The band is painted first, and a flashing box is inverted over it.
    if (const std::optional<RubberBand> band = interaction_->rubberBand())
        DrawRubberBand(painter, *band);
    // Odd counts show the inversion: starting from 20, the steps that leave 19, 17 and so on down
    // to 1 paint inverted, and the even ones paint normally.
    if (flashesLeft_ % 2 == 1) {
        for (const MeasureObject& object : TheDocument().objects) {
            if (object.guid != flashingObject_ || !object.infoBoxVisible)
                continue;
            const QRect& box = object.infoBoxRect;
            painter.save();
            // XOR with white inverts the box's colours; the next paint without it restores them.
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.fillRect(
                QRect(box.topLeft(), QSize(box.right() - box.left(), box.bottom() - box.top())),
                Qt::white);
            painter.restore();
        }
    }
}

void ImageView::flashInfoBox(const MeasureObject& object) {
    // A running sequence is restarted only by resetting the count and the object, so no second
    // timer chain starts.
    const bool running = flashesLeft_ > 0;
    flashingObject_ = object.guid;
    flashesLeft_ = 2 * InfoBoxFlashes;
    if (!running)
        flashStep();
}

void ImageView::flashStep() {
    // The chain stops once the count reaches zero; the last update, at an even count, already
    // painted the box normally.
    if (flashesLeft_ <= 0)
        return;
    --flashesLeft_;
    viewport()->update();
    // With this as context, the pending shot is dropped if the view is destroyed.
    QTimer::singleShot(FlashMilliseconds, this, &ImageView::flashStep);
}
