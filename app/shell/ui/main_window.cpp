/*
 * Assembles the main window and keeps it in step with the shared document and settings. The
 * constructor creates the status bar and a panel container holding the image view, measurements
 * list and statistics panel. It then builds actions, handlers, menus, key bindings and the tool
 * strip, and sends every button, key and menu item to runCommand. The window also becomes prompt
 * owner, message sink, annotation-text source and document observer, and the destructor clears
 * each of those hooks again. Panel visibility lives in Settings flags that the container reads on
 * relayout, while the observer callbacks repaint the view, refresh command states and rewrite the
 * status bar parts.
 */
#include "shell/ui/main_window.h"

#include "document/document_file.h"
#include "document/document_operations.h"
#include "document/image_import.h"
#include "document/ui/annotation_window.h"
#include "lists/list_file.h"
#include "lists/list_save_question.h"
#include "lists/ui/measurements_list_panel.h"
#include "lists/ui/statistics_panel.h"
#include "measure/status_texts.h"
#include "measure/ui/image_view.h"
#include "model/document.h"
#include "model/image_messages.h"
#include "model/settings.h"
#include "shell/ui/info_dialogs.h"
#include "shell/ui/status_bar_widget.h"
#include "shell/ui/tool_strip_widget.h"
#include "utilkit/utilkit.h"
#include "widgets/program_prompts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>

QString MainWindowTitle() {
    return QStringLiteral("Orvalis %1").arg(QLatin1String(ProgramVersionWord));
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(MainWindowTitle());
    setWindowIcon(ProgramWindowIcon());
    // With delete-on-close off, an accepted close only hides the window; whoever created it
    // decides when it is destroyed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);

    statusBar_ = new StatusBarWidget(this);
    setStatusBar(statusBar_);

    panels_ = new PanelContainerWidget(this);
    imageView_ = new ImageView;
    imageView_->setObjectName(QStringLiteral("imageView"));
    panels_->setPanelWidget(PanelKind::Image, imageView_, QStringLiteral("Image"));
    listPanel_ = new MeasurementsListPanel;
    listPanel_->setObjectName(QStringLiteral("measurementsListPanel"));
    panels_->setPanelWidget(PanelKind::List, listPanel_, QStringLiteral("Measurements list"));
    statisticsPanel_ = new StatisticsPanel;
    statisticsPanel_->setObjectName(QStringLiteral("statisticsPanel"));
    panels_->setPanelWidget(PanelKind::Statistics, statisticsPanel_, QStringLiteral("Statistics"));
    setCentralWidget(panels_);

    // buildActions must come first: buildMenus places rowActions_ by command-table row, and the
    // tool strip below is built from actions_.
    buildActions();
    registerHandlers();
    buildMenus();
    buildKeyBindings();

    toolStrip_ = new ToolStripWidget(actions_, this);
    toolStrip_->setCommandAvailability([this](int id) { return commandAvailable(id); });
    addToolBar(Qt::TopToolBarArea, toolStrip_);
    // The break puts the strip's display bar on a second toolbar row beneath the strip itself.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, toolStrip_->displayBar());
    connect(toolStrip_, &ToolStripWidget::commandRequested, this,
            [this](int id) { runCommand(id); });
    connect(toolStrip_, &ToolStripWidget::zoomRequested, imageView_, &ImageView::setZoomPercent);
    // A display adjustment tells every document observer, this window included, that display
    // images are stale, then has the view treat the document as changed.
    connect(toolStrip_, &ToolStripWidget::displayAdjusted, this, [this] {
        NotifyDocumentObservers(&DocumentObserver::displayImagesInvalidated);
        imageView_->documentChanged();
    });
    connect(imageView_, &ImageView::zoomChanged, this, [this](double) { refreshToolStrip(); });
    connect(imageView_, &ImageView::cursorMoved, this, [this](QPointF point, bool inside) {
        // Status part 0 shows the cursor position only while the pointer is over the image, and is
        // cleared when it leaves.
        statusBar_->setPartText(0, inside ? CursorPositionText(TheDocument(), point) : QString());
    });
    connectToolView();
    installCommandHooks();
    connect(panels_, &PanelContainerWidget::panelMenuRequested, this, &MainWindow::showPanelMenu);
    connect(panels_, &PanelContainerWidget::panelCloseRequested, this, &MainWindow::closePanel);
    connect(panels_, &PanelContainerWidget::activePanelChanged, this,
            [this](PanelKind) { refreshCommandStates(); });

    // Every hook set from here to AddDocumentObserver is cleared in the destructor, so no global
    // callback keeps pointing at a destroyed window.
    SetPromptOwner(this);
    // The model's messages appear as the program's warning boxes.
    const auto warn = [](const QString& text) { TheProgramPrompts().warning(text); };
    SetImageMessageSink(warn);
    TheDocumentFileHooks().showMessage = warn;
    TheDocumentFileHooks().fetchAnnotationText = FetchAnnotationText;
    TheListFileHooks().showMessage = warn;
    AddDocumentObserver(this);
    resize(1100, 720);
    refreshCommandStates();
}

MainWindow::~MainWindow() {
    removeCommandHooks();
    disconnectToolView();
    RemoveDocumentObserver(this);
    SetImageMessageSink(nullptr);
    TheDocumentFileHooks().showMessage = nullptr;
    TheDocumentFileHooks().fetchAnnotationText = nullptr;
    TheListFileHooks().showMessage = nullptr;
    SetPromptOwner(nullptr);
}

// Closing clears the panel's visibility flag; the container then lays out again from the flags,
// and the menu states follow.
void MainWindow::closePanel(PanelKind kind) {
    switch (kind) {
    case PanelKind::Image:
        TheSettings().imagePanelVisible = false;
        break;
    case PanelKind::List:
        // The list closes the way New empties it: after its save question,
        // and not at all when that is cancelled.
        if (!NewList(listQuestion()))
            return;
        TheSettings().listPanelVisible = false;
        break;
    case PanelKind::Statistics:
        TheSettings().statisticsPanelVisible = false;
        break;
    }
    panels_->relayout();
    refreshCommandStates();
}

// Takes a member pointer such as &Settings::listPanelVisible, flips that flag in the shared
// settings and lays the panels out again.
void MainWindow::togglePanel(bool Settings::*flag) {
    bool& visible = TheSettings().*flag;
    visible = !visible;
    panels_->relayout();
}

// Relayout happens only when the flag actually changes, so showing a panel that is already visible
// does nothing.
void MainWindow::showPanel(bool Settings::*flag) {
    bool& visible = TheSettings().*flag;
    if (!visible) {
        visible = true;
        panels_->relayout();
    }
}

// Restores the default split, 0.6666 for the image panel's width share and 0.6 for the list's
// height share, and makes all three panels visible before a single relayout.
void MainWindow::resetWindowLayout() {
    Settings& settings = TheSettings();
    settings.imagePanelWidthShare = 0.6666;
    settings.listHeightShare = 0.6;
    settings.imagePanelVisible = true;
    settings.listPanelVisible = true;
    settings.statisticsPanelVisible = true;
    panels_->relayout();
}

bool MainWindow::closeCheck() {
    if (sessionEnding_)
        return true;
    // The document question comes first; && stops there when it is cancelled, so the list question
    // is never asked.
    return ConfirmDiscard(openCallbacks().discard) && ConfirmListDiscard(listQuestion());
}

bool MainWindow::restorePlacement(const QByteArray& placement) {
    if (placement.isEmpty() || !restoreGeometry(placement))
        return false;
    if (isMaximized() || isFullScreen())
        return true; // the window manager fits those to the screen
    // A placement kept while the window was larger than the screen (the
    // status bar once drove it to 32767 pixels) would open it past the
    // screen's edges again, and be kept again at exit: it heals here. A
    // window manager tells the size of its frame only once the window is
    // shown, so room is left for at least a title bar and borders.
    const QRect restored = geometry();
    // The screen under the restored window's centre is used, falling back to the primary screen;
    // with no screen at all the restored geometry is kept as it is.
    const QScreen* screen = QGuiApplication::screenAt(restored.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return true;
    // create() makes the native window so windowHandle() exists; its frame margins may still be
    // zero, and the style's frame width and title-bar height then act as floors.
    create();
    const QMargins known = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const int border = std::max({known.left(), known.right(), known.bottom(),
                                 style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this)});
    const int titleBar = std::max(
        known.top(), style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + border);
    const QRect room =
        screen->availableGeometry().marginsRemoved(QMargins(border, titleBar, border, border));
    if (room.contains(restored))
        return true;
    // Shrinks to the room first, then shifts inside it. Example: on a 1920x1040 available area
    // with border 8 and title bar 31 the room runs from (8,31) to (1911,1031); a restored
    // 2000x1200 window at (100,50) becomes 1904x1001, its right edge 2003 moves to 1911 so left
    // becomes 8, and its bottom 1050 moves to 1031 so top becomes 31.
    QRect placed(restored.topLeft(), restored.size().boundedTo(room.size()));
    if (placed.right() > room.right())
        placed.moveRight(room.right());
    if (placed.bottom() > room.bottom())
        placed.moveBottom(room.bottom());
    if (placed.left() < room.left())
        placed.moveLeft(room.left());
    if (placed.top() < room.top())
        placed.moveTop(room.top());
    setGeometry(placed);
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A cancelled question ignores the event, leaving the window open with nothing stored.
    if (!closeCheck()) {
        event->ignore();
        return;
    }
    TheSettings().windowGeometry = saveGeometry();
    listPanel_->storeColumnWidths();
    statisticsPanel_->storeColumnWidths();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    // The desktop's number format changed: read the separators again.
    if (event->type() == QEvent::LocaleChange)
        HandleWinIniChange();
    QMainWindow::changeEvent(event);
}

void MainWindow::documentChanged() {
    refreshCommandStates();
}

void MainWindow::documentReset() {
    panels_->setPanelTitle(PanelKind::Image, QStringLiteral("Image"));
    refreshCommandStates();
}

// The rectangle is ignored; the whole viewport repaints.
void MainWindow::viewInvalidated(const QRectF&) {
    imageView_->viewport()->update();
}

void MainWindow::displayImagesInvalidated() {
    imageView_->viewport()->update();
}

void MainWindow::selectionCountChanged(int count) {
    // Part 1 holds the selection count and part 2 the total area, both recomputed from the
    // document on each change.
    statusBar_->setPartText(1, SelectionCountText(count));
    statusBar_->setPartText(2, TotalAreaText(TheDocument()));
}

void MainWindow::totalAreaChanged() {
    statusBar_->setPartText(2, TotalAreaText(TheDocument()));
}

// Repeat's button is enabled when the remembered last command has an id above zero.
void MainWindow::refreshToolStrip() {
    // The strip is built after the menus, whose refreshes come first.
    if (toolStrip_)
        toolStrip_->refresh(repeat_.last() > 0);
}

void MainWindow::currentToolChanged(ToolType) {
    refreshToolStrip();
}
